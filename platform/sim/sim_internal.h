// What the parts of the simulated machine share: the journal, the handle
// table, text helpers, and the few links between registry, files, system and
// windows. Private to platform/sim/.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/sim/sim.h"

namespace sim {
namespace detail {

// Status codes that the uninstaller never names, so platform/win32.h has none.
constexpr DWORD kErrorFileExists = 80;
constexpr DWORD kErrorBadNetPath = 53;
constexpr DWORD kErrorInvalidName = 123;
constexpr DWORD kErrorModNotFound = 126;
constexpr DWORD kErrorNegativeSeek = 131;
constexpr DWORD kErrorBadPathname = 161;
constexpr DWORD kErrorEnvvarNotFound = 203;
constexpr DWORD kErrorFilenameExcedRange = 206;
constexpr DWORD kErrorDirectory = 267;
constexpr DWORD kErrorNoAccess = 998;
constexpr DWORD kErrorKeyDeleted = 1018;
constexpr DWORD kErrorInvalidWindowHandle = 1400;
constexpr DWORD kErrorCannotFindWndClass = 1407;
constexpr DWORD kErrorControlIdNotFound = 1421;
constexpr DWORD kErrorResourceNameNotFound = 1814;

// ---- Text -------------------------------------------------------------------

std::string Lower(std::string text);
bool SameText(const std::string& a, const std::string& b);  // case-insensitive
// Case-insensitive order, ties broken by case, so sorting is deterministic.
bool LessText(const std::string& a, const std::string& b);
std::string Text(const char* text);  // the text raw, or NULL
std::string Hex(unsigned long long value);
std::string Dec(long long value);
std::string Pointer(const void* pointer);  // NULL, or {...} for an input record
std::string Resource(const char* name);    // NULL, #id for MAKEINTRESOURCEA, or the text
std::string Handle(const void* handle);    // NULL, -1, or h<N>
// A value's data: quoted and escaped for RegDump, raw text for the journal
// (one final zero left out, others as \0), whatever the type.
std::string Bytes(const BYTE* data, DWORD size);
std::string DataText(const BYTE* data, DWORD size);
bool IsIntResource(const char* name);

// ---- Journal ----------------------------------------------------------------

std::string Call(const char* name, std::initializer_list<std::string> args);
void Log(const std::string& call, const std::string& result);
void LogVoid(const std::string& call);
// For calls that call back: the entry takes its place now, the result later.
struct Slot {
    size_t index;
    unsigned generation;
};
Slot Begin(const std::string& call);
void End(Slot slot, const std::string& result);

// ---- Handles ----------------------------------------------------------------

// The kinds that OpenHandleCount counts.
enum class Kind { Process, Thread, Token, File, Find, Key, Mutex };
HANDLE OpenHandle(Kind kind);
bool KindOf(const void* handle, Kind* kind);
void ForgetHandle(const void* handle);
// A fresh value for what is not counted: modules, windows, icons, cursors.
void* NewValue();

// ---- One reset per part -----------------------------------------------------

void ResetCore();
// Moves the simulated clock forward (a wait that timed out).
void AdvanceClockBy(DWORD milliseconds);
void ResetRegistry();
void ResetFiles();
void ResetSystem();
void ResetWindows();
void ResetCodePage();
// EndProcess: the windows part; RestartMachine: the files part.
void EndProcessWindows();
void RunRestartDeletes();

// ---- Code page --------------------------------------------------------------

bool IsAscii(const std::string& text);     // ASCII reads the same in every code page
bool IsLeadByte(unsigned char byte);       // a lead byte in the active code page
size_t CharacterLength(const char* text);  // bytes of the character at `text`, 0 at the end
std::vector<uint32_t> CodePoints(const std::string& utf8);
uint32_t FoldCase(uint32_t code);  // the small letter of a capital, as file names compare

// ---- Links between the parts ------------------------------------------------

// Files.
bool IsFile(const std::string& path);                       // an existing file (not a folder)
bool SamePath(const std::string& a, const std::string& b);  // the same entry
std::string FullPath(const std::string& path);              // as GetFullPathNameA gives it
BOOL CloseFile(HANDLE handle);                              // a Kind::File handle
// Registry.
LSTATUS CloseKey(HKEY key);  // a Kind::Key handle
// System.
bool IsWindows9x();
// A 64-bit Windows, where this 32-bit program runs under WOW64 (SetWindows64).
bool IsWow64();
std::string WindowsFolderPath();  // as SetWindowsFolder set it
// A SID text ("S-1-5-18") as its bytes; throws on a malformed text.
std::string SidBytes(const std::string& text);
std::string TokenUserSid();  // the SID text of the token's user
// What advapi32 and kernel32 give through GetProcAddress only (sim_files.cpp).
DWORD WINAPI SimGetFinalPathNameByHandleA(HANDLE file, LPSTR buffer, DWORD size, DWORD flags);
BOOL WINAPI SimGetKernelObjectSecurity(HANDLE object, DWORD what, LPVOID buffer, DWORD size,
                                       LPDWORD needed);
bool IsBusyFile(const std::string& path);  // the running program, a loaded library

}  // namespace detail
}  // namespace sim
