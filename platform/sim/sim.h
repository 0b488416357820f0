// The simulated machine: test support for the native build, never shipped.
//
// It implements the Win32 operations that platform/win32.h declares, over a
// small model of only what the uninstaller relies on: a registry, folders and
// files, the delete-at-restart list, the Windows version, windows by title,
// processes, the security token, string resources, scripted answers for
// dialogs and message boxes, and a journal of every call in order. When this
// model and Wine disagree, Wine is right and the model is fixed.
//
// Paths given to the control functions below are Windows paths ("C:\WK\A.TXT")
// in Unicode (UTF-8), compared case-insensitively; repeated backslashes count
// as one. The A functions take and give ANSI text of the active code page.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32.h"

namespace sim {

// ---- The machine as a whole --------------------------------------------------

// A fresh machine: NT family (GetVersion 0x0A280105, Windows XP), drive C:
// with C:\WINDOWS and C:\WINDOWS\SYSTEM32, empty registry but for the keys
// HKLM\software and HKCU\software, no windows, empty journal, no scripted
// answers, no injected failures. Every test starts with Reset().
void Reset();

// The Windows family that GetVersion reports: bit 31 set on 9x.
void SetWindows9x(bool on);
// A system of the NT family from Windows Vista on (GetVersion 6.0, build
// 6000), whose kernel32 has GetFinalPathNameByHandleA (GetProcAddress finds
// it); off after Reset, a Windows XP that lacks it.
void SetWindowsVistaOrLater(bool on);
// A 64-bit Windows as this 32-bit program sees it under WOW64 (off after
// Reset, a 32-bit Windows); on makes the folder <Windows folder>\SysWOW64:
//  - IsWow64Process (found through GetProcAddress) answers TRUE, and
//    GetSystemWow64DirectoryA gives <Windows folder>\SysWOW64; off, the
//    first answers FALSE and the second 0 (ERROR_CALL_NOT_IMPLEMENTED);
//  - the file system redirects the paths the A functions are given (not
//    through a share, not a link's target; the control functions see the
//    machine as it is): <Windows folder>\system32 leads to SysWOW64, and
//    <Windows folder>\Sysnative, which no listing shows, to the real
//    system32; a final path names the folder reached;
//  - the registry has two views of HKLM: a key opened under HKLM with
//    KEY_WOW64_64KEY reaches the 64-bit view, kept in the model below the
//    HKLM key k64BitView; without it, the plain paths, which are the 32-bit
//    view. A system that is not 64-bit refuses KEY_WOW64_64KEY with
//    ERROR_ACCESS_DENIED, so a test shows where it is passed wrongly.
// The environment (ProgramW6432...) and the registry values are the test's.
void SetWindows64(bool on);
extern const char k64BitView[];                  // "64-bit view"
void SetWindowsFolder(const std::string& path);  // default C:\WINDOWS
void SetSystemFolder(const std::string& path);   // default C:\WINDOWS\SYSTEM32
void SetEnvironment(const std::string& name, const std::string& value);  // "" removes
void SetCurrentFolder(const std::string& path);  // default C:\ ; for GetFullPathNameA
// What GetCommandLineA returns; a test that lets the logic read it sets it.
void SetCommandLine(const std::string& commandLine);
// ExitProcess records its call in the journal and throws this, so that nothing
// after it runs, as on Windows; a test that expects the exit catches it.
struct ProcessExit {
    UINT code;
};

// The process of the program under test ends at once, as at a power cut or
// when the Task Manager ends it: every handle it holds is closed (a mutex is
// released with its last handle; the closing calls are journaled), its
// windows, window classes and queued messages are gone and its heap blocks
// are freed. The registry and the files stay as they are; foreign windows and
// mutexes stay too.
void EndProcess();
// The machine starts again after EndProcess: the files handed to
// delete-at-restart are deleted and the list is emptied. Files stay in use as
// SetInUse left them (a test decides what runs after the restart), and the
// RunOnce values are the test's to run.
void RestartMachine();

// ---- Clock -------------------------------------------------------------------
// GetTickCount reads a simulated clock (0x10000 after Reset). It moves only
// by AdvanceClock, by the time-out of every wait that times out, and by the
// cost of a call (0 after Reset) at every call the journal records, so that
// a test can make work take time without any real waiting.
void AdvanceClock(DWORD milliseconds);
void SetCallCost(DWORD milliseconds);
DWORD Clock();

// ---- Code page ---------------------------------------------------------------
// The active ANSI code page: 1252 (the default after Reset) or 932. It rules
// CharNextA, CharPrevA, IsDBCSLeadByte, lstrcmpiA and how the file system's
// Unicode names reach the A functions.
void SetCodePage(UINT codePage);
// A Unicode (UTF-8) text as the A functions see it: each character the code
// page holds as itself, else its best fit (fullwidth U+FF01..U+FF5E become
// ASCII, U+FF3C a backslash), else "?" (two for a character beyond U+FFFF).
std::string Ansi(const std::string& utf8);
// ANSI text of the active code page as Unicode (UTF-8).
std::string Unicode(const std::string& ansi);

// ---- Registry ----------------------------------------------------------------
// Key paths are relative to the root ("Software\Kestrova\Waypoint Keeper").

void RegCreateKey(HKEY root, const std::string& key);
void RegSetText(HKEY root, const std::string& key, const std::string& name, const std::string& text,
                DWORD type = REG_SZ);  // stores text and its zero
void RegSetBytes(HKEY root, const std::string& key, const std::string& name,
                 const std::string& bytes, DWORD type);  // stores exactly these bytes
bool RegHasKey(HKEY root, const std::string& key);
bool RegHasValue(HKEY root, const std::string& key, const std::string& name);
// Empty and REG_NONE when the value is absent (RegHasValue tells which).
std::string RegGetBytes(HKEY root, const std::string& key, const std::string& name);
DWORD RegGetType(HKEY root, const std::string& key, const std::string& name);
// Removes the key with all its subkeys and values (what another program does,
// e.g. a registration tool started through CreateProcessA); absent is fine.
void RegRemoveKey(HKEY root, const std::string& key);
// Opening or creating this key with any access bit in `refused` fails with
// ERROR_ACCESS_DENIED (a user who lacks those rights).
void RegRefuseAccess(HKEY root, const std::string& key, REGSAM refused);
// A readable dump of the whole registry, one line per key and value, sorted;
// tests compare it before and after. A key is its path ("HKLM\software\x"), a
// value is `path: "name" = TYPE data`, texts quoted with \0 for each zero.
std::string RegDump();

// ---- Folders and files -------------------------------------------------------

void MakeFolder(const std::string& path);  // creates the missing parents too
void MakeFile(const std::string& path, const std::string& content = "",
              DWORD attributes = FILE_ATTRIBUTE_ARCHIVE);  // creates parents
// A link (junction or directory symbolic link) at `path` to the folder
// `target`: listed with FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
// listing through it shows the target's entries. RemoveDirectoryA on it
// behaves as Wine's does on a Unix link: it fails with ERROR_DIR_NOT_EMPTY
// when the target holds something, and otherwise removes the (empty) target
// folder itself, leaving the link dangling. On Windows it would remove the
// link; code that must never touch a target therefore leaves links alone.
void MakeLink(const std::string& path, const std::string& target);
// A share of a whole drive, such as the administrative share "\\localhost\C$"
// of C:, another spelling of its root: "\\localhost\C$\WINDOWS" (also as
// "\\?\UNC\localhost\C$\WINDOWS") reaches C:\WINDOWS. GetFullPathNameA
// and GetLongPathNameA keep the share's spelling; a final path names the
// drive, as under Wine; GetFileInformationByHandle gives the same volume
// serial number and file index by either spelling. No other share exists.
void ShareDrive(const std::string& share, char drive);
// On, GetFinalPathNameByHandleA names a folder opened through a share as
// Windows does, by the share ("\\?\UNC\localhost\C$\WINDOWS"); off after
// Reset, by its drive ("\\?\C:\WINDOWS"), as Wine does.
void SetSharesNamedAsWindowsDoes(bool on);
// Another program swapping a folder for a link: renames the folder `path` to
// `awayPath` (a full path) and puts a link to the folder `target` in its
// place. Returns 0, or the error the rename met, and then nothing changes:
// ERROR_SHARING_VIOLATION while the folder is held open without
// FILE_SHARE_DELETE or listed by an open FindFirstFileA handle.
DWORD SwapFolderForLink(const std::string& path, const std::string& awayPath,
                        const std::string& target);
// The owner of the entry at `path` (a link itself, not its target), as a SID
// text ("S-1-5-32-544"); every entry is owned by the token's user (see
// SetTokenUser) until this is set. GetKernelObjectSecurity (found through
// GetProcAddress in advapi32) reads it through a handle opened with
// READ_CONTROL.
void SetOwner(const std::string& path, const std::string& sid);
// A file in use: DeleteFileA fails with ERROR_ACCESS_DENIED, MoveFileExA with
// MOVEFILE_DELAY_UNTIL_REBOOT records it. A folder in use is held by another
// program without sharing: CreateFileA on it fails with ERROR_SHARING_VIOLATION.
void SetInUse(const std::string& path, bool inUse = true);
// The entry's 8.3 short name, as SetFileShortNameW or a volume without 8.3
// names ("" for none) would leave it. By default every name that is no valid
// 8.3 name gets one when it is made ("XNOTES~1.TXT"): listings give it in
// cAlternateFileName, and paths may use it in place of the long name.
void SetShortName(const std::string& path, const std::string& shortName);
std::string ShortName(const std::string& path);
// Every entry that has a short name, by its path as Tree() spells it (without
// the final backslash), in one walk of the machine.
std::map<std::string, std::string> ShortNames();
// A folder that RemoveDirectoryA refuses (ERROR_ACCESS_DENIED) even when empty.
void SetUnremovable(const std::string& path, bool on = true);
// An entry that cannot be examined, as a drive that is not ready
// (ERROR_NOT_READY) or a folder whose access is denied: every call that
// reaches it or anything below it fails with `error`, for the rest of the
// test. Tree() still lists it.
void SetUnreachable(const std::string& path, DWORD error);

// Removes a file, or a folder with everything in it (another program's doing);
// absent is fine.
void RemovePath(const std::string& path);

bool Exists(const std::string& path);
bool IsFolder(const std::string& path);
DWORD Attributes(const std::string& path);  // INVALID_FILE_ATTRIBUTES when missing
std::string Content(const std::string& path);
// Every path on the machine, as created (case kept), sorted case-insensitively,
// folders with a final backslash; each line "path attributes-hex [content-size]",
// a link "path\ 0x410 -> target" (its target's entries are listed there).
// A file without attribute bits has FILE_ATTRIBUTE_NORMAL, as on Windows.
std::vector<std::string> Tree();
std::string TreeDump();  // Tree() joined by newlines, for before/after comparisons
// The files handed to MoveFileExA(path, NULL, MOVEFILE_DELAY_UNTIL_REBOOT), in order.
std::vector<std::string> PendingDeletes();
// When on, MoveFileExA fails with ERROR_CALL_NOT_IMPLEMENTED, as on Windows 98 and Me.
void SetMoveFileExUnsupported(bool on);
// The disk fills: after `writes` more WriteFile calls that succeed, every
// WriteFile fails with ERROR_DISK_FULL and writes nothing; -1 (after Reset)
// never.
void FillDiskAfterWrites(int writes);
// GetTempPathA gives TMP, else TEMP, else USERPROFILE, else the Windows
// folder, with a final backslash. A fresh machine's TEMP is C:\WINDOWS\TEMP,
// as Windows 98 sets it, and that folder does not exist: a test that wants a
// file made there makes the folder. GetLocalTime always gives 2026-12-21
// 18:04:05.

// ---- Windows, dialogs and message boxes --------------------------------------

// A top-level window of another program, found by FindWindowA(NULL, title).
void AddForeignWindow(const std::string& title);

struct MessageBoxRecord {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};
// Every MessageBoxA call, in order.
const std::vector<MessageBoxRecord>& MessageBoxes();
// The buttons that the next MessageBoxA calls return, in order; IDOK when none
// is scripted.
void ScriptMessageBoxAnswers(const std::vector<int>& answers);

// The user's action in the next dialog: the simulated DialogBoxParamA creates
// the dialog (a window with the template's controls), calls the procedure with
// WM_INITDIALOG, then runs `action` (which may click the check box through
// SendDlgItemMessageA or send WM_COMMAND itself), then, unless EndDialog was
// already called, delivers WM_COMMAND with `command` (IDOK or IDCANCEL), and
// returns what EndDialog was given. A dialog scripted to fail returns -1
// without calling the procedure.
struct DialogScript {
    bool failToOpen = false;
    bool clearCheckBox = false;  // untick the template's check box before the command
    int command = IDOK;
    // Runs after WM_INITDIALOG with the dialog's handle, before clearCheckBox
    // and the command; may be empty.
    std::function<void(HWND dialog)> action;
};
void ScriptDialog(const DialogScript& script);
// What the last dialog showed: its owner, its template id, its controls' texts
// by id, and the check states by id, as they were when it ended.
struct DialogRecord {
    bool opened = false;
    HWND owner = nullptr;
    int templateId = 0;
    std::map<int, std::string> texts;
    std::map<int, int> checks;
    std::vector<std::string> textOrder;  // "id=text" in the order the texts were set
    bool ended = false;                  // EndDialog was called
    INT_PTR result = -1;                 // what EndDialog was given
    // Modeless dialogs (CreateDialogParamA): shown by ShowWindow, when (the
    // clock) and how the first time; destroyed by DestroyWindow.
    bool shown = false;
    DWORD shownAt = 0;
    int showCommand = 0;
    bool destroyed = false;
};
const DialogRecord& LastDialog();
// Every modeless dialog that CreateDialogParamA made, in order, as it is
// now (LastDialog and CreatedWindows never show them). CreateDialogParamA
// opens the executable's templates (SetExecutableDialog), calls the
// procedure with WM_INITDIALOG and leaves the dialog hidden.
std::vector<DialogRecord> ModelessDialogs();
// The clock (GetTickCount) at every PeekMessageA call, in order.
std::vector<DWORD> PeekTimes();

// Window creation: the simulated CreateWindowExA calls the class's procedure
// with WM_CREATE (before it returns) and keeps posted messages in a queue that
// GetMessageA takes from; DispatchMessageA calls the procedure.
void FailRegisterClass(bool on);
void FailCreateWindow(bool on);
// Whether any window that CreateWindowExA made was ever visible (WS_VISIBLE at
// creation: the logic has no ShowWindow); dialogs and message boxes are
// recorded by LastDialog() and MessageBoxes() instead.
bool AnyWindowWasVisible();
// Every window CreateWindowExA made, in creation order, as it was created.
struct WindowRecord {
    HWND handle = nullptr;
    std::string className;
    std::string title;
    DWORD exStyle = 0;
    DWORD style = 0;
    int x = 0, y = 0, width = 0, height = 0;
    HWND parent = nullptr;
    bool visibleAtCreation = false;  // WS_VISIBLE was in the style
    bool everVisible = false;        // visible at creation or shown later
    bool destroyed = false;
};
std::vector<WindowRecord> CreatedWindows();

// ---- The executable's dialog templates and icons --------------------------------
// A fresh machine has none; the native tests give it those of the resource
// script. DialogBoxParamA opens only a template given here, LoadIconA of the
// executable finds only an icon given here.
struct DialogControl {
    int id = 0;
    std::string className;  // "Button" or "Static"
    std::string text;
    bool checkBox = false;  // an automatic check box: a click ticks or unticks it
};
struct DialogTemplate {
    std::string caption;
    std::vector<DialogControl> controls;  // in template order
};
void SetExecutableDialog(int id, const DialogTemplate& dialog);
void SetExecutableIcon(int id);

// ---- Modules and string resources -------------------------------------------

// The executable's own module handle (what the tests pass as Instance).
HINSTANCE ExecutableModule();
// The string table of a module: the executable's, or a language module's file.
void SetExecutableStrings(const std::map<UINT, std::string>& table);
// A library file on disk (MakeFile is done too) that LoadLibraryExA can load,
// by its full path, with its string table; every load is a new module (loads
// are not counted). Its entry point runs when it is loaded without
// LOAD_LIBRARY_AS_DATAFILE: such a load is recorded in EntryPointsRun(), and
// while it stays loaded that way its file is in use (DeleteFileA refuses it).
void MakeLibrary(const std::string& path, const std::map<UINT, std::string>& strings);
std::vector<std::string> EntryPointsRun();
std::vector<std::string> LoadedModules();  // paths currently loaded, in load order
// GetUserDefaultLCID / GetLocaleInfoA(LOCALE_SABBREVLANGNAME) answer: "ENU" by
// default; an empty text makes GetLocaleInfoA fail (returns 0).
void SetLanguageAbbreviation(const std::string& abbreviation);
// GetLocaleInfoA(LOCALE_STHOUSAND) of the user's locale: "," by default.
void SetThousandSeparator(const std::string& separator);
// GetModuleFileNameA of the executable; default C:\WINDOWS\WKUNINSTALL.EXE.
// A file at that path (MakeFile) is in use, as a running program's file is.
void SetExecutablePath(const std::string& path);
// HeapAlloc fails for the next `count` calls.
void FailHeapAlloc(int count);
// Blocks that HeapAlloc gave and HeapFree has not taken back.
int OpenHeapBlocks();

// kernel32 is loaded in every process: GetModuleHandleA("kernel32.dll") finds
// it. Whether GetProcAddress finds SetProcessMitigationPolicy in it, and what
// that call then answers: missing (before Windows 8, the default), present
// but refusing the redirection-trust policy (before Windows 10 22H2), or
// present and taking it.
enum class MitigationSupport { Missing, Fails, Works };
void SetMitigationSupport(MitigationSupport support);
// The mitigation policies turned on, in order: (policy, flags).
std::vector<std::pair<int, DWORD>> MitigationsOn();

// ---- Processes ---------------------------------------------------------------

// A program file that CreateProcessA can start (MakeFile is done too). When it
// is started, `onRun` runs (it may change the machine: a registration tool
// removes keys, a scheduler releases a file) and the process then ends after
// `waitTimeouts` WAIT_TIMEOUT answers of WaitForSingleObject.
struct Program {
    std::function<void(const std::string& commandLine)> onRun;
    int waitTimeouts = 0;
    bool waitFails = false;  // WaitForSingleObject returns WAIT_FAILED
    DWORD exitCode = 0;      // what GetExitCodeProcess gives once it has ended
};
void MakeProgram(const std::string& path, const Program& program);
// The command lines of every CreateProcessA call that started a program, in order.
std::vector<std::string> StartedCommandLines();
// Handles opened (processes, threads, tokens, files, find handles, keys, mutexes)
// and not yet closed; tests assert it is empty after an operation.
int OpenHandleCount();
// The current cursor, as SetCursor set it (IDC_WAIT / IDC_ARROW loaded by
// LoadCursorA, or null).
HCURSOR CurrentCursor();
HCURSOR WaitCursor();  // what LoadCursorA(NULL, IDC_WAIT) returns

// ---- Security token and restart ----------------------------------------------

// Make the next call of these fail with `error` (GetLastError gives it); 0
// cancels. AdjustTokenPrivileges given ERROR_NOT_ALL_ASSIGNED returns TRUE with
// that error, as Windows does when the privilege is not held.
void FailOpenProcessToken(DWORD error);
void FailLookupPrivilegeValue(DWORD error);
void FailAdjustTokenPrivileges(DWORD error);
// The user of the process's token, as GetTokenInformation(TokenUser) gives
// it (found through GetProcAddress in advapi32): "S-1-5-21-0-0-0-1000" after
// Reset, the user Wine runs every program as.
void SetTokenUser(const std::string& sid);
// What GetTokenInformation(TokenElevation) answers: Unknown (after Reset,
// as before Windows Vista) refuses the class with ERROR_INVALID_PARAMETER.
enum class Elevation { Unknown, No, Yes };
void SetElevation(Elevation elevation);
// ExitWindowsEx calls, their flags, in order.
std::vector<UINT> ExitWindowsRequests();

// ---- Mutexes -----------------------------------------------------------------

void AddForeignMutex(const std::string& name);  // a mutex another process holds

// ---- Journal -----------------------------------------------------------------

// One entry per Win32 call, in order: "Name(arg, arg, ...) = result", with
// paths and texts as given, registry roots as HKLM/HKCU, flags in hex
// ("RegOpenKeyExA(HKLM, Software\Kestrova\Waypoint Keeper, 0, 0x1) = 0").
// Other keys show as their path in brackets ([HKLM\software\x]), other handles
// as h<N> (numbered from Reset), INVALID_HANDLE_VALUE and the current-process
// handle as -1; statuses, counts and BOOLs in decimal. Arguments that only
// receive output are left out; an in/out count shows the value given. A call
// that calls back (CreateWindowExA, DispatchMessageA, DialogBoxParamA...) takes
// its place before the calls made from the callback; void calls have no result.
// Not journaled: lstrcpyA, lstrcatA, lstrlenA, lstrcmpiA, CharNextA, wsprintfA, wvsprintfA,
// GetLastError, SetLastError, HeapAlloc, HeapFree.
const std::vector<std::string>& Journal();
// Another program acting between two calls: `action` runs once, right after
// the journal entry with this index (0 is the first since the last
// ClearJournal or Reset) is written, before the call returns to its caller.
// It may change the machine through the control functions above, which are
// not journaled. One action at a time; a new one replaces the old.
void RunAfterJournalEntry(size_t index, std::function<void()> action);
// The entries of the calls named `name` only ("DeleteFileA"), in order.
std::vector<std::string> JournalOf(const std::string& name);
void ClearJournal();

}  // namespace sim
