// WinMain: the running-instance check, the switches, the mutex rule, and the
// interactive start on a machine where the product's folders are not both
// recorded. Exit code 0 on every path.
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/winmain.h"
#include "tests/native/test_support.h"

namespace {

// A language module that an interactive run loads, and must free again.
const char kLanguageModule[] = "C:\\WINDOWS\\SYSTEM32\\ENUWK32.dll";

int RunWinMain(const std::string& commandLine) {
    std::string arguments = commandLine;
    arguments.push_back('\0');
    return WinMain(sim::ExecutableModule(), NULL, &arguments[0], 0);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A machine with the product recorded in C:\WK, its hook library and the
// information file, and a user who cancels the confirmation dialog: an
// interactive run changes nothing, a cleanup run changes what it removes.
class WinMainTest : public MachineTest {
   protected:
    void SetUp() override {
        MachineTest::SetUp();
        sim::SetExecutableStrings(ExecutableStringTable());
        RecordProduct("C:\\WK", "C:\\WK Data");
        RecordShellFolders();
        sim::MakeFile("C:\\WK\\WKHOOK.DLL", "hook");
        sim::MakeFile("C:\\WK\\README.TXT", "read me");
        sim::MakeFile("C:\\WKINFO.TXT", "info");
        sim::MakeLibrary(kLanguageModule, ExecutableStringTable());
        sim::DialogScript cancel;
        cancel.command = IDCANCEL;
        sim::ScriptDialog(cancel);
        registryBefore = sim::RegDump();
        treeBefore = sim::TreeDump();
        sim::ClearJournal();
    }
    bool Unchanged() const {
        return registryBefore == sim::RegDump() && treeBefore == sim::TreeDump();
    }
    bool CleanupRan() const {
        return !sim::Exists("C:\\WKINFO.TXT") && !sim::Exists("C:\\WK\\WKHOOK.DLL") &&
               !sim::RegHasValue(HKEY_LOCAL_MACHINE, kSettingsKey, "InstallFolder");
    }
    std::string registryBefore;
    std::string treeBefore;
};

struct SwitchCase {
    const char* arguments;
    bool cleanup;
    bool silent;
};

class SwitchTest : public WinMainTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchTest, ChoosesTheModeAndSetsSilent) {
    const SwitchCase& c = GetParam();
    AppState.Silent = TRUE;  // cleared at the start of every run that goes ahead
    EXPECT_EQ(0, RunWinMain(c.arguments));
    ASSERT_FALSE(sim::Journal().empty());
    EXPECT_EQ(0u, sim::Journal()[0].find("FindWindowA(NULL, WKUninstall)")) << sim::Journal()[0];
    EXPECT_EQ(c.silent, AppState.Silent != FALSE);
    if (c.cleanup) {
        EXPECT_TRUE(CleanupRan());
        EXPECT_FALSE(sim::LastDialog().opened);
        EXPECT_TRUE(sim::JournalOf("CreateWindowExA").empty());
        EXPECT_TRUE(sim::JournalOf("CreateMutexA").empty());
        EXPECT_TRUE(sim::JournalOf("LoadLibraryExA").empty());
    } else {
        EXPECT_TRUE(sim::LastDialog().opened);  // interactive: the dialog was shown, cancelled
        EXPECT_TRUE(Unchanged());
        EXPECT_TRUE(sim::JournalOf("OpenMutexA").empty());
    }
    EXPECT_FALSE(sim::AnyWindowWasVisible());
    EXPECT_TRUE(sim::LoadedModules().empty());  // the language module was freed
    EXPECT_EQ(0, sim::OpenHandleCount());
}

const SwitchCase kSwitchCases[] = {
    {"/S /C", true, true}, {"-S -C", true, true},  {"/C", true, false},
    {"-C", true, false},   {"-Copy", true, false}, {"x-Sy/Cz", true, true},
    {"/C/S", true, true},  {"/c", false, false},   {"-c", false, false},
    {"/s", false, false},  {"-s", false, false},   {"/Silent", false, true},
    {"-S", false, true},   {"", false, false},     {"/s /c -x", false, false},
    {"C S", false, false},
};

INSTANTIATE_TEST_SUITE_P(CommandLines, SwitchTest, ::testing::ValuesIn(kSwitchCases),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) {
                             std::string name;
                             for (const char* c = info.param.arguments; *c != '\0'; ++c) {
                                 bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
                                 name += plain       ? std::string(1, *c)
                                         : *c == '/' ? "Slash"
                                         : *c == '-' ? "Dash"
                                                     : "_";
                             }
                             return name.empty() ? std::string("Empty") : name;
                         });

// A window titled "WKUninstall" means an interactive run is in progress: the
// second start ends at once, before any switch is read, with or without the
// cleanup switch.
TEST_F(WinMainTest, RunningInstanceEndsEveryStartAtOnce) {
    for (const char* arguments : {"/C", "/S /C", "", "/S", "-Copy"}) {
        SCOPED_TRACE(arguments);
        sim::ClearJournal();
        sim::AddForeignWindow("WKUninstall");
        EXPECT_EQ(0, RunWinMain(arguments));
        ASSERT_EQ(1u, sim::Journal().size()) << sim::Journal().back();
        EXPECT_EQ(0u, sim::Journal()[0].find("FindWindowA(NULL, WKUninstall)"));
        EXPECT_FALSE(AppState.Silent);
        EXPECT_FALSE(sim::LastDialog().opened);
        EXPECT_TRUE(Unchanged());
    }
}

TEST_F(WinMainTest, WindowOfAnotherTitleDoesNotStopCleanup) {
    sim::AddForeignWindow("WKUninstall Setup");
    sim::AddForeignWindow("wkuninstall x");
    EXPECT_EQ(0, RunWinMain("/C"));
    EXPECT_TRUE(CleanupRan());
}

// An interactive run holds the mutex "WKUninstall" for its whole life: a
// cleanup start then changes nothing, and so does a second interactive start.
TEST_F(WinMainTest, HeldMutexStopsCleanupAndInteractiveStarts) {
    sim::AddForeignMutex("WKUninstall");
    for (const char* arguments : {"/C", "/S -C", "", "/S"}) {
        SCOPED_TRACE(arguments);
        sim::ClearJournal();
        EXPECT_EQ(0, RunWinMain(arguments));
        EXPECT_TRUE(Unchanged());
        EXPECT_FALSE(sim::LastDialog().opened);
        EXPECT_TRUE(sim::JournalOf("CreateWindowExA").empty());
        EXPECT_TRUE(sim::JournalOf("DeleteFileA").empty());
        EXPECT_EQ(0, sim::OpenHandleCount());
    }
}

TEST_F(WinMainTest, CleanupChecksTheMutexBeforeReadingTheRegistry) {
    EXPECT_EQ(0, RunWinMain("/C"));
    EXPECT_TRUE(CleanupRan());
    std::vector<std::string> opens = sim::JournalOf("OpenMutexA");
    ASSERT_EQ(1u, opens.size());
    EXPECT_NE(std::string::npos, opens[0].find("WKUninstall")) << opens[0];
    const std::vector<std::string>& journal = sim::Journal();
    size_t mutex = 0;
    size_t registry = 0;
    for (size_t i = 0; i < journal.size(); ++i) {
        if (mutex == 0 && journal[i].compare(0, 11, "OpenMutexA(") == 0) {
            mutex = i;
        }
        if (registry == 0 && journal[i].compare(0, 14, "RegOpenKeyExA(") == 0) {
            registry = i;
        }
    }
    EXPECT_LT(mutex, registry);
}

// The interactive run releases its mutex when it ends, so the next start is
// not taken for a second instance.
TEST_F(WinMainTest, InteractiveRunReleasesItsMutex) {
    EXPECT_EQ(0, RunWinMain(""));
    EXPECT_EQ(0, sim::OpenHandleCount());
    EXPECT_EQ(0, RunWinMain("/C"));
    EXPECT_TRUE(CleanupRan());
}

// When the product's folders are not both recorded, an interactive start
// takes the Add/Remove Programs entry away and touches nothing else.
TEST_F(WinMainTest, InteractiveStartWithoutFoldersOnlyRemovesTheEntry) {
    const struct {
        const char* label;
        bool install;
        bool data;
    } cases[] = {
        {"both folders missing", false, false},
        {"data folder missing", true, false},
        {"program folder missing", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        sim::Reset();
        sim::SetExecutableStrings(ExecutableStringTable());
        RecordProduct("C:\\WK", "C:\\WK Data");
        if (!c.install) {
            sim::RegSetText(HKEY_LOCAL_MACHINE, kSettingsKey, "InstallFolder", "");
        }
        if (!c.data) {
            sim::RegSetBytes(HKEY_LOCAL_MACHINE, kSettingsKey, "DataFolder", "", REG_SZ);
        }
        RecordShellFolders();
        sim::MakeFile("C:\\WK\\WKHOOK.DLL");
        sim::MakeFile("C:\\WKINFO.TXT");
        sim::MakeLibrary(kLanguageModule, ExecutableStringTable());
        std::vector<std::string> expected;
        for (const std::string& line : Lines(sim::RegDump())) {
            if (line.find("uninstall\\Waypoint Keeper") == std::string::npos) {
                expected.push_back(line);
            }
        }
        const std::string tree = sim::TreeDump();
        EXPECT_EQ(0, RunWinMain(""));
        EXPECT_FALSE(sim::RegHasKey(HKEY_LOCAL_MACHINE, kEntryKey));
        EXPECT_EQ(expected, Lines(sim::RegDump()));
        EXPECT_EQ(tree, sim::TreeDump());
        EXPECT_FALSE(sim::LastDialog().opened);
        EXPECT_TRUE(sim::MessageBoxes().empty());
        EXPECT_FALSE(sim::AnyWindowWasVisible());
        EXPECT_TRUE(sim::StartedCommandLines().empty());
        EXPECT_TRUE(sim::LoadedModules().empty());
        EXPECT_EQ(0, sim::OpenHandleCount());
    }
}

// A main window that cannot be registered or created ends the run before
// anything is shown or changed.
TEST_F(WinMainTest, FailedWindowEndsTheRunWithNothingChanged) {
    for (bool failClass : {true, false}) {
        SCOPED_TRACE(failClass ? "class" : "window");
        sim::FailRegisterClass(failClass);
        sim::FailCreateWindow(!failClass);
        EXPECT_EQ(0, RunWinMain(""));
        EXPECT_TRUE(Unchanged());
        EXPECT_FALSE(sim::LastDialog().opened);
        EXPECT_EQ(0, sim::OpenHandleCount());
        EXPECT_TRUE(sim::LoadedModules().empty());
    }
}

// ---- The start-up code: the program's own path is never searched for switches

struct StartupCase {
    const char* label;
    std::string ownPath;  // what GetModuleFileNameA gives; "" makes it fail
    std::string commandLine;
    bool cleanup;
};

class StartupTest : public WinMainTest, public ::testing::WithParamInterface<StartupCase> {};

// WkStartup hands WinMain the text behind its own path and ends the process
// with WinMain's code. An own path that GetModuleFileNameA cannot give whole
// (failed, or cut at MAX_PATH without its zero) is not used: the command
// line's path then ends at its first blank.
TEST_P(StartupTest, SkipsItsOwnPathAndExitsWithWinMainsCode) {
    const StartupCase& c = GetParam();
    sim::SetExecutablePath(c.ownPath);
    sim::SetCommandLine(c.commandLine);
    sim::ClearJournal();
    UINT exitCode = 0xFFFFFFFF;
    try {
        WkStartup();
        ADD_FAILURE() << "WkStartup returned instead of ending the process";
    } catch (const sim::ProcessExit& exit) {
        exitCode = exit.code;
    }
    EXPECT_EQ(0u, exitCode);
    ASSERT_FALSE(sim::Journal().empty());
    EXPECT_EQ("ExitProcess(0)", sim::Journal().back());
    EXPECT_EQ(c.cleanup, CleanupRan());
    EXPECT_EQ(!c.cleanup, sim::LastDialog().opened);
    if (!c.cleanup) {
        EXPECT_EQ(sim::ExecutableModule(), AppState.Instance);  // GetModuleHandleA(NULL)
        EXPECT_TRUE(Unchanged());
    }
    EXPECT_EQ(0, sim::OpenHandleCount());
}

// A folder whose name holds "-C", and an own path longer than MAX_PATH.
const std::string kDashFolder = "C:\\Program Files\\X -Cut";
const std::string kDashProgram = kDashFolder + "\\WKUNINSTALL.EXE";
const std::string kLongProgram = kDashFolder + "\\" + std::string(240, 'd') + "\\WKUNINSTALL.EXE";

INSTANTIATE_TEST_SUITE_P(
    OwnPaths, StartupTest,
    ::testing::Values(
        StartupCase{"quoted own path", kDashProgram, "\"" + kDashProgram + "\"", false},
        StartupCase{"quoted own path then C", kDashProgram, "\"" + kDashProgram + "\" /C", true},
        StartupCase{"unquoted own path with blanks", kDashProgram, kDashProgram, false},
        StartupCase{"unquoted own path in other case", kDashProgram,
                    "c:\\program files\\x -cut\\wkuninstall.exe  /S", false},
        StartupCase{"unquoted own path then C", kDashProgram, kDashProgram + " /C", true},
        StartupCase{"own path unknown", "", kDashProgram, true},
        StartupCase{"own path cut at MAX PATH", kLongProgram, kLongProgram, true}),
    [](const ::testing::TestParamInfo<StartupCase>& info) { return CaseName(info.param.label); });

}  // namespace
