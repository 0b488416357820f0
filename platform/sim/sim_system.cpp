// The simulated system: the Windows version and folders, the environment and
// command line, processes that other programs run in, the security token and
// the restart request, named mutexes, and modules with their string tables.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sim/sim_internal.h"
#include "platform/stack_guard.h"

namespace sim {
namespace detail {
namespace {

constexpr DWORD kVersionNT = 0x0A280105;     // Windows XP, build 2600
constexpr DWORD kVersion9x = 0xC0000A04;     // Windows 98
constexpr DWORD kVersionVista = 0x17700006;  // Windows Vista, build 6000
constexpr DWORD kShutdownLuid = 19;          // SE_SHUTDOWN_PRIVILEGE
constexpr LCID kUserDefault = 0x0400;
constexpr LCID kSystemDefault = 0x0800;
constexpr LCID kUnknownLanguage = 0x1000;             // LOCALE_CUSTOM_UNSPECIFIED
const HANDLE kCurrentProcess = INVALID_HANDLE_VALUE;  // the pseudo handle, -1

struct ProgramFile {
    std::string path;
    Program program;
};

struct Process {
    int timeoutsLeft = 0;
    bool waitFails = false;
    DWORD exitCode = 0;
};

struct Library {
    std::string path;
    std::map<UINT, std::string> strings;
};

struct Module {
    HMODULE handle = nullptr;
    std::string path;
    std::map<UINT, std::string> strings;
    bool asData = false;
};

struct Mutex {
    bool foreign = false;
    int handles = 0;
};

struct System {
    bool windows9x = false;
    std::string windowsFolder = "C:\\WINDOWS";
    std::string systemFolder = "C:\\WINDOWS\\SYSTEM32";
    std::map<std::string, std::string> environment;  // lower-case name -> value
    std::string executablePath = "C:\\WINDOWS\\WKUNINSTALL.EXE";
    std::vector<char> commandLine;
    std::vector<ProgramFile> programs;
    std::vector<std::string> started;
    std::map<uintptr_t, std::shared_ptr<Process>> processes;  // process and thread handles
    DWORD nextId = 0x100;
    std::map<uintptr_t, DWORD> tokens;  // handle -> access
    sim::Elevation elevation = sim::Elevation::Unknown;
    DWORD failOpenToken = 0;
    DWORD failLookup = 0;
    DWORD failAdjust = 0;
    bool shutdownEnabled = false;
    std::vector<UINT> exitRequests;
    std::map<std::string, Mutex> mutexes;         // by name, case-sensitive as in Windows
    std::map<uintptr_t, std::string> mutexNames;  // handle -> name ("" when unnamed)
    HMODULE executable = nullptr;
    std::map<UINT, std::string> executableStrings;
    std::vector<Library> libraries;
    std::vector<Module> modules;  // loaded, in load order
    std::vector<std::string> entryPoints;
    std::string language = "ENU";
    std::string thousandSeparator = ",";
    UINT errorMode = 0;
    HMODULE kernel32 = nullptr;
    HMODULE advapi32 = nullptr;
    bool vistaOrLater = false;
    bool windows64 = false;  // a 64-bit Windows: this program runs under WOW64
    std::string tokenUser = "S-1-5-21-0-0-0-1000";
    MitigationSupport mitigation = MitigationSupport::Missing;
    std::vector<std::pair<int, DWORD>> mitigations;  // policies turned on: (policy, flags)
};

System& State() {
    static System system;
    return system;
}

const std::map<std::string, LCID>& Languages() {
    static const std::map<std::string, LCID> languages = {
        {"DEU", 0x0407}, {"ENG", 0x0809}, {"ENU", 0x0409}, {"ESN", 0x0C0A}, {"FRA", 0x040C},
        {"ITA", 0x0410}, {"JPN", 0x0411}, {"NLD", 0x0413}, {"PTB", 0x0416}, {"SVE", 0x041D}};
    return languages;
}

// Copies `text` as the Get...Directory and GetEnvironmentVariable calls do:
// the length when it fits, else the size needed with the zero, buffer untouched.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
    DWORD length = static_cast<DWORD>(text.size());
    if (buffer == nullptr || length >= size) {
        return length + 1;
    }
    std::memcpy(buffer, text.c_str(), length + 1);
    return length;
}

std::string LeafOf(const std::string& path) {
    size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The name with `extension` when its last component has none.
std::string WithExtension(const std::string& name, const std::string& extension) {
    return LeafOf(name).find('.') == std::string::npos ? name + extension : name;
}

// The file a program or library name stands for, empty when none exists. The
// logic names every program and library it starts or loads by its full path,
// so the search of the program's, current, system and Windows folders for a
// bare name is not modelled: a bare name is taken relative to the current folder.
std::string Locate(const std::string& name) {
    std::string full = FullPath(name);
    return IsFile(full) ? full : std::string();
}

// The program a command line starts. An unquoted name ends at the first blank,
// as Windows reads it: a command built without quotes around a path with a
// blank starts the wrong program here too.
std::string FirstToken(const char* commandLine) {
    const char* c = commandLine;
    if (*c == '"') {
        const char* end = std::strchr(c + 1, '"');
        return end != nullptr ? std::string(c + 1, end) : std::string(c + 1);
    }
    const char* end = c;
    while (*end != '\0' && *end != ' ' && *end != '\t') {
        ++end;
    }
    return std::string(c, end);
}

const ProgramFile* ProgramAt(const std::string& path) {
    for (const ProgramFile& file : State().programs) {
        if (SamePath(file.path, path)) {
            return &file;
        }
    }
    return nullptr;
}

const Library* LibraryAt(const std::string& path) {
    for (const Library& library : State().libraries) {
        if (SamePath(library.path, path)) {
            return &library;
        }
    }
    return nullptr;
}

Module* ModuleOf(HMODULE handle) {
    for (Module& module : State().modules) {
        if (module.handle == handle) {
            return &module;
        }
    }
    return nullptr;
}

const std::map<UINT, std::string>* StringsOf(HINSTANCE module) {
    if (module == nullptr || module == State().executable) {
        return &State().executableStrings;
    }
    const Module* loaded = ModuleOf(module);
    return loaded != nullptr ? &loaded->strings : nullptr;
}

// Only the executable's own path is asked for; any other module is refused
// rather than answered with a wrong path.
std::string PathOf(HMODULE module, bool* known) {
    *known = module == nullptr || module == State().executable;
    return *known ? State().executablePath : std::string();
}

std::string SecurityText(const SECURITY_ATTRIBUTES* security) {
    return security != nullptr ? "{inherit=" + Dec(security->bInheritHandle) + "}" : "NULL";
}

std::string PrivilegesText(const TOKEN_PRIVILEGES* state) {
    std::string out = "{";
    for (DWORD i = 0; i < state->PrivilegeCount; ++i) {
        const LUID_AND_ATTRIBUTES& entry = state->Privileges[i];
        out += (i > 0 ? ", " : "") + Dec(entry.Luid.LowPart) + "=" + Hex(entry.Attributes);
    }
    return out + "}";
}

std::string WaitText(DWORD milliseconds) {
    return milliseconds == INFINITE ? "INFINITE" : Dec(milliseconds);
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Takes an injected failure: its error, or 0 when none is pending.
DWORD TakeFailure(DWORD* pending) {
    DWORD error = *pending;
    *pending = 0;
    return error;
}

BOOL StartProgram(const std::string& commandLine, const Program& program,
                  LPPROCESS_INFORMATION info) {
    System& system = State();
    system.started.push_back(commandLine);
    auto process = std::make_shared<Process>();
    process->timeoutsLeft = program.waitTimeouts;
    process->waitFails = program.waitFails;
    process->exitCode = program.exitCode;
    info->hProcess = OpenHandle(Kind::Process);
    info->hThread = OpenHandle(Kind::Thread);
    info->dwProcessId = system.nextId;
    info->dwThreadId = system.nextId + 4;
    system.nextId += 8;
    system.processes[reinterpret_cast<uintptr_t>(info->hProcess)] = process;
    system.processes[reinterpret_cast<uintptr_t>(info->hThread)] = process;
    if (program.onRun) {
        Program copy = program;  // onRun may change the program list
        copy.onRun(commandLine);
    }
    return TRUE;
}

BOOL CreateProcessFor(LPCSTR application, LPSTR commandLine, LPSTARTUPINFOA startup,
                      LPPROCESS_INFORMATION info) {
    (void)startup;
    std::string line = commandLine != nullptr ? commandLine : application;
    // The program's name is looked for in Unicode; the command line is kept as given.
    std::string name = application != nullptr
                           ? sim::Unicode(application)
                           : WithExtension(sim::Unicode(FirstToken(commandLine)), ".exe");
    std::string path = application != nullptr ? FullPath(name) : Locate(name);
    const ProgramFile* file = path.empty() || !IsFile(path) ? nullptr : ProgramAt(path);
    if (file == nullptr) {
        return Fail(ERROR_FILE_NOT_FOUND);
    }
    return StartProgram(line, file->program, info);
}

DWORD WaitForProcess(Process& process, DWORD milliseconds) {
    if (process.waitFails) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    if (process.timeoutsLeft > 0 && milliseconds != INFINITE) {
        --process.timeoutsLeft;
        AdvanceClockBy(milliseconds);
        return WAIT_TIMEOUT;
    }
    process.timeoutsLeft = 0;  // an endless wait lasts until the program ends
    return WAIT_OBJECT_0;
}

BOOL CloseKnownHandle(HANDLE object, Kind kind) {
    System& system = State();
    uintptr_t value = reinterpret_cast<uintptr_t>(object);
    switch (kind) {
        case Kind::File:
            return CloseFile(object);
        case Kind::Key:
            return CloseKey(static_cast<HKEY>(object)) == ERROR_SUCCESS ? TRUE : FALSE;
        case Kind::Find:
            return Fail(ERROR_INVALID_HANDLE);  // FindClose closes a listing
        case Kind::Process:
        case Kind::Thread:
            system.processes.erase(value);
            break;
        case Kind::Token:
            system.tokens.erase(value);
            break;
        case Kind::Mutex: {
            std::string name = system.mutexNames[value];
            system.mutexNames.erase(value);
            auto found = system.mutexes.find(name);
            if (!name.empty() && found != system.mutexes.end() && --found->second.handles <= 0 &&
                !found->second.foreign) {
                system.mutexes.erase(found);
            }
            break;
        }
    }
    ForgetHandle(object);
    return TRUE;
}

HANDLE NewMutexHandle(const std::string& name) {
    HANDLE handle = OpenHandle(Kind::Mutex);
    State().mutexNames[reinterpret_cast<uintptr_t>(handle)] = name;
    if (!name.empty()) {
        ++State().mutexes[name].handles;
    }
    return handle;
}

// The logic enables the one privilege it looked up, and asks for no previous
// state: only the shutdown privilege is modelled.
BOOL AdjustPrivileges(HANDLE token, const TOKEN_PRIVILEGES& newState) {
    System& system = State();
    auto found = system.tokens.find(reinterpret_cast<uintptr_t>(token));
    if (found == system.tokens.end()) {
        // A closed token must fail: the map's end cannot be read, and the
        // sanitizers do not see that read.
        return Fail(ERROR_INVALID_HANDLE);
    }
    if ((found->second & TOKEN_ADJUST_PRIVILEGES) == 0) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    for (DWORD i = 0; i < newState.PrivilegeCount; ++i) {
        system.shutdownEnabled = (newState.Privileges[i].Attributes & SE_PRIVILEGE_ENABLED) != 0;
    }
    SetLastError(0);
    return TRUE;
}

HMODULE LoadModule(const std::string& path, const Library& library, bool asData) {
    System& system = State();
    Module module;
    module.handle = static_cast<HMODULE>(NewValue());
    module.path = path;
    module.strings = library.strings;
    module.asData = asData;
    system.modules.push_back(module);
    if (!asData) {
        system.entryPoints.push_back(path);
    }
    return module.handle;
}

HMODULE LoadLibraryFor(LPCSTR name, DWORD flags) {
    std::string path = Locate(WithExtension(sim::Unicode(name), ".dll"));
    const Library* library = path.empty() ? nullptr : LibraryAt(path);
    if (library == nullptr) {
        SetLastError(kErrorModNotFound);
        return nullptr;
    }
    return LoadModule(path, *library, (flags & LOAD_LIBRARY_AS_DATAFILE) != 0);
}

LCID UserLocale() {
    auto found = Languages().find(State().language);
    return found != Languages().end() ? found->second : kUnknownLanguage;
}

std::string LocaleText(LCID locale, bool* known) {
    const System& system = State();
    *known = true;
    if (locale == UserLocale() || locale == kUserDefault || locale == kSystemDefault) {
        *known = !system.language.empty();
        return system.language;
    }
    // The logic asks for the user's language only; another locale is refused.
    *known = false;
    return std::string();
}

// LOCALE_SABBREVLANGNAME and LOCALE_STHOUSAND of the user's locale; a text
// that does not fit fails with ERROR_INSUFFICIENT_BUFFER.
int LocaleInfo(LCID locale, LCTYPE type, LPSTR data, int size) {
    bool known = false;
    std::string text = LocaleText(locale, &known);
    if (type == LOCALE_STHOUSAND) {
        text = State().thousandSeparator;
    }
    if (known && size > 0 && static_cast<int>(text.size()) + 1 > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (!known || size < 0 || (data == nullptr && size > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int needed = static_cast<int>(text.size()) + 1;
    if (size == 0) {
        return needed;
    }
    std::memcpy(data, text.c_str(), static_cast<size_t>(needed));
    return needed;
}

// The entry of `entries` for the file `path`, or null.
template <typename Entry>
Entry* EntryFor(std::vector<Entry>& entries, const std::string& path) {
    for (Entry& entry : entries) {
        if (SameText(FullPath(entry.path), FullPath(path))) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

bool IsWindows9x() {
    return State().windows9x;
}

bool IsWow64() {
    return State().windows64 && !State().windows9x;
}

std::string WindowsFolderPath() {
    return State().windowsFolder;
}

bool IsBusyFile(const std::string& path) {
    const System& system = State();
    if (SamePath(path, system.executablePath)) {
        return true;
    }
    for (const Module& module : system.modules) {
        if (!module.asData && SamePath(path, module.path)) {
            return true;
        }
    }
    return false;
}

void ResetSystem() {
    System& system = State();
    system = System();
    system.environment["temp"] = "C:\\WINDOWS\\TEMP";
    system.executable = static_cast<HMODULE>(NewValue());
    system.kernel32 = static_cast<HMODULE>(NewValue());
    system.advapi32 = static_cast<HMODULE>(NewValue());
}

std::string SidBytes(const std::string& text) {
    // S-<revision>-<authority>-<sub-authority>...
    std::vector<unsigned long long> numbers;
    if (text.compare(0, 2, "S-") != 0) {
        throw std::invalid_argument("sim: not a SID: " + text);
    }
    size_t at = 2;
    while (at <= text.size()) {
        size_t dash = text.find('-', at);
        std::string number =
            text.substr(at, dash == std::string::npos ? std::string::npos : dash - at);
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
            throw std::invalid_argument("sim: not a SID: " + text);
        }
        numbers.push_back(std::stoull(number));
        if (dash == std::string::npos) {
            break;
        }
        at = dash + 1;
    }
    if (numbers.size() < 2 || numbers.size() > 17) {
        throw std::invalid_argument("sim: not a SID: " + text);
    }
    std::string bytes;
    bytes += static_cast<char>(numbers[0]);
    bytes += static_cast<char>(numbers.size() - 2);
    for (int shift = 40; shift >= 0; shift -= 8) {
        bytes += static_cast<char>((numbers[1] >> shift) & 0xFF);  // the authority, big-endian
    }
    for (size_t i = 2; i < numbers.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes += static_cast<char>((numbers[i] >> shift) & 0xFF);  // little-endian
        }
    }
    return bytes;
}

std::string TokenUserSid() {
    return State().tokenUser;
}

}  // namespace detail

using namespace detail;

// ---- Control functions ------------------------------------------------------------

void SetElevation(Elevation elevation) {
    State().elevation = elevation;
}

void SetMitigationSupport(MitigationSupport support) {
    State().mitigation = support;
}

std::vector<std::pair<int, DWORD>> MitigationsOn() {
    return State().mitigations;
}

void SetWindows9x(bool on) {
    State().windows9x = on;
}

void SetWindowsVistaOrLater(bool on) {
    State().vistaOrLater = on;
}

void SetWindows64(bool on) {
    State().windows64 = on;
    if (on) {
        MakeFolder(State().windowsFolder + "\\SysWOW64");
    }
}

void SetTokenUser(const std::string& sid) {
    SidBytes(sid);  // a malformed SID stops the test here
    State().tokenUser = sid;
}

void SetWindowsFolder(const std::string& path) {
    State().windowsFolder = path;
}

void SetSystemFolder(const std::string& path) {
    State().systemFolder = path;
}

void SetEnvironment(const std::string& name, const std::string& value) {
    if (value.empty()) {
        State().environment.erase(Lower(name));
    } else {
        State().environment[Lower(name)] = value;
    }
}

void SetCommandLine(const std::string& commandLine) {
    System& system = State();
    system.commandLine.assign(commandLine.begin(), commandLine.end());
    system.commandLine.push_back('\0');
}

void SetExecutablePath(const std::string& path) {
    State().executablePath = path;
}

HINSTANCE ExecutableModule() {
    return State().executable;
}

void SetExecutableStrings(const std::map<UINT, std::string>& table) {
    State().executableStrings = table;
}

void MakeLibrary(const std::string& path, const std::map<UINT, std::string>& strings) {
    MakeFile(path);
    if (Library* library = EntryFor(State().libraries, path)) {
        library->strings = strings;
    } else {
        State().libraries.push_back(Library{path, strings});
    }
}

std::vector<std::string> EntryPointsRun() {
    return State().entryPoints;
}

std::vector<std::string> LoadedModules() {
    std::vector<std::string> paths;
    for (const Module& module : State().modules) {
        paths.push_back(module.path);
    }
    return paths;
}

void SetLanguageAbbreviation(const std::string& abbreviation) {
    State().language = abbreviation;
}

void SetThousandSeparator(const std::string& separator) {
    State().thousandSeparator = separator;
}

void MakeProgram(const std::string& path, const Program& program) {
    MakeFile(path);
    if (ProgramFile* file = EntryFor(State().programs, path)) {
        file->program = program;
    } else {
        State().programs.push_back(ProgramFile{path, program});
    }
}

std::vector<std::string> StartedCommandLines() {
    return State().started;
}

void FailOpenProcessToken(DWORD error) {
    State().failOpenToken = error;
}

void FailLookupPrivilegeValue(DWORD error) {
    State().failLookup = error;
}

void FailAdjustTokenPrivileges(DWORD error) {
    State().failAdjust = error;
}

std::vector<UINT> ExitWindowsRequests() {
    return State().exitRequests;
}

void AddForeignMutex(const std::string& name) {
    State().mutexes[name].foreign = true;
}

}  // namespace sim

using namespace sim::detail;

// ---- kernel32: the machine --------------------------------------------------------------

DWORD WINAPI GetVersion(void) {
    DWORD version = State().windows9x      ? kVersion9x
                    : State().vistaOrLater ? kVersionVista
                                           : kVersionNT;
    Log("GetVersion()", Hex(version));
    return version;
}

UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size) {
    UINT length = CopyOut(sim::Ansi(State().windowsFolder), buffer, size);
    Log(Call("GetWindowsDirectoryA", {Dec(size)}), Dec(length));
    return length;
}

UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size) {
    UINT length = CopyOut(sim::Ansi(State().systemFolder), buffer, size);
    Log(Call("GetSystemDirectoryA", {Dec(size)}), Dec(length));
    return length;
}

DWORD WINAPI GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    std::string call = Call("GetEnvironmentVariableA", {Text(name), Dec(size)});
    DWORD result = 0;
    auto found = State().environment.find(Lower(name));
    if (found == State().environment.end()) {
        SetLastError(kErrorEnvvarNotFound);
    } else {
        result = CopyOut(found->second, buffer, size);
    }
    Log(call, Dec(result));
    return result;
}

// As Windows: TMP, else TEMP, else USERPROFILE, else the Windows folder,
// with a final backslash; whether that folder exists is not checked.
DWORD WINAPI GetTempPathA(DWORD size, LPSTR buffer) {
    std::string call = Call("GetTempPathA", {Dec(size)});
    const System& system = State();
    std::string folder = system.windowsFolder;
    for (const char* name : {"userprofile", "temp", "tmp"}) {
        auto found = system.environment.find(name);
        if (found != system.environment.end() && !found->second.empty()) {
            folder = found->second;
        }
    }
    if (folder.back() != '\\') {
        folder += '\\';
    }
    DWORD result = CopyOut(folder, buffer, size);
    Log(call, Dec(result));
    return result;
}

// The local time of every run: 2026-12-21 18:04:05.
void WINAPI GetLocalTime(SYSTEMTIME* time) {
    *time = SYSTEMTIME{2026, 12, 1, 21, 18, 4, 5, 0};
    LogVoid("GetLocalTime()");
}

LPSTR WINAPI GetCommandLineA(void) {
    System& system = State();
    Log("GetCommandLineA()", system.commandLine.data());
    return system.commandLine.data();
}

void WINAPI ExitProcess(UINT code) {
    LogVoid(Call("ExitProcess", {Dec(code)}));
    throw sim::ProcessExit{code};
}

// The native build is guarded by the host's own stack protector, so the
// simulated seed of the EXE's guard only records that the entry point called
// it, and when.
extern "C" void WkSeedStackGuard(void) {
    LogVoid(Call("WkSeedStackGuard", {}));
}

// ---- kernel32: processes and handles -------------------------------------------------------

BOOL WINAPI CreateProcessA(LPCSTR application, LPSTR commandLine, LPSECURITY_ATTRIBUTES process,
                           LPSECURITY_ATTRIBUTES thread, BOOL inheritHandles, DWORD flags,
                           LPVOID environment, LPCSTR currentDirectory, LPSTARTUPINFOA startup,
                           LPPROCESS_INFORMATION info) {
    std::string startupText =
        startup != nullptr ? "{cb=" + Dec(startup->cb) + "}" : std::string("NULL");
    Slot slot =
        Begin(Call("CreateProcessA", {Text(application), Text(commandLine), SecurityText(process),
                                      SecurityText(thread), Dec(inheritHandles), Hex(flags),
                                      Pointer(environment), Text(currentDirectory), startupText}));
    BOOL ok = CreateProcessFor(application, commandLine, startup, info);
    End(slot, Dec(ok));
    return ok;
}

DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    std::string call = Call("WaitForSingleObject", {Handle(object), WaitText(milliseconds)});
    DWORD result = WAIT_OBJECT_0;
    // The logic waits on the programs it started only; any other handle, a
    // closed one too, fails so that a wait on it shows.
    auto process = State().processes.find(reinterpret_cast<uintptr_t>(object));
    if (process != State().processes.end()) {
        result = WaitForProcess(*process->second, milliseconds);
    } else {
        SetLastError(ERROR_INVALID_HANDLE);
        result = WAIT_FAILED;
    }
    Log(call, Dec(result));
    return result;
}

// STILL_ACTIVE (259) while the process runs, as Windows.
BOOL WINAPI GetExitCodeProcess(HANDLE object, LPDWORD code) {
    std::string call = Call("GetExitCodeProcess", {Handle(object)});
    auto process = State().processes.find(reinterpret_cast<uintptr_t>(object));
    BOOL ok = FALSE;
    if (process == State().processes.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
    } else {
        *code = process->second->timeoutsLeft > 0 ? 259 : process->second->exitCode;
        ok = TRUE;
    }
    Log(call, Dec(ok));
    return ok;
}

BOOL WINAPI CloseHandle(HANDLE object) {
    std::string call = Call("CloseHandle", {Handle(object)});
    Kind kind;
    BOOL ok = TRUE;
    if (object == kCurrentProcess) {
        ok = TRUE;  // the pseudo handle: nothing to close
    } else if (!KindOf(object, &kind)) {
        ok = Fail(ERROR_INVALID_HANDLE);  // a second close must fail, so that it shows
    } else {
        ok = CloseKnownHandle(object, kind);
    }
    Log(call, Dec(ok));
    return ok;
}

HANDLE WINAPI GetCurrentProcess(void) {
    Log("GetCurrentProcess()", Handle(kCurrentProcess));
    return kCurrentProcess;
}

// ---- kernel32: mutexes -----------------------------------------------------------------

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCSTR name) {
    std::string call =
        Call("CreateMutexA", {SecurityText(security), Dec(initialOwner), Text(name)});
    std::string key = name != nullptr ? name : "";
    bool exists = !key.empty() && State().mutexes.count(key) > 0;
    HANDLE handle = NewMutexHandle(key);
    SetLastError(exists ? ERROR_ALREADY_EXISTS : 0);
    Log(call, Handle(handle));
    return handle;
}

HANDLE WINAPI OpenMutexA(DWORD access, BOOL inherit, LPCSTR name) {
    std::string call = Call("OpenMutexA", {Hex(access), Dec(inherit), Text(name)});
    HANDLE handle = nullptr;
    if (State().mutexes.count(name) == 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
    } else {
        handle = NewMutexHandle(name);
    }
    Log(call, Handle(handle));
    return handle;
}

// ---- kernel32: locale and modules ---------------------------------------------------------

LCID WINAPI GetUserDefaultLCID(void) {
    LCID locale = UserLocale();
    Log("GetUserDefaultLCID()", Hex(locale));
    return locale;
}

int WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size) {
    std::string call =
        Call("GetLocaleInfoA", {Hex(locale), Hex(static_cast<DWORD>(type)), Dec(size)});
    int result = LocaleInfo(locale, type, data, size);
    Log(call, Dec(result));
    return result;
}

UINT WINAPI SetErrorMode(UINT mode) {
    UINT previous = State().errorMode;
    State().errorMode = mode;
    Log(Call("SetErrorMode", {Hex(mode)}), Hex(previous));
    return previous;
}

HMODULE WINAPI LoadLibraryExA(LPCSTR name, HANDLE reserved, DWORD flags) {
    std::string call = Call("LoadLibraryExA", {Text(name), Handle(reserved), Hex(flags)});
    HMODULE module = LoadLibraryFor(name, flags);
    Log(call, Handle(module));
    return module;
}

BOOL WINAPI FreeLibrary(HMODULE module) {
    std::string call = Call("FreeLibrary", {Handle(module)});
    System& system = State();
    BOOL ok = TRUE;
    Module* loaded = ModuleOf(module);
    if (module == system.executable) {
        ok = TRUE;
    } else if (loaded == nullptr) {
        ok = Fail(kErrorModNotFound);  // a second free must fail, so that it shows
    } else {
        // The logic loads each library once, so a load is never counted twice.
        for (auto it = system.modules.begin(); it != system.modules.end(); ++it) {
            if (it->handle == module) {
                system.modules.erase(it);
                break;
            }
        }
    }
    Log(call, Dec(ok));
    return ok;
}

// As Wine: the copy is cut to the room and then not terminated; the result is
// the room, with ERROR_INSUFFICIENT_BUFFER.
DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    std::string call = Call("GetModuleFileNameA", {Handle(module), Dec(size)});
    bool known = false;
    std::string path = sim::Ansi(PathOf(module, &known));
    DWORD length = 0;
    if (!known) {
        SetLastError(kErrorModNotFound);
    } else {
        length = std::min<DWORD>(size, static_cast<DWORD>(path.size()));
        if (length > 0) {
            std::memcpy(buffer, path.data(), length);
        }
        if (length < size) {
            buffer[length] = '\0';
            SetLastError(0);
        } else {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
        }
    }
    Log(call, Dec(length));
    return length;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
    std::string call = Call("GetModuleHandleA", {Text(name)});
    System& system = State();
    HMODULE module = nullptr;
    if (name == nullptr) {
        module = system.executable;
    } else {
        // Only kernel32, loaded in every process, and advapi32, which the
        // executable imports, are asked for by name; any other name is
        // refused rather than answered with a wrong module.
        std::string leaf = LeafOf(WithExtension(name, ".dll"));
        if (SameText(leaf, "kernel32.dll")) {
            module = system.kernel32;
        } else if (SameText(leaf, "advapi32.dll")) {
            module = system.advapi32;
        } else {
            SetLastError(kErrorModNotFound);
        }
    }
    Log(call, Handle(module));
    return module;
}

namespace {

constexpr DWORD kErrorProcNotFound = 127;

// kernel32's SetProcessMitigationPolicy as the scripted system has it: a
// redirection-trust request is taken only when it is whole and well formed.
BOOL WINAPI SimSetProcessMitigationPolicy(PROCESS_MITIGATION_POLICY policy, PVOID buffer,
                                          SIZE_T length) {
    DWORD flags = 0;
    if (buffer != nullptr && length >= sizeof(DWORD)) {
        std::memcpy(&flags, buffer, sizeof(flags));
    }
    std::string call = Call("SetProcessMitigationPolicy",
                            {Dec(policy), Hex(flags), Dec(static_cast<long long>(length))});
    System& system = State();
    BOOL ok = FALSE;
    if (system.mitigation == sim::MitigationSupport::Fails ||
        policy != ProcessRedirectionTrustPolicy || buffer == nullptr ||
        length != sizeof(PROCESS_MITIGATION_REDIRECTION_TRUST_POLICY)) {
        SetLastError(ERROR_INVALID_PARAMETER);
    } else {
        system.mitigations.push_back({policy, flags});
        ok = TRUE;
    }
    Log(call, Dec(ok));
    return ok;
}

constexpr DWORD kTokenUser = 1;
constexpr DWORD kTokenElevation = 20;

// advapi32's GetTokenInformation, found through GetProcAddress, for two
// classes: TokenUser, a TOKEN_USER (the pointer to the SID, its attributes)
// with the SID behind it; and TokenElevation, as Windows Vista and later
// answer it (before Vista, Elevation::Unknown, the class is refused with
// ERROR_INVALID_PARAMETER).
BOOL WINAPI SimGetTokenInformation(HANDLE token, DWORD what, LPVOID buffer, DWORD size,
                                   LPDWORD length) {
    std::string call = Call("GetTokenInformation", {Handle(token), Dec(what), Dec(size)});
    System& system = State();
    auto open = system.tokens.find(reinterpret_cast<uintptr_t>(token));
    BOOL ok = FALSE;
    if (open == system.tokens.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
    } else if ((open->second & TOKEN_QUERY) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
    } else if (what == kTokenElevation && system.elevation != sim::Elevation::Unknown) {
        *length = sizeof(DWORD);
        if (size < sizeof(DWORD)) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
        } else {
            DWORD elevated = system.elevation == sim::Elevation::Yes ? 1 : 0;
            std::memcpy(buffer, &elevated, sizeof(elevated));
            ok = TRUE;
        }
    } else if (what != kTokenUser) {
        SetLastError(ERROR_INVALID_PARAMETER);
    } else {
        const size_t head = 2 * sizeof(void*);  // the pointer and the attributes, aligned
        std::string sid = SidBytes(system.tokenUser);
        *length = static_cast<DWORD>(head + sid.size());
        if (size < *length) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
        } else {
            BYTE* bytes = static_cast<BYTE*>(buffer);
            std::memset(bytes, 0, head);
            std::memcpy(bytes + head, sid.data(), sid.size());
            void* pointer = bytes + head;
            std::memcpy(bytes, &pointer, sizeof(pointer));
            ok = TRUE;
        }
    }
    Log(call, Dec(ok));
    return ok;
}

// kernel32's IsWow64Process (Windows XP SP2 and later, found through
// GetProcAddress): TRUE for this process on a 64-bit Windows.
BOOL WINAPI SimIsWow64Process(HANDLE process, BOOL* wow64) {
    std::string call = Call("IsWow64Process", {Handle(process)});
    *wow64 = State().windows64 ? TRUE : FALSE;
    Log(call, Dec(TRUE));
    return TRUE;
}

// kernel32's GetSystemWow64DirectoryA (Windows XP and later): the 32-bit
// system folder on a 64-bit Windows; a 32-bit Windows answers 0 with
// ERROR_CALL_NOT_IMPLEMENTED.
UINT WINAPI SimGetSystemWow64DirectoryA(LPSTR buffer, UINT size) {
    std::string call = Call("GetSystemWow64DirectoryA", {Dec(size)});
    UINT length = 0;
    if (State().windows64) {
        length = CopyOut(sim::Ansi(State().windowsFolder + "\\SysWOW64"), buffer, size);
    } else {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    }
    Log(call, Dec(length));
    return length;
}

template <typename Function>
FARPROC AsProc(Function function) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)(void)>(function));
}

}  // namespace

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
    std::string call = Call("GetProcAddress", {Handle(module), Text(name)});
    System& system = State();
    FARPROC proc = nullptr;
    if (module == system.kernel32 && name != nullptr &&
        std::strcmp(name, "SetProcessMitigationPolicy") == 0 &&
        system.mitigation != sim::MitigationSupport::Missing) {
        proc = AsProc(&SimSetProcessMitigationPolicy);
    } else if (module == system.kernel32 && name != nullptr &&
               std::strcmp(name, "GetFinalPathNameByHandleA") == 0 && system.vistaOrLater &&
               !system.windows9x) {
        proc = AsProc(&SimGetFinalPathNameByHandleA);
    } else if (module == system.kernel32 && name != nullptr && !system.windows9x &&
               std::strcmp(name, "IsWow64Process") == 0) {
        proc = AsProc(&SimIsWow64Process);
    } else if (module == system.kernel32 && name != nullptr && !system.windows9x &&
               std::strcmp(name, "GetSystemWow64DirectoryA") == 0) {
        proc = AsProc(&SimGetSystemWow64DirectoryA);
    } else if (module == system.advapi32 && name != nullptr && !system.windows9x &&
               std::strcmp(name, "GetKernelObjectSecurity") == 0) {
        proc = AsProc(&SimGetKernelObjectSecurity);
    } else if (module == system.advapi32 && name != nullptr && !system.windows9x &&
               std::strcmp(name, "GetTokenInformation") == 0) {
        proc = AsProc(&SimGetTokenInformation);
    } else {
        SetLastError(kErrorProcNotFound);
    }
    Log(call, proc == nullptr ? "NULL" : "proc");
    return proc;
}

// ---- advapi32: the token ---------------------------------------------------------------------

BOOL WINAPI OpenProcessToken(HANDLE process, DWORD access, PHANDLE token) {
    std::string call = Call("OpenProcessToken", {Handle(process), Hex(access)});
    DWORD injected = TakeFailure(&State().failOpenToken);
    BOOL ok = FALSE;
    if (injected != 0) {
        Fail(injected);
    } else {
        (void)process;  // the logic opens its own process's token only
        *token = OpenHandle(Kind::Token);
        State().tokens[reinterpret_cast<uintptr_t>(*token)] = access;
        ok = TRUE;
    }
    Log(call, Dec(ok));
    return ok;
}

BOOL WINAPI LookupPrivilegeValueA(LPCSTR system, LPCSTR name, PLUID luid) {
    std::string call = Call("LookupPrivilegeValueA", {Text(system), Text(name)});
    DWORD injected = TakeFailure(&State().failLookup);
    BOOL ok = FALSE;
    if (injected != 0) {
        Fail(injected);
    } else {  // the logic looks up the shutdown privilege only
        *luid = LUID{kShutdownLuid, 0};
        ok = TRUE;
    }
    Log(call, Dec(ok));
    return ok;
}

BOOL WINAPI AdjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES newState,
                                  DWORD length, PTOKEN_PRIVILEGES previous, LPDWORD returnLength) {
    std::string call = Call("AdjustTokenPrivileges", {Handle(token), Dec(disableAll),
                                                      PrivilegesText(newState), Dec(length)});
    DWORD injected = TakeFailure(&State().failAdjust);
    BOOL ok = FALSE;
    if (injected == ERROR_NOT_ALL_ASSIGNED) {
        SetLastError(injected);  // Windows reports success with this error
        ok = TRUE;
    } else if (injected != 0) {
        Fail(injected);
    } else {
        (void)disableAll;  // the logic never disables all, nor asks for the previous state
        (void)previous;
        (void)returnLength;
        ok = AdjustPrivileges(token, *newState);
    }
    Log(call, Dec(ok));
    return ok;
}

// ---- user32: restart and strings --------------------------------------------------------------

BOOL WINAPI ExitWindowsEx(UINT flags, DWORD reason) {
    State().exitRequests.push_back(flags);
    Log(Call("ExitWindowsEx", {Hex(flags), Hex(reason)}), "1");
    return TRUE;
}

// As Wine: a room of 0 gives -1; otherwise at most room - 1 characters and
// always the zero; 0 when the id is absent.
int WINAPI LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int room) {
    std::string call = Call("LoadStringA", {Handle(module), Dec(id), Dec(room)});
    int result = 0;
    const std::map<UINT, std::string>* strings = StringsOf(module);
    const std::string* text = nullptr;
    if (strings != nullptr && strings->count(id) > 0) {
        text = &strings->at(id);
    }
    if (room <= 0) {
        result = -1;
    } else if (buffer != nullptr) {
        if (text == nullptr) {
            SetLastError(strings != nullptr ? kErrorResourceNameNotFound : kErrorModNotFound);
        }
        result = text != nullptr ? std::min(room - 1, static_cast<int>(text->size())) : 0;
        if (result > 0) {
            std::memcpy(buffer, text->data(), static_cast<size_t>(result));
        }
        buffer[result] = '\0';
    }
    Log(call, Dec(result));
    return result;
}
