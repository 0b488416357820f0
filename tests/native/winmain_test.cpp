// WinMain and the start-up code: the running-instance check, the switches,
// the mutex rule, and the program's own path. Every run here ends with 0:
// cleanup mode returns 0, and an interactive run returns the quit code, which
// the destroyed main window posts as 0.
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
        sim::MakeFile("C:\\WKINFO.TXT", "info");
        sim::MakeLibrary(kLanguageModule, ExecutableStringTable());
        sim::DialogScript cancel;
        cancel.command = IDCANCEL;
        sim::ScriptDialog(cancel);
        Snapshot();
        sim::ClearJournal();
    }
    bool CleanupRan() const {
        return !sim::Exists("C:\\WKINFO.TXT") && !sim::Exists("C:\\WK\\WKHOOK.DLL") &&
               !sim::RegHasValue(HKEY_LOCAL_MACHINE, kSettingsKey, "InstallFolder");
    }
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
                             return CommandLineCaseName(info.param.arguments);
                         });

// A window titled "WKUninstall" means an interactive run is in progress: the
// second start ends at once, before any switch is read (so before the mutex),
// with or without the cleanup switch.
class RunningInstanceTest : public WinMainTest,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(RunningInstanceTest, EndsEveryStartAtOnce) {
    sim::AddForeignWindow("WKUninstall");
    EXPECT_EQ(0, RunWinMain(GetParam()));
    ASSERT_EQ(1u, sim::Journal().size()) << sim::Journal().back();
    EXPECT_EQ(0u, sim::Journal()[0].find("FindWindowA(NULL, WKUninstall)"));
    EXPECT_FALSE(AppState.Silent);
    EXPECT_FALSE(sim::LastDialog().opened);
    EXPECT_TRUE(Unchanged());
}

INSTANTIATE_TEST_SUITE_P(CommandLines, RunningInstanceTest,
                         ::testing::Values("/C", "/S /C", "", "/S", "-Copy"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return "Line" + std::to_string(info.index);
                         });

TEST_F(WinMainTest, WindowOfAnotherTitleDoesNotStopCleanup) {
    sim::AddForeignWindow("WKUninstall Setup");
    sim::AddForeignWindow("wkuninstall x");
    EXPECT_EQ(0, RunWinMain("/C"));
    EXPECT_TRUE(CleanupRan());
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
    // The guard is seeded before anything else runs, protected code included.
    EXPECT_EQ("WkSeedStackGuard()", sim::Journal().front());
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
