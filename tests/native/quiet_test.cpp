// Quiet mode end to end: WinMain with "/Q" against the simulated machine,
// from the instance checks and the access check through the nine steps to
// the cleanup that runs at once or waits for the restart, and the exit code
// of every way the run can end. Quiet mode never shows anything and never
// restarts.
#include <string>
#include <vector>

#include "actions/external.h"
#include "app/winmain.h"
#include "tests/native/test_support.h"

namespace {

const char kInstall[] = "C:\\Program Files\\Kestrova\\Waypoint Keeper";
const char kData[] = "C:\\Program Files\\Kestrova\\Waypoint Keeper\\Data";
const char kEntry[] = "software\\microsoft\\windows\\currentversion\\uninstall\\Waypoint Keeper";
const char kUninstall[] = "software\\microsoft\\windows\\currentversion\\uninstall";
const char kVendorSubkey[] = "Software\\Kestrova\\WaypointKeeper";
const char kCleanupCommand[] = "\"C:\\WINDOWS\\WKUNINSTALL.EXE\" /C";

std::string InInstall(const std::string& name) {
    return std::string(kInstall) + "\\" + name;
}
std::string InData(const std::string& name) {
    return std::string(kData) + "\\" + name;
}

class QuietTest : public MachineTest {
   protected:
    void SetUp() override {
        MachineTest::SetUp();
        sim::SetExecutableStrings(ExecutableStringTable());
        sim::MakeFile("C:\\WINDOWS\\WKUNINSTALL.EXE", "uninstaller");
        sim::MakeFile("C:\\WKINFO.TXT", "information");
        PlantInstalledProduct(kInstall, kData);
        // Any dialog or message box would be answered as a user would; quiet
        // mode must never get that far.
        sim::ScriptMessageBoxAnswers({IDOK, IDOK});
        ResetAppState();
        Snapshot();
        sim::ClearJournal();
    }

    static int Start(const char* commandLine) {
        std::string arguments = commandLine;
        arguments.push_back('\0');
        return WinMain(sim::ExecutableModule(), NULL, &arguments[0], SW_SHOW);
    }

    // Nothing was shown, no restart was asked for, nothing was left open.
    static void ExpectNothingShown() {
        EXPECT_TRUE(sim::JournalOf("MessageBoxA").empty());
        EXPECT_TRUE(sim::JournalOf("DialogBoxParamA").empty());
        EXPECT_TRUE(sim::JournalOf("ShowWindow").empty());
        EXPECT_FALSE(sim::AnyWindowWasVisible());
        EXPECT_TRUE(sim::ExitWindowsRequests().empty());
        EXPECT_TRUE(sim::JournalOf("OpenProcessToken").empty());
        EXPECT_EQ(sim::OpenHandleCount(), 0);
        EXPECT_EQ(sim::OpenHeapBlocks(), 0);
    }

    // The product is gone: program files, data, shortcuts, records, settings
    // and the information file; the bystanders are all there.
    static void ExpectProductGone() {
        for (const char* name : {"WKHOOK.DLL", "WKSCHED.EXE", "WKUI.DLL", "README.TXT"}) {
            EXPECT_FALSE(sim::Exists(InInstall(name))) << name;
        }
        EXPECT_FALSE(sim::Exists(kInstall));
        EXPECT_FALSE(sim::Exists("C:\\WKINFO.TXT"));
        EXPECT_FALSE(sim::RegHasKey(HKEY_LOCAL_MACHINE, kEntry));
        EXPECT_FALSE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunKey, "WaypointKeeper"));
        EXPECT_FALSE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kSettingsKey, "InstallFolder"));
        EXPECT_FALSE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kSettingsKey, "DataFolder"));
        EXPECT_FALSE(sim::RegHasKey(HKEY_LOCAL_MACHINE, kVendorSubkey));
        EXPECT_FALSE(sim::RegHasKey(HKEY_LOCAL_MACHINE, kHookClassKey));
        EXPECT_FALSE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunOnceKey, "WKCleanup"));
        EXPECT_TRUE(BystandersIntact());
    }
};

// ---- Every way a quiet run ends ------------------------------------------------

TEST_F(QuietTest, NothingInUseRemovesTheProductAtOnceAndEndsWithZero) {
    EXPECT_EQ(Start("/Q"), 0);
    ExpectProductGone();
    EXPECT_TRUE(sim::PendingDeletes().empty());
    // The RunOnce value was written before the first deletion, as in an
    // interactive run, and taken back only after the cleanup had run.
    size_t written = FirstEntry("RegSetValueExA", "WKCleanup");
    ASSERT_NE(written, kNoEntry);
    EXPECT_LT(written, FirstEntry("DeleteFileA", kData));
    EXPECT_LT(written, FirstEntry("DeleteFileA", "README.TXT"));
    size_t removed = FirstEntry("RegDeleteValueA", "WKCleanup");
    ASSERT_NE(removed, kNoEntry);
    EXPECT_GT(removed, LastEntry("DeleteFileA", "WKINFO.TXT"));
    ExpectNothingShown();
}

TEST_F(QuietTest, DashFormIsTheSameSwitch) {
    EXPECT_EQ(Start("-Q"), 0);
    ExpectProductGone();
    ExpectNothingShown();
}

// A file that is still in use goes at the next start-up: the RunOnce value
// stays, the settings stay for the cleanup run, and the code asks for the
// restart.
TEST_F(QuietTest, AFileInUseLeavesTheCleanupToTheRestartAndEndsWith3010) {
    sim::SetInUse(InInstall("WKUI.DLL"));
    EXPECT_EQ(Start("/Q"), ERROR_SUCCESS_REBOOT_REQUIRED);
    EXPECT_EQ(sim::PendingDeletes(), std::vector<std::string>{InInstall("WKUI.DLL")});
    EXPECT_EQ(sim::RegGetBytes(HKEY_LOCAL_MACHINE, kRunOnceKey, "WKCleanup"),
              std::string(kCleanupCommand) + '\0');
    EXPECT_EQ(sim::RegGetBytes(HKEY_LOCAL_MACHINE, kSettingsKey, "InstallFolder"),
              std::string(kInstall) + '\0');
    EXPECT_TRUE(sim::Exists("C:\\WKINFO.TXT"));
    EXPECT_FALSE(sim::Exists(InInstall("README.TXT")));
    EXPECT_FALSE(sim::Exists(InData("WKLOG.TXT")));
    EXPECT_FALSE(sim::RegHasKey(HKEY_LOCAL_MACHINE, kEntry));
    EXPECT_EQ(FirstEntry("RegDeleteValueA", "WKCleanup"), kNoEntry);
    EXPECT_TRUE(BystandersIntact());
    ExpectNothingShown();
}

// The restart then finishes the job as after an interactive uninstall.
TEST_F(QuietTest, AfterTheRestartTheCleanupRunFinishesWhatWasInUse) {
    sim::SetInUse(InInstall("WKUI.DLL"));
    ASSERT_EQ(Start("/Q"), ERROR_SUCCESS_REBOOT_REQUIRED);
    // The restart: the pending file goes, then RunOnce starts "/C".
    sim::RemovePath(InInstall("WKUI.DLL"));
    sim::RegRemoveKey(HKEY_LOCAL_MACHINE, std::string(kRunOnceKey));
    sim::RegSetText(HKEY_LOCAL_MACHINE, kRunOnceKey, "OtherSetup", "C:\\SETUP.EXE /finish");
    ResetAppState();
    EXPECT_EQ(Start("/C"), 0);
    ExpectProductGone();
}

// A command line as a test name: "/Q /K" gives "SlashQ_SlashK", "" gives "None".
std::string ArgumentsName(const ::testing::TestParamInfo<const char*>& info) {
    std::string name;
    for (const char* c = info.param; *c != '\0'; ++c) {
        if (*c == '/') {
            name += "Slash";
        } else if (*c == '-') {
            name += "Dash";
        } else if (*c == ' ') {
            name += "_";
        } else {
            name += *c;
        }
    }
    return name.empty() ? "None" : name;
}

class KeepSwitchTest : public QuietTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(KeepSwitchTest, KeepsTheDataFolderByteForByte) {
    const char* arguments = GetParam();
    std::vector<std::string> dataBefore;
    for (const std::string& line : sim::Tree()) {
        if (line.find(kData) == 0) {
            dataBefore.push_back(line);
        }
    }
    ASSERT_FALSE(dataBefore.empty());

    EXPECT_EQ(Start(arguments), 0);

    std::vector<std::string> dataAfter;
    for (const std::string& line : sim::Tree()) {
        if (line.find(kData) == 0) {
            dataAfter.push_back(line);
        }
    }
    EXPECT_EQ(dataAfter, dataBefore);
    EXPECT_EQ(sim::Content(InData("WKLOG.TXT")), "log");
    EXPECT_FALSE(sim::Exists(InInstall("README.TXT")));
    EXPECT_FALSE(sim::Exists(InInstall("WKHOOK.DLL")));
    // The cleanup ran at once: nothing waits for a restart. The kept data
    // lies inside the program folder, so the folder stays; the program's
    // own files are gone, so the product's record goes, as after the
    // restart of an interactive run.
    EXPECT_TRUE(sim::IsFolder(kInstall));
    EXPECT_FALSE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunOnceKey, "WKCleanup"));
    EXPECT_FALSE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kSettingsKey, "InstallFolder"));
    ExpectNothingShown();
}

INSTANTIATE_TEST_SUITE_P(Spellings, KeepSwitchTest,
                         ::testing::Values("/Q /K", "-Q -K", "/K/Q", "-K /Q"), ArgumentsName);

// Without both folder values only the Add/Remove Programs entry goes, as in
// an interactive run, and the product counts as not installed: 0.
class FolderNotRecordedTest : public QuietTest,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(FolderNotRecordedTest, OnlyTakesTheEntryOutAndEndsWithZero) {
    const char* missing = GetParam();
    sim::RegSetText(HKEY_LOCAL_MACHINE, kSettingsKey, missing, "");
    Snapshot();
    sim::ClearJournal();

    EXPECT_EQ(Start("/Q"), 0);

    EXPECT_FALSE(sim::RegHasKey(HKEY_LOCAL_MACHINE, kEntry));
    RecordUninstallEntry();
    EXPECT_TRUE(Unchanged()) << "only the entry has gone";
    EXPECT_TRUE(sim::StartedCommandLines().empty());
    ExpectNothingShown();
}

INSTANTIATE_TEST_SUITE_P(Values, FolderNotRecordedTest,
                         ::testing::Values("InstallFolder", "DataFolder"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) + "Empty";
                         });

// Another run in progress, seen by its window or by the mutex it holds:
// 1618, and nothing changes.
class RunInProgressTest : public QuietTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RunInProgressTest, EndsWith1618AndChangesNothing) {
    const bool byWindow = GetParam();
    if (byWindow) {
        sim::AddForeignWindow("WKUninstall");
    } else {
        sim::AddForeignMutex("WKUninstall");
    }
    EXPECT_EQ(Start("/Q"), ERROR_INSTALL_ALREADY_RUNNING);
    EXPECT_TRUE(Unchanged());
    EXPECT_TRUE(sim::CreatedWindows().empty());
    EXPECT_TRUE(sim::StartedCommandLines().empty());
    ExpectNothingShown();
}

INSTANTIATE_TEST_SUITE_P(SeenBy, RunInProgressTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ItsWindow" : "ItsMutex");
                         });

class OtherStartTest : public QuietTest, public ::testing::WithParamInterface<const char*> {};

// The other starts keep their code when another run is in progress.
TEST_P(OtherStartTest, KeepsItsCodeWhileAnotherRunIsInProgress) {
    sim::AddForeignWindow("WKUninstall");
    EXPECT_EQ(Start(GetParam()), 0);
    EXPECT_TRUE(Unchanged());
}

INSTANTIATE_TEST_SUITE_P(Starts, OtherStartTest,
                         ::testing::Values("", "/S", "/C", "/Q /C", "/C -Q", "/K"), ArgumentsName);

// The run holds the mutex and its hidden main window for its whole life: a
// program that the uninstall starts finds both.
TEST_F(QuietTest, TheMutexAndTheHiddenWindowLastTheWholeRun) {
    bool windowSeen = false;
    bool mutexSeen = false;
    sim::Program scheduler;
    scheduler.onRun = [&](const std::string&) {
        windowSeen = FindWindowA(NULL, "WKUninstall") != NULL;
        HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, "WKUninstall");
        mutexSeen = mutex != NULL;
        if (mutex != NULL) {
            CloseHandle(mutex);
        }
        sim::SetInUse(InInstall("WKHOOK.DLL"), false);
    };
    sim::MakeProgram(InInstall("WKSCHED.EXE"), scheduler);
    sim::ClearJournal();

    EXPECT_EQ(Start("/Q"), 0);

    EXPECT_TRUE(windowSeen);
    EXPECT_TRUE(mutexSeen);
    ASSERT_EQ(sim::CreatedWindows().size(), 1u);
    const sim::WindowRecord window = sim::CreatedWindows()[0];
    EXPECT_EQ(window.title, "WKUninstall");
    EXPECT_FALSE(window.everVisible);
    EXPECT_TRUE(window.destroyed);
    EXPECT_LT(FirstEntry("CreateMutexA"), FirstEntry("CreateWindowExA"));
    EXPECT_GT(FirstEntry("DestroyWindow"), LastEntry("DeleteFileA"));
    // The queued start message is never dispatched: no interactive controller.
    EXPECT_TRUE(sim::JournalOf("DispatchMessageA").empty());
    EXPECT_TRUE(sim::JournalOf("LoadLibraryExA").empty());
    ExpectNothingShown();
}

// Without the main window the mutex alone keeps other starts out, and the
// uninstall still runs.
TEST_F(QuietTest, AWindowThatCannotBeMadeDoesNotStopTheRun) {
    sim::FailCreateWindow(true);
    EXPECT_EQ(Start("/Q"), 0);
    ExpectProductGone();
    ExpectNothingShown();
}

// Quiet implies silent: a registration tool that cannot be started warns
// nobody.
TEST_F(QuietTest, AMissingRegistrationToolShowsNoWarning) {
    sim::RemovePath(kRegistrationTool);
    sim::RegRemoveKey(HKEY_LOCAL_MACHINE, kHookClassKey);
    EXPECT_EQ(Start("/Q"), 0);
    ExpectNothingShown();
}

// ---- The access check --------------------------------------------------------

struct RefusalCase {
    const char* label;
    const char* key;
    REGSAM refused;
};

class AccessRefusalTest : public QuietTest, public ::testing::WithParamInterface<RefusalCase> {};

// Each way HKLM can refuse what the uninstall will need: 5, before anything
// has changed or started.
TEST_P(AccessRefusalTest, RefusedRecordEndsWith5AndChangesNothing) {
    const RefusalCase& c = GetParam();
    sim::RegRefuseAccess(HKEY_LOCAL_MACHINE, c.key, c.refused);
    EXPECT_EQ(Start("/Q"), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(Unchanged());
    EXPECT_TRUE(sim::StartedCommandLines().empty());
    EXPECT_TRUE(sim::CreatedWindows().empty());
    EXPECT_TRUE(sim::JournalOf("RegSetValueExA").empty());
    EXPECT_TRUE(sim::JournalOf("RegDeleteValueA").empty());
    EXPECT_TRUE(sim::JournalOf("DeleteFileA").empty());
    ExpectNothingShown();
}

const RefusalCase kRefusalCases[] = {
    {"EntryValues", kEntry, KEY_SET_VALUE},
    {"EntryDelete", kEntry, DELETE},
    {"UninstallKey", kUninstall, KEY_SET_VALUE},
    {"RunKey", "software\\microsoft\\windows\\currentversion\\run", KEY_SET_VALUE},
    {"RunOnceKey", "software\\microsoft\\windows\\currentversion\\runonce", KEY_SET_VALUE},
    {"SettingsRead", "Software\\Kestrova\\Waypoint Keeper", KEY_QUERY_VALUE},
    {"SettingsWrite", "Software\\Kestrova\\Waypoint Keeper", KEY_SET_VALUE},
    {"VendorKey", "Software\\Kestrova", KEY_SET_VALUE},
    {"VendorSubkeyDelete", kVendorSubkey, DELETE},
    {"EverythingOnTheEntry", kEntry, KEY_ALL_ACCESS},
};

INSTANTIATE_TEST_SUITE_P(Keys, AccessRefusalTest, ::testing::ValuesIn(kRefusalCases),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                             return std::string(info.param.label);
                         });

// A key that does not exist is no refusal: its step has nothing to do.
TEST_F(QuietTest, MissingKeysAreNoRefusal) {
    sim::RegRemoveKey(HKEY_LOCAL_MACHINE, kRunOnceKey);
    sim::RegRemoveKey(HKEY_LOCAL_MACHINE, kVendorSubkey);
    sim::RegRemoveKey(HKEY_LOCAL_MACHINE, "software\\microsoft\\windows\\currentversion\\run");
    EXPECT_EQ(Start("/Q"), 0);
    EXPECT_FALSE(sim::Exists(InInstall("README.TXT")));
    EXPECT_FALSE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunOnceKey, "WKCleanup"));
    ExpectNothingShown();
}

// Reading what is needed for other keys is not asked for: a refusal that
// the uninstall never runs into does not stop it.
TEST_F(QuietTest, ARefusalOfAnUnrelatedKeyDoesNotStopTheRun) {
    sim::RegRefuseAccess(HKEY_LOCAL_MACHINE, "software\\microsoft\\windows\\currentversion",
                         KEY_SET_VALUE);
    EXPECT_EQ(Start("/Q"), 0);
    ExpectProductGone();
}

// ---- The time limit of each wait ------------------------------------------------

// A scheduler that never ends is waited for kQuietWaitLimit, then left
// running; the uninstall goes on and what it holds waits for the restart.
TEST_F(QuietTest, AProgramThatNeverEndsIsWaitedForUpToTheLimit) {
    const int limitSteps = static_cast<int>(kQuietWaitLimit / kWaitStep);
    ASSERT_GE(kQuietWaitLimit, 60u * 1000u) << "the limit is minutes, not seconds";
    // It ignores "/KILL": the hook library stays in use, and so does its own
    // file while it runs.
    sim::Program scheduler;
    scheduler.onRun = [](const std::string&) { sim::SetInUse(InInstall("WKSCHED.EXE")); };
    scheduler.waitTimeouts = limitSteps * 2;
    sim::MakeProgram(InInstall("WKSCHED.EXE"), scheduler);
    sim::ClearJournal();

    EXPECT_EQ(Start("/Q"), ERROR_SUCCESS_REBOOT_REQUIRED);

    size_t started = FirstEntry("CreateProcessA", "WKSCHED.EXE");
    ASSERT_NE(started, kNoEntry);
    int waits = 0;
    for (size_t i = started; i < sim::Journal().size(); ++i) {
        waits += sim::Journal()[i].find("WaitForSingleObject(") == 0;
    }
    EXPECT_EQ(waits, limitSteps);
    EXPECT_EQ(sim::PendingDeletes(),
              (std::vector<std::string>{InInstall("WKHOOK.DLL"), InInstall("WKSCHED.EXE")}));
    EXPECT_FALSE(sim::Exists(InInstall("README.TXT")));
    EXPECT_FALSE(sim::Exists(InData("WKLOG.TXT")));
    EXPECT_TRUE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunOnceKey, "WKCleanup"));
    ExpectNothingShown();
}

// A program that ends just inside the limit is waited for to its end.
TEST_F(QuietTest, AProgramThatEndsInsideTheLimitIsWaitedForToItsEnd) {
    const int limitSteps = static_cast<int>(kQuietWaitLimit / kWaitStep);
    sim::Program scheduler;
    scheduler.onRun = [](const std::string&) { sim::SetInUse(InInstall("WKHOOK.DLL"), false); };
    scheduler.waitTimeouts = limitSteps - 1;
    sim::MakeProgram(InInstall("WKSCHED.EXE"), scheduler);
    EXPECT_EQ(Start("/Q"), 0);
    ExpectProductGone();
}

// Interactive mode keeps waiting without limit.
TEST_F(QuietTest, InteractiveWaitsHaveNoLimit) {
    const int limitSteps = static_cast<int>(kQuietWaitLimit / kWaitStep);
    sim::MakeProgram("C:\\TOOLS\\SLOW.EXE", sim::Program{nullptr, limitSteps + 5, false});
    ASSERT_FALSE(AppState.Quiet);
    EXPECT_TRUE(RunAndWait("C:\\TOOLS\\SLOW.EXE", "/x"));
    EXPECT_EQ(static_cast<int>(sim::JournalOf("WaitForSingleObject").size()), limitSteps + 6);
    EXPECT_EQ(sim::OpenHandleCount(), 0);
}

// ---- The switches --------------------------------------------------------------

struct QuietSwitchCase {
    const char* arguments;
    enum Mode { Interactive, Cleanup, Quiet, QuietKeep } mode;
};

class QuietSwitchTest : public QuietTest, public ::testing::WithParamInterface<QuietSwitchCase> {};

// "/Q" and "-Q" are found as the other switches are; the cleanup switch wins
// over them; "/K" alone changes nothing; the lower-case forms are no switch.
TEST_P(QuietSwitchTest, ChoosesTheMode) {
    const QuietSwitchCase& c = GetParam();
    sim::DialogScript cancel;
    cancel.command = IDCANCEL;
    sim::ScriptDialog(cancel);
    sim::MakeFile("C:\\WKINFO.TXT", "information");
    Snapshot();

    int code = Start(c.arguments);

    EXPECT_EQ(code, 0);
    switch (c.mode) {
        case QuietSwitchCase::Interactive:
            EXPECT_TRUE(sim::LastDialog().opened);
            EXPECT_TRUE(Unchanged());
            break;
        case QuietSwitchCase::Cleanup:
            // Cleanup mode: it reads the program folder, starts nothing,
            // makes no window, and leaves a product that is still installed
            // as it is, its hook library and its record included.
            EXPECT_NE(FirstEntry("RegQueryValueExA", "InstallFolder"), kNoEntry);
            EXPECT_TRUE(Unchanged());
            EXPECT_FALSE(sim::LastDialog().opened);
            EXPECT_TRUE(sim::CreatedWindows().empty());
            EXPECT_TRUE(sim::StartedCommandLines().empty());
            EXPECT_TRUE(sim::Exists(InInstall("README.TXT")));
            break;
        case QuietSwitchCase::Quiet:
        case QuietSwitchCase::QuietKeep:
            EXPECT_FALSE(sim::LastDialog().opened);
            EXPECT_FALSE(sim::Exists(InInstall("README.TXT")));
            EXPECT_EQ(sim::Exists(InData("WKLOG.TXT")), c.mode == QuietSwitchCase::QuietKeep);
            ExpectNothingShown();
            break;
    }
}

const QuietSwitchCase kQuietSwitchCases[] = {
    {"/Q", QuietSwitchCase::Quiet},          {"-Q", QuietSwitchCase::Quiet},
    {"/Quiet", QuietSwitchCase::Quiet},      {"x-Qy", QuietSwitchCase::Quiet},
    {"/S /Q", QuietSwitchCase::Quiet},       {"/Q /k", QuietSwitchCase::Quiet},
    {"/Q -K", QuietSwitchCase::QuietKeep},   {"/K/Q", QuietSwitchCase::QuietKeep},
    {"/Q /C", QuietSwitchCase::Cleanup},     {"-C -Q", QuietSwitchCase::Cleanup},
    {"/Q/K/C", QuietSwitchCase::Cleanup},    {"/q", QuietSwitchCase::Interactive},
    {"-q -k", QuietSwitchCase::Interactive}, {"/K", QuietSwitchCase::Interactive},
    {"-K /S", QuietSwitchCase::Interactive}, {"Q K", QuietSwitchCase::Interactive},
};

INSTANTIATE_TEST_SUITE_P(CommandLines, QuietSwitchTest, ::testing::ValuesIn(kQuietSwitchCases),
                         [](const ::testing::TestParamInfo<QuietSwitchCase>& info) {
                             return CommandLineCaseName(info.param.arguments);
                         });

}  // namespace
