/*
 * Builds and inspects the simulated machine that the native tests run on. The Record functions
 * write registry values and folders, and the Plant functions add files and runnable programs
 * around them, so a test sets up its machine first and only then runs the code under test.
 * Afterwards the journal helpers search the recorded calls by prefix, substring or first argument,
 * which turns the order of system calls into indexes that can be compared. The simulation,
 * AppState and LanguageModule are shared by all tests of the process, which is why MachineTest
 * resets them around each one.
 */
#include "tests/native/test_support.h"

#include "base/events.h"
#include "files/protected.h"

const char kSettingsKey[] = "Software\\Kestrova\\Waypoint Keeper";
const char kVendorKey[] = "Software\\Kestrova";
const char kEntryKey[] = "software\\microsoft\\windows\\currentversion\\uninstall\\Waypoint Keeper";
const char kRunKey[] = "software\\microsoft\\windows\\currentversion\\run";
const char kRunOnceKey[] = "software\\microsoft\\windows\\currentversion\\runonce";
const char kShellFoldersKey[] =
    "software\\microsoft\\windows\\currentversion\\explorer\\shell folders";
const char kCommonDesktop[] = "C:\\Documents and Settings\\All Users\\Desktop";
const char kCommonPrograms[] = "C:\\Documents and Settings\\All Users\\Start Menu\\Programs";
const char kUserDesktop[] = "C:\\WINDOWS\\Desktop";
const char kUserPrograms[] = "C:\\WINDOWS\\Start Menu\\Programs";

// The simulation is reset first, since the later steps work on the new machine. Instance is
// assigned after ResetAppState, which would otherwise wipe it.
void MachineTest::SetUp() {
    sim::Reset();
    ForgetProtectedFolders();  // a new machine: its folders are gathered anew
    RemoveRunListeners();      // a test that failed half-way may have left one
    UseExecutableResources();
    ResetAppState();
    LanguageModule = NULL;
    AppState.Instance = sim::ExecutableModule();
}

// The simulation keeps its last state here; the next SetUp resets it. Only the process-wide state
// outside it is put back.
void MachineTest::TearDown() {
    RemoveRunListeners();
    ResetAppState();
    LanguageModule = NULL;
}

// Both commands keep the quotes around the program path, as a real entry does, with the switch
// outside them.
void RecordUninstallEntry() {
    sim::RegSetText(HKEY_LOCAL_MACHINE, kEntryKey, "DisplayName", "Waypoint Keeper");
    sim::RegSetText(HKEY_LOCAL_MACHINE, kEntryKey, "UninstallString",
                    "\"C:\\WINDOWS\\WKUNINSTALL.EXE\"");
    sim::RegSetText(HKEY_LOCAL_MACHINE, kEntryKey, "QuietUninstallString",
                    "\"C:\\WINDOWS\\WKUNINSTALL.EXE\" /Q");
}

void RecordProduct(const std::string& installFolder, const std::string& dataFolder) {
    sim::RegSetText(HKEY_LOCAL_MACHINE, kSettingsKey, "InstallFolder", installFolder);
    sim::RegSetText(HKEY_LOCAL_MACHINE, kSettingsKey, "DataFolder", dataFolder);
    // The subkey is made without values. It lies beside the settings key under the vendor key, so
    // a test can tell the removal of one from the removal of the other.
    sim::RegCreateKey(HKEY_LOCAL_MACHINE, std::string(kVendorKey) + "\\WaypointKeeper");
    RecordUninstallEntry();
    sim::RegSetText(HKEY_LOCAL_MACHINE, kRunKey, "WaypointKeeper", installFolder + "\\WKSCHED.EXE");
}

void RecordSystemFolders() {
    const char currentVersion[] = "software\\microsoft\\windows\\currentversion";
    sim::RegSetText(HKEY_LOCAL_MACHINE, currentVersion, "ProgramFilesDir", "C:\\Program Files");
    sim::RegSetText(HKEY_LOCAL_MACHINE, currentVersion, "CommonFilesDir",
                    "C:\\Program Files\\Common Files");
    sim::SetEnvironment("USERPROFILE", "C:\\Documents and Settings\\Ann");
    sim::SetEnvironment("ALLUSERSPROFILE", "C:\\Documents and Settings\\All Users");
}

// Both families are recorded whatever Windows is simulated, so a test can check that the shortcuts
// of the running family go and those of the other family stay.
void RecordShellFolders() {
    sim::RegSetText(HKEY_LOCAL_MACHINE, kShellFoldersKey, "Common Desktop", kCommonDesktop);
    sim::RegSetText(HKEY_LOCAL_MACHINE, kShellFoldersKey, "Common Programs", kCommonPrograms);
    sim::RegSetText(HKEY_CURRENT_USER, kShellFoldersKey, "desktop", kUserDesktop);
    sim::RegSetText(HKEY_CURRENT_USER, kShellFoldersKey, "programs", kUserPrograms);
    sim::MakeFolder(kCommonDesktop);
    sim::MakeFolder(kCommonPrograms);
    sim::MakeFolder(kUserDesktop);
    sim::MakeFolder(kUserPrograms);
}

// Matches anywhere in the line, arguments and result included, and returns copies in journal
// order. An empty `part` matches every line.
std::vector<std::string> JournalContaining(const std::string& part) {
    std::vector<std::string> lines;
    for (const std::string& line : sim::Journal()) {
        if (line.find(part) != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

int JournalIndex(const std::string& head) {
    const std::vector<std::string>& journal = sim::Journal();
    for (size_t i = 0; i < journal.size(); ++i) {
        // An entry shorter than `head` compares unequal, so it is passed over without a length
        // check. The result is an int with -1 for no match, unlike FirstEntry and LastEntry, which
        // return kNoEntry.
        if (journal[i].compare(0, head.size(), head) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The added "(" makes the call name match whole: "RegDeleteKey" does not match an entry of
// "RegDeleteKeyA(". With position 0, rfind tests the start of the entry only. An empty `part` is
// found in any entry, which is what the default argument of FirstEntry and LastEntry relies on.
static bool IsEntryOf(const std::string& entry, const std::string& call, const std::string& part) {
    return entry.rfind(call + "(", 0) == 0 && entry.find(part) != std::string::npos;
}

size_t FirstEntry(const std::string& call, const std::string& part) {
    const std::vector<std::string>& journal = sim::Journal();
    for (size_t i = 0; i < journal.size(); ++i) {
        if (IsEntryOf(journal[i], call, part)) {
            return i;
        }
    }
    return kNoEntry;
}

size_t LastEntry(const std::string& call, const std::string& part) {
    const std::vector<std::string>& journal = sim::Journal();
    // Counts from size() down to 1 and reads i - 1, because an unsigned index cannot go below zero
    // to end the loop. An empty journal skips the loop and gives kNoEntry.
    for (size_t i = journal.size(); i > 0; --i) {
        if (IsEntryOf(journal[i - 1], call, part)) {
            return i - 1;
        }
    }
    return kNoEntry;
}

// ---- Texts and a whole installed product (interactive-mode tests) ----------

const char kHookClassKey[] = "Software\\Classes\\CLSID\\{7A3C1E52-9B0D-4F6E-8C21-5D4B3A291F07}";
const char kRegistrationTool[] = "C:\\WINDOWS\\SYSTEM32\\REGSVR32.EXE";

// A drive root already ends in a separator: "C:\" and "WKUI.DLL" give "C:\WKUI.DLL", while "C:\WK"
// gets one added and gives "C:\WK\WKUI.DLL".
static std::string InFolder(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '\\') {
        return folder + name;
    }
    return folder + "\\" + name;
}

// The registration tool: "-u -s" on a library that exists removes its class
// key, as DllUnregisterServer does; on a missing library it only fails.
static void PlantRegistrationTool() {
    sim::Program tool;
    tool.onRun = [](const std::string& commandLine) {
        size_t open = commandLine.find("-u -s \"");
        if (open == std::string::npos) {
            return;
        }
        // The marker is 7 characters long with its opening quote, so the library path starts at
        // open + 7 and runs to the next quote.
        size_t start = open + 7;
        size_t end = commandLine.find('"', start);
        // Without a closing quote there is no path to look up. That case and a missing library
        // both leave the class key, so a test can see from the key whether the tool did its work.
        if (end == std::string::npos || !sim::Exists(commandLine.substr(start, end - start))) {
            return;
        }
        sim::RegRemoveKey(HKEY_LOCAL_MACHINE, kHookClassKey);
    };
    tool.waitTimeouts = 2;
    sim::MakeProgram(kRegistrationTool, tool);
}

// Plants the program folder with the hook library locked. The scheduler is the only planted
// program that unlocks it, so whether the library can be deleted depends on the scheduler having
// been run with "/KILL" first.
static void PlantProgramFolder(const std::string& installFolder) {
    std::string hook = InFolder(installFolder, "WKHOOK.DLL");
    sim::MakeFile(hook, "hook library");
    sim::SetInUse(hook);
    sim::Program scheduler;
    // The path is captured by value, because the simulated program is run long after this function
    // has returned and its local string is gone.
    scheduler.onRun = [hook](const std::string& commandLine) {
        if (commandLine.find("/KILL") != std::string::npos && sim::Exists(hook)) {
            sim::SetInUse(hook, false);  // the running scheduler has ended
        }
    };
    scheduler.waitTimeouts = 1;
    sim::MakeProgram(InFolder(installFolder, "WKSCHED.EXE"), scheduler);
    sim::MakeFile(InFolder(installFolder, "WKUI.DLL"), "interface library");
    sim::MakeFile(InFolder(installFolder, "README.TXT"), "read me");
    sim::RegSetText(HKEY_LOCAL_MACHINE, std::string(kHookClassKey) + "\\InprocServer32", "", hook);
}

static void PlantDataFolder(const std::string& dataFolder) {
    sim::MakeFile(InFolder(dataFolder, "First\\Day1\\CP1.DAT"), "checkpoint 1");
    sim::MakeFile(InFolder(dataFolder, "Latest\\CP2.DAT"), "checkpoint 2");
    sim::MakeFile(InFolder(dataFolder, "Preserved\\CP0.DAT"), "checkpoint 0");
    sim::MakeFile(InFolder(dataFolder, "WK\\STATE.DAT"), "state");
    sim::MakeFile(InFolder(dataFolder, "WKLOG.TXT"), "log");
}

static void PlantShortcuts() {
    for (const char* desktop : {kCommonDesktop, kUserDesktop}) {
        sim::MakeFile(InFolder(desktop, "Waypoint Keeper.LNK"), "shortcut");
    }
    for (const char* programs : {kCommonPrograms, kUserPrograms}) {
        sim::MakeFile(InFolder(programs, "Waypoint Keeper\\Waypoint Keeper.lnk"), "shortcut");
        sim::MakeFile(InFolder(programs, "Waypoint Keeper\\Uninstall.lnk"), "shortcut");
    }
}

// RecordShellFolders comes before the shortcuts and bystanders, which lie in the folders it makes.
// The bystanders share the desktops, Programs folders and Run key with the product, so an
// uninstall that clears a whole folder or key is noticed.
void PlantInstalledProduct(const std::string& installFolder, const std::string& dataFolder) {
    RecordProduct(installFolder, dataFolder);
    RecordShellFolders();
    PlantRegistrationTool();
    PlantProgramFolder(installFolder);
    PlantDataFolder(dataFolder);
    PlantShortcuts();
    PlantBystanders();
}

static const char kOtherProgram[] = "C:\\Program Files\\Other\\OTHER.EXE";

void PlantBystanders() {
    sim::MakeFile(kOtherProgram, "other program");
    for (const char* desktop : {kCommonDesktop, kUserDesktop}) {
        sim::MakeFile(InFolder(desktop, "Other.LNK"), "other shortcut");
    }
    for (const char* programs : {kCommonPrograms, kUserPrograms}) {
        sim::MakeFile(InFolder(programs, "Other.lnk"), "other shortcut");
    }
    sim::RegSetText(HKEY_LOCAL_MACHINE, kRunOnceKey, "OtherSetup", "C:\\SETUP.EXE /finish");
    sim::RegSetText(HKEY_LOCAL_MACHINE, kRunKey, "OtherTool", kOtherProgram);
}

// The other program is compared by content, the shortcuts by existence and the two registry values
// by name only; changed data in those values would not be seen here.
bool BystandersIntact() {
    bool intact = sim::Content(kOtherProgram) == "other program" &&
                  sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunOnceKey, "OtherSetup") &&
                  sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunKey, "OtherTool");
    for (const char* desktop : {kCommonDesktop, kUserDesktop}) {
        intact = intact && sim::Exists(InFolder(desktop, "Other.LNK"));
    }
    for (const char* programs : {kCommonPrograms, kUserPrograms}) {
        intact = intact && sim::Exists(InFolder(programs, "Other.lnk"));
    }
    return intact;
}

// ---- Long paths and call arguments (folder, cleanup and protection tests) --

std::string PathOfLength(const std::string& base, size_t length) {
    std::string path = base;
    while (path.size() < length) {
        // A separator is added only when a name character still fits behind it, so the result does
        // not end in a backslash. From "C:\" to 70: 64 characters make 67, a backslash 68, two
        // more 70. To 68, the one character left after 67 joins the previous name, which becomes
        // 65 long. A base that is already long enough is returned as it is; it must not be empty.
        if (path.back() != '\\' && length - path.size() >= 2) {
            path += '\\';
        }
        size_t room = length - path.size();
        path += std::string(room < 64 ? room : 64, 'd');
    }
    return path;
}

std::string FirstArgument(const std::string& entry) {
    size_t open = entry.find('(');
    size_t end = entry.find(", ", open);
    // The last ") = " ends the argument list, so a parenthesis inside a path does no harm. An
    // entry without a result falls back to its last parenthesis.
    size_t close = entry.rfind(") = ");
    if (close == std::string::npos) {
        close = entry.rfind(')');
    }
    // With a single argument there is no comma before the closing parenthesis, and one found later
    // belongs to the result. In both cases the argument ends at the parenthesis:
    // "DeleteFileA(C:\A.TXT) = 1" gives "C:\A.TXT".
    if (end == std::string::npos || end > close) {
        end = close;
    }
    return entry.substr(open + 1, end - open - 1);
}

std::vector<std::string> FirstArguments(const std::string& name) {
    std::vector<std::string> arguments;
    for (const std::string& entry : sim::JournalOf(name)) {
        arguments.push_back(FirstArgument(entry));
    }
    return arguments;
}

static LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeTestWindow() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = TestWindowProc;
    windowClass.hInstance = sim::ExecutableModule();
    windowClass.lpszClassName = "WKTestOwner";
    RegisterClassA(&windowClass);  // already registered since Reset: fine
    // The style is 0, without WS_VISIBLE, so the window stays hidden while it still gives the
    // caller a valid owner handle.
    return CreateWindowExA(0, "WKTestOwner", "Test owner", 0, 0, 0, 10, 10, NULL, NULL,
                           sim::ExecutableModule(), NULL);
}

void MachineTest::Snapshot() {
    registry_ = sim::RegDump();
    tree_ = sim::TreeDump();
}

// Compares full dumps, so one changed value or file is enough to give FALSE. Call Snapshot()
// first; until then the stored dumps are empty strings.
bool MachineTest::Unchanged() const {
    return sim::RegDump() == registry_ && sim::TreeDump() == tree_;
}

std::string CaseName(const std::string& label) {
    std::string name;
    bool wordStart = true;
    for (char c : label) {
        // The ranges are spelled out so that the result does not depend on the locale; googletest
        // accepts only ASCII letters, digits and underscores here. An apostrophe also starts a
        // word: "the user's 9x desktop" gives "TheUserS9xDesktop". Labels that differ only in
        // punctuation give the same name, which googletest refuses within one suite.
        bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) {
            wordStart = true;
            continue;
        }
        name += (wordStart && c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        wordStart = false;
    }
    return name;
}

std::string CommandLineCaseName(const char* commandLine) {
    std::string name;
    for (const char* c = commandLine; *c != '\0'; ++c) {
        bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
        // Digits count as "anything else": "/Q 1" gives "SlashQ__", and "/1" and "/2" both give
        // "Slash_", so rows of one table must differ in more than their digits. The pointer must
        // not be NULL.
        name += plain ? std::string(1, *c) : *c == '/' ? "Slash" : *c == '-' ? "Dash" : "_";
    }
    return name.empty() ? std::string("Empty") : name;
}
