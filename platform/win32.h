// The one gate to the Win32 operations.
//
// Every line of the uninstaller's logic reaches the machine through the ANSI
// Win32 API, under its real names and with its real flags. In the Windows
// build this header is <windows.h> and the calls are the real ones. In the
// native build (Linux, host compiler) it declares the same names, types and
// constants, written from their documented values, and the simulated machine
// in platform/sim/ implements them, so the same logic runs under the
// sanitizers.
#pragma once

#ifdef _WIN32

#include <windows.h>

#else  // the native build against the simulated machine

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#define WINAPI
#define CALLBACK
#define CONST const

// An int, not a C++ bool: GetMessageA is declared BOOL yet can return -1 on error besides zero and
// positive values, so its result needs more than a plain truth test.
typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
// Built on uint32_t because unsigned long is 64 bits wide on 64-bit Linux. The shifts and wrapping
// multiplications in Avalanche need exactly 32 bits to give the same result in both builds.
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef unsigned int UINT;
typedef int INT;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef void* PVOID;
typedef const void* LPCVOID;
typedef BYTE* LPBYTE;
typedef const BYTE* LPCBYTE;
typedef DWORD* LPDWORD;
// Wide enough to hold a pointer, as are the other _PTR types and WPARAM, LPARAM and LRESULT, so an
// address can travel through a message parameter in a 64-bit build without losing its upper half.
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef ULONG_PTR SIZE_T;
typedef DWORD LCID;
typedef int LCTYPE;
// Registry functions return their error code directly, so zero (ERROR_SUCCESS) means success. That
// is the reverse of a BOOL result, and GetLastError is not the place to look.
typedef LONG LSTATUS;
typedef DWORD REGSAM;
typedef WORD ATOM;

// A plain void pointer, so the compiler cannot tell a file handle from a process or mutex handle.
// HKEY, HWND and the others below point to distinct incomplete structs, and mixing those up is a
// compile error.
typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef struct HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef struct HWND__* HWND;
typedef struct HINSTANCE__* HINSTANCE;
// The same type as HINSTANCE, so a module from GetModuleHandleA or LoadLibraryExA can go straight
// to LoadStringA or DialogBoxParamA.
typedef HINSTANCE HMODULE;
typedef struct HICON__* HICON;
typedef HICON HCURSOR;
typedef struct HBRUSH__* HBRUSH;
typedef struct HMENU__* HMENU;
typedef void* HGDIOBJ;
typedef struct HDC__* HDC;

#define TRUE 1
#define FALSE 0
// Counts the terminating null: a buffer of this size holds a path of at most 259 bytes.
#define MAX_PATH 260
// The cast through LONG_PTR widens -1 to all bits set at any pointer size. CreateFileA and
// FindFirstFileA report failure with this value, whereas CreateMutexA and OpenMutexA return NULL,
// so each result needs its own test.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

// Status codes.
#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_FILE_EXISTS 80L
#define ERROR_DISK_FULL 112L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_CALL_NOT_IMPLEMENTED 120L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_DIR_NOT_EMPTY 145L
// CreateMutexA sets this as the last error while still returning a valid handle when the named
// mutex exists, so the handle alone does not show who created it.
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_NO_MORE_FILES 18L
// AdjustTokenPrivileges can return TRUE and leave this as the last error, so success must be
// confirmed with GetLastError as well.
#define ERROR_NOT_ALL_ASSIGNED 1300L
#define ERROR_NO_SUCH_PRIVILEGE 1313L
#define ERROR_PRIVILEGE_NOT_HELD 1314L
#define ERROR_INSTALL_ALREADY_RUNNING 1618L
#define ERROR_SUCCESS_REBOOT_REQUIRED 3010L

// Registry.
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001)
// The cast zero-extends the unsigned constant, so on a 64-bit host this root is
// 0x0000000080000002. Root keys are compared as whole pointers, so both sides must be formed the
// same way.
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002)
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
// The read-control right plus query, enumerate and notify: 0x20000 + 0x1 + 0x8 + 0x10 = 0x20019.
// KEY_WRITE likewise adds 0x2 and 0x4 to 0x20000, and neither contains DELETE.
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F
// Selects the 64-bit registry view and is combined with the access rights. KEY_ALL_ACCESS
// (0xF003F) does not include this bit, so it has to be added explicitly.
#define KEY_WOW64_64KEY 0x0100
#define DELETE 0x00010000L
#define REG_OPTION_NON_VOLATILE 0
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7

// Files.
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
// A junction carries this bit together with the directory bit, 0x410 in all. A recursive walk that
// tests the directory bit alone would follow the link into another tree.
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400
// Test for this before testing single attributes: with all bits set, a failed lookup would
// otherwise look like a directory, read-only and hidden at once.
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define MOVEFILE_REPLACE_EXISTING 0x1
// With a NULL replacement path, MoveFileExA under this flag schedules the file for deletion at the
// next start instead of moving it.
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x4
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x1
#define FILE_SHARE_WRITE 0x2
#define FILE_SHARE_DELETE 0x4
#define FILE_LIST_DIRECTORY 0x1
#define FILE_READ_ATTRIBUTES 0x80
// CreateFileA needs this flag to open a directory. Adding FILE_FLAG_OPEN_REPARSE_POINT opens a
// link itself rather than its target.
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000
#define FILE_FLAG_OPEN_REPARSE_POINT 0x00200000
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define FILE_BEGIN 0
#define FILE_END 2
// Also a possible low half of a very large file's size. When the high half is requested,
// GetLastError has to tell the two cases apart; the same holds for INVALID_SET_FILE_POINTER.
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)

// A 64-bit count of 100-nanosecond steps split in two. Compare the high halves first: high 1, low
// 0 is later than high 0, low 0xFFFFFFFF.
typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME;

// cFileName is the bare name without its directory, so the caller must join it to the searched
// path. Searches also return the "." and ".." entries, which a recursive walk has to skip.
typedef struct _WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;

typedef struct _WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
} WIN32_FILE_ATTRIBUTE_DATA;

// Volume serial number and both index halves together identify a file, so two paths can be
// compared by what they open rather than by spelling.
typedef struct _BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
} BY_HANDLE_FILE_INFORMATION, *LPBY_HANDLE_FILE_INFORMATION;

typedef enum _GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard } GET_FILEEX_INFO_LEVELS;

typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

// Processes.
#define NORMAL_PRIORITY_CLASS 0x00000020
#define WAIT_OBJECT_0 0x00000000
#define WAIT_TIMEOUT 0x00000102
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)
#define INFINITE 0xFFFFFFFF

// Zero the whole structure and set cb to its size before CreateProcessA; fields such as
// wShowWindow count only when dwFlags enables them.
typedef struct _STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
} STARTUPINFOA, *LPSTARTUPINFOA;

// On success the caller owns both handles and must close each, even when it waits only on the
// process.
typedef struct _PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
} PROCESS_INFORMATION, *LPPROCESS_INFORMATION;

// Security token and restart.
#define TOKEN_ADJUST_PRIVILEGES 0x0020
#define TOKEN_QUERY 0x0008
#define READ_CONTROL 0x00020000L
#define OWNER_SECURITY_INFORMATION 0x00000001L
#define SE_PRIVILEGE_ENABLED 0x00000002
#define SE_SHUTDOWN_NAME "SeShutdownPrivilege"
#define EWX_LOGOFF 0
#define EWX_SHUTDOWN 1
#define EWX_REBOOT 2
#define EWX_FORCE 4

// A privilege's number may differ between system starts, so it is looked up by name with
// LookupPrivilegeValueA and not stored.
typedef struct _LUID {
    DWORD LowPart;
    LONG HighPart;
} LUID, *PLUID;

typedef struct _LUID_AND_ATTRIBUTES {
    LUID Luid;
    DWORD Attributes;
} LUID_AND_ATTRIBUTES;

typedef struct _TOKEN_PRIVILEGES {
    DWORD PrivilegeCount;
    LUID_AND_ATTRIBUTES Privileges[1];
} TOKEN_PRIVILEGES, *PTOKEN_PRIVILEGES;

// Locale and modules.
#define LOCALE_SABBREVLANGNAME 0x00000003
#define LOCALE_STHOUSAND 0x0000000F
#define LOCALE_USER_DEFAULT 0x0400
#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOOPENFILEERRORBOX 0x8000
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002

// Takes no arguments, so a pointer from GetProcAddress must be cast to its real signature, WINAPI
// included, before the call, as the stack guard does through ProcAs.
typedef INT_PTR(WINAPI* FARPROC)(void);

// Process mitigation policies (SetProcessMitigationPolicy, Windows 8 and
// later; the redirection-trust policy since Windows 10 22H2).
typedef enum _PROCESS_MITIGATION_POLICY {
    ProcessRedirectionTrustPolicy = 16
} PROCESS_MITIGATION_POLICY;

typedef struct _PROCESS_MITIGATION_REDIRECTION_TRUST_POLICY {
    // Flags and the bit fields share one DWORD (1 + 1 + 30 = 32 bits). Clear Flags first, then set
    // a field: EnforceRedirectionTrust alone gives Flags = 1 on x86.
    union {
        DWORD Flags;
        struct {
            DWORD EnforceRedirectionTrust : 1;
            DWORD AuditRedirectionTrust : 1;
            DWORD ReservedFlags : 30;
        };
    };
} PROCESS_MITIGATION_REDIRECTION_TRUST_POLICY;

// Memory.
#define HEAP_ZERO_MEMORY 0x00000008

// Synchronisation.
#define SYNCHRONIZE 0x00100000L
#define MUTEX_ALL_ACCESS 0x1F0001

// Windows, messages and dialogs.
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_SHOWWINDOW 0x0018
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_QUERYENDSESSION 0x0011
#define WM_ENDSESSION 0x0016
#define WM_DRAWITEM 0x002B
#define WM_KEYDOWN 0x0100
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_USER 0x0400
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BST_UNCHECKED 0
#define BST_CHECKED 1
#define IDOK 1
#define IDCANCEL 2
#define MB_OK 0x00000000
#define MB_OKCANCEL 0x00000001
#define MB_ICONQUESTION 0x00000020
#define MB_ICONEXCLAMATION 0x00000030
#define WS_OVERLAPPED 0x00000000
#define WS_POPUP 0x80000000
#define WS_CHILD 0x40000000
#define WS_VISIBLE 0x10000000
#define WS_CAPTION 0x00C00000
#define WS_SYSMENU 0x00080000
#define WS_THICKFRAME 0x00040000
#define WS_MINIMIZEBOX 0x00020000
#define WS_MAXIMIZEBOX 0x00010000
// Adds up to 0x00CF0000; WS_OVERLAPPED is zero and contributes no bit, so it cannot be tested with
// a mask.
#define WS_OVERLAPPEDWINDOW \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define SW_SHOW 5
#define SW_SHOWNOACTIVATE 4
#define PM_REMOVE 0x0001
#define COLOR_HIGHLIGHT 13
#define COLOR_BTNFACE 15
#define LTGRAY_BRUSH 1
#define IDC_ARROW ((LPCSTR)(ULONG_PTR)32512)
#define IDC_WAIT ((LPCSTR)(ULONG_PTR)32514)
// Packs a 16-bit id into a pointer whose upper bits are zero, which is how the resource functions
// tell an id from a name. The result must never be dereferenced.
#define MAKEINTRESOURCEA(i) ((LPSTR)(ULONG_PTR)((WORD)(i)))
#define LOWORD(l) ((WORD)(((ULONG_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((ULONG_PTR)(l)) >> 16) & 0xffff))
// The shift binds tighter than the OR, so h lands in the upper half: MAKEWPARAM(1, 2) is
// 0x00020001, from which LOWORD gives 1 and HIWORD gives 2.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)(((WORD)(l)) | ((DWORD)((WORD)(h))) << 16))

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// Unlike a WNDPROC, which passes unhandled messages to DefWindowProcA, a dialog procedure returns
// FALSE for them and the dialog manager does the default work.
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME;

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT;

// Right and bottom lie just outside the area, so the width is right - left: 10 to 30 covers 20
// pixels.
typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT;

typedef struct tagDRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
} DRAWITEMSTRUCT;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *LPMSG;

typedef struct tagWNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASSA;

// kernel32
DWORD WINAPI GetVersion(void);
// Read it straight after the failing call, since a later API call, even a clean-up one, may
// overwrite the code.
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD code);
HANDLE WINAPI FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data);
BOOL WINAPI FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data);
BOOL WINAPI FindClose(HANDLE find);
BOOL WINAPI DeleteFileA(LPCSTR path);
BOOL WINAPI SetFileAttributesA(LPCSTR path, DWORD attributes);
DWORD WINAPI GetFileAttributesA(LPCSTR path);
BOOL WINAPI GetFileAttributesExA(LPCSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID info);
BOOL WINAPI MoveFileExA(LPCSTR existing, LPCSTR replacement, DWORD flags);
BOOL WINAPI RemoveDirectoryA(LPCSTR path);
HANDLE WINAPI CreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flags, HANDLE templ);
BOOL WINAPI GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info);
BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPVOID overlapped);
BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPVOID overlapped);
DWORD WINAPI GetFileSize(HANDLE file, LPDWORD high);
DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, LONG* high, DWORD method);
BOOL WINAPI SetEndOfFile(HANDLE file);
// Returns the length without the null on success, but the required size including it when the
// buffer is too small. A result is therefore good only if it is non-zero and less than size.
DWORD WINAPI GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* filePart);
DWORD WINAPI GetLongPathNameA(LPCSTR path, LPSTR buffer, DWORD size);
DWORD WINAPI GetShortPathNameA(LPCSTR path, LPSTR buffer, DWORD size);
UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size);
UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size);
DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
// NULL yields the module of the EXE. The reference count is not raised, so the result must not be
// passed to FreeLibrary.
HMODULE WINAPI GetModuleHandleA(LPCSTR name);
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name);
DWORD WINAPI GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
LPSTR WINAPI GetCommandLineA(void);
void WINAPI ExitProcess(UINT code);
// commandLine must be a writable buffer. With a NULL application, a program path containing spaces
// needs quotes, or it may be split at the first space.
BOOL WINAPI CreateProcessA(LPCSTR application, LPSTR commandLine, LPSECURITY_ATTRIBUTES process,
                           LPSECURITY_ATTRIBUTES thread, BOOL inheritHandles, DWORD flags,
                           LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startup,
                           LPPROCESS_INFORMATION info);
DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds);
// Wraps to zero after about 49.7 days. Unsigned subtraction still gives the elapsed time: 0x10 -
// 0xFFFFFFF0 = 0x20, or 32 ms.
DWORD WINAPI GetTickCount(void);
void WINAPI GetLocalTime(SYSTEMTIME* time);
DWORD WINAPI GetTempPathA(DWORD size, LPSTR buffer);
UINT WINAPI GetACP(void);
BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD code);
BOOL WINAPI CloseHandle(HANDLE object);
HANDLE WINAPI GetCurrentProcess(void);
HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCSTR name);
HANDLE WINAPI OpenMutexA(DWORD access, BOOL inherit, LPCSTR name);
LCID WINAPI GetUserDefaultLCID(void);
int WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size);
UINT WINAPI SetErrorMode(UINT mode);
HMODULE WINAPI LoadLibraryExA(LPCSTR name, HANDLE reserved, DWORD flags);
BOOL WINAPI FreeLibrary(HMODULE module);
HANDLE WINAPI GetProcessHeap(void);
LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, LPVOID block);
LPSTR WINAPI lstrcpyA(LPSTR dest, LPCSTR src);
LPSTR WINAPI lstrcatA(LPSTR dest, LPCSTR src);
int WINAPI lstrlenA(LPCSTR text);
int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b);
// In double-byte code pages a trail byte can equal a backslash (0x5C), so path scans must step by
// character, with this test or CharNextA.
BOOL WINAPI IsDBCSLeadByte(BYTE byte);

// advapi32
LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
LSTATUS WINAPI RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass,
                               DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security,
                               PHKEY result, LPDWORD disposition);
// size is the buffer's capacity on entry and the data's length on return, so reset it before each
// call. Stored strings may lack their terminating null.
LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                LPDWORD size);
LSTATUS WINAPI RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                              DWORD size);
// Deleting a value shifts the later ones down, so advancing the index after a deletion would skip
// one. nameSize must be reset for every call.
LSTATUS WINAPI RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                             LPDWORD type, LPBYTE data, LPDWORD dataSize);
LSTATUS WINAPI RegDeleteValueA(HKEY key, LPCSTR name);
LSTATUS WINAPI RegDeleteKeyA(HKEY key, LPCSTR subKey);
LSTATUS WINAPI RegCloseKey(HKEY key);
BOOL WINAPI OpenProcessToken(HANDLE process, DWORD access, PHANDLE token);
BOOL WINAPI LookupPrivilegeValueA(LPCSTR system, LPCSTR name, PLUID luid);
BOOL WINAPI AdjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES newState,
                                  DWORD length, PTOKEN_PRIVILEGES previous, LPDWORD returnLength);

// user32
HWND WINAPI FindWindowA(LPCSTR className, LPCSTR title);
BOOL WINAPI ExitWindowsEx(UINT flags, DWORD reason);
int WINAPI LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int room);
ATOM WINAPI RegisterClassA(const WNDCLASSA* windowClass);
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param);
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI DestroyWindow(HWND window);
BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int code);
BOOL WINAPI GetMessageA(LPMSG msg, HWND window, UINT first, UINT last);
BOOL WINAPI TranslateMessage(const MSG* msg);
LRESULT WINAPI DispatchMessageA(const MSG* msg);
HICON WINAPI LoadIconA(HINSTANCE module, LPCSTR name);
HCURSOR WINAPI LoadCursorA(HINSTANCE module, LPCSTR name);
HCURSOR WINAPI SetCursor(HCURSOR cursor);
// Runs its own message loop and returns what EndDialog was given. CreateDialogParamA returns at
// once, and its window needs the caller's message loop and DestroyWindow.
INT_PTR WINAPI DialogBoxParamA(HINSTANCE module, LPCSTR templ, HWND owner, DLGPROC proc,
                               LPARAM param);
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);
HWND WINAPI CreateDialogParamA(HINSTANCE module, LPCSTR templ, HWND owner, DLGPROC proc,
                               LPARAM param);
BOOL WINAPI ShowWindow(HWND window, int command);
BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT first, UINT last, UINT remove);
BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase);
int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);
HWND WINAPI GetDlgItem(HWND dialog, int id);
BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text);
BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// No WINAPI here, because a variadic function needs the caller to clean the stack. Output is
// limited to 1024 bytes, and no buffer size is passed, so the caller must ensure room.
int wsprintfA(LPSTR buffer, LPCSTR format, ...);
int WINAPI wvsprintfA(LPSTR buffer, LPCSTR format, va_list args);
LPSTR WINAPI CharNextA(LPCSTR text);
LPSTR WINAPI CharPrevA(LPCSTR start, LPCSTR current);

// gdi32
HGDIOBJ WINAPI GetStockObject(int object);

// As in <windows.h>: memset, which the C library gives natively and
// platform/crt.cpp gives the EXE.
#define ZeroMemory(destination, length) memset((destination), 0, (length))

#endif  // _WIN32
