// Interactive mode end to end: WinMain with no cleanup switch against the
// simulated machine, from the instance check and the run mutex through the
// hidden window, the dialog, the uninstall and the restart question, to the
// end of the message loop.
#include <functional>
#include <string>
#include <vector>

#include "app/winmain.h"
#include "tests/native/test_support.h"

namespace {

// Each test scripts the dialog and the message box answers, starts WinMain, and then reads the
// simulated machine's journal, windows, registry and files to judge the run. Scripts have to be
// set before the start, because WinMain returns only when its message loop has ended. Whatever
// must happen in the middle of a run goes into the dialog script's action, which is called while
// the dialog is open. The simulated machine and AppState are shared by the whole process, so the
// fixture sets both up anew for each test. Snapshot and Unchanged bracket the stretch in which
// nothing on the machine may change.
const char kInstall[] = "C:\\Program Files\\Kestrova\\Waypoint Keeper";
const char kData[] = "C:\\Program Files\\Kestrova\\Waypoint Keeper\\Data";
const char kGermanModule[] = "C:\\WINDOWS\\SYSTEM32\\DEUWK32.dll";

// The German module's texts; `withQuestion` adds the restart question.
std::map<UINT, std::string> GermanTexts(bool withQuestion) {
    // Text 1029 is left out at first, so that a caller can have a module that is complete for the
    // dialog but lacks the restart question. The %s in 1033 stands where the name of the program
    // that failed to start goes.
    std::map<UINT, std::string> texts = {
        {1024, "Waypoint Keeper deinstallieren"},
        {1025, "Waypoint Keeper Programme werden entfernt aus:"},
        {1026, "Waypoint Keeper Datenordner:"},
        {1027, "Waypoint Keeper Daten entfernen"},
        {1028, "Die Deinstallation entfernt alle Komponenten von Waypoint Keeper."},
        {1033, "%s kann nicht gestartet werden"},
    };
    if (withQuestion) {
        texts[1029] = "Jetzt neu starten?";
    }
    return texts;
}

// Puts an installed product on the machine, with both folders recorded, so that a run with no
// further preparation reaches the dialog. Tests that need a damaged installation take parts away
// afterwards.
class InteractiveTest : public MachineTest {
   protected:
    void SetUp() override {
        MachineTest::SetUp();
        sim::SetExecutableStrings(ExecutableStringTable());
        sim::MakeFile("C:\\WINDOWS\\WKUNINSTALL.EXE", "uninstaller");
        sim::RegSetText(HKEY_LOCAL_MACHINE, "software\\microsoft\\windows\\currentversion",
                        "ProgramFilesDir", "C:\\Program Files");
        PlantInstalledProduct(kInstall, kData);
        ResetAppState();  // WinMain sets what it needs
        // Clearing comes last: tests count journal entries and compare their positions, so calls
        // made while planting must not be among them.
        sim::ClearJournal();
    }

    // Runs the whole program in this process and gives back its exit code. SW_SHOW is passed
    // although the main window is expected to stay hidden, so a run that obeyed the show argument
    // would be noticed by the visibility checks.
    static int Start(const char* commandLine = "") {
        return WinMain(sim::ExecutableModule(), NULL, const_cast<LPSTR>(commandLine), SW_SHOW);
    }

    // The first window created is taken as the main one. The records outlast the windows, so this
    // also works after the run, when the window is already destroyed; it gives NULL when no window
    // was created.
    static HWND MainWindow() {
        std::vector<sim::WindowRecord> windows = sim::CreatedWindows();
        return windows.empty() ? NULL : windows[0].handle;
    }

    // Both settings belong together: the user's language abbreviation, DEU, is also the beginning
    // of the module's file name. Call this before Start, since the language is looked up during
    // the run.
    static void UseGermanModule(bool withQuestion) {
        sim::SetLanguageAbbreviation("DEU");
        sim::MakeLibrary(kGermanModule, GermanTexts(withQuestion));
    }
};

// "CreateMutexA(NULL, 0, WKUninstall) = h9" gives "h9".
std::string ResultAt(size_t index) {
    // The search runs from the end, so an equals sign among the arguments does no harm, and the 3
    // skips " = " itself. The index must belong to an existing entry whose result was journaled;
    // callers first compare it with kNoEntry.
    const std::string& entry = sim::Journal()[index];
    return entry.substr(entry.rfind(" = ") + 3);
}

// ---- The controller's paths ----------------------------------------------------

struct PathCase {
    const char* name;
    sim::DialogScript dialog;
    // Cases that should never reach the question still carry IDOK here, so that a question asked
    // by mistake would be accepted and show up as a restart.
    std::vector<int> answers;  // at the restart question
    bool uninstalled;
    bool restarted;
};

// With the defaults the dialog opens, its check box is left as it is, and it ends with the given
// command. With fail set, the command is there only to show that it has no effect.
sim::DialogScript Dialog(int command, bool clear = false, bool fail = false) {
    sim::DialogScript script;
    script.command = command;
    script.clearCheckBox = clear;
    script.failToOpen = fail;
    return script;
}

class AnswerPathTest : public InteractiveTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(AnswerPathTest, EachAnswerLeadsItsOwnWayAndTheRunEndsWithZero) {
    const PathCase& c = GetParam();
    sim::ScriptDialog(c.dialog);
    sim::ScriptMessageBoxAnswers(c.answers);
    // Taken after the scripts are set and directly before the start, so that Unchanged below
    // measures the run alone.
    Snapshot();

    EXPECT_EQ(Start(""), 0);

    HWND window = MainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(sim::CreatedWindows()[0].destroyed);
    EXPECT_FALSE(sim::AnyWindowWasVisible());
    EXPECT_EQ(sim::JournalOf("DialogBoxParamA").size(), 1u);
    EXPECT_EQ(sim::LastDialog().owner, window);
    if (!c.uninstalled) {
        EXPECT_TRUE(Unchanged()) << "nothing on the machine has changed";
        EXPECT_TRUE(sim::StartedCommandLines().empty());
        EXPECT_TRUE(sim::MessageBoxes().empty());
    } else {
        // UninstallProduct ran once, then the question was asked.
        EXPECT_EQ(sim::StartedCommandLines().size(), 2u);
        // Exactly one registry value is written in the whole run; the next check looks for the
        // cleanup command that has to survive until the restart.
        EXPECT_EQ(sim::JournalOf("RegSetValueExA").size(), 1u);
        EXPECT_TRUE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunOnceKey, "WKCleanup"));
        EXPECT_FALSE(sim::Exists(std::string(kInstall) + "\\README.TXT"));
        // A cleared box means that the data stays. In "box cleared, OK, then OK" clearCheckBox is
        // true, so WKLOG.TXT must still exist; in "OK, then OK at the question" it is false and
        // the file must be gone.
        EXPECT_EQ(sim::Exists(std::string(kData) + "\\WKLOG.TXT"), c.dialog.clearCheckBox);
        ASSERT_EQ(sim::MessageBoxes().size(), 1u);
        const sim::MessageBoxRecord& box = sim::MessageBoxes()[0];
        EXPECT_EQ(box.owner, window);
        EXPECT_EQ(box.text, ExecutableStringTable().at(1029));
        EXPECT_EQ(box.caption, ExecutableText(1024));
        // 0x21 is MB_OKCANCEL (0x1) together with MB_ICONQUESTION (0x20).
        EXPECT_EQ(box.type, 0x21u);
        // The question has to come after the last program start and the last folder listing, so
        // that a restart cannot cut the work short, and before the window that owns the box is
        // destroyed.
        size_t question = FirstEntry("MessageBoxA");
        EXPECT_GT(question, LastEntry("CreateProcessA"));
        EXPECT_GT(question, LastEntry("FindFirstFileA"));
        EXPECT_LT(question, FirstEntry("DestroyWindow"));
    }
    if (c.restarted) {
        EXPECT_EQ(sim::ExitWindowsRequests(), std::vector<UINT>{EWX_REBOOT});
        EXPECT_GT(FirstEntry("ExitWindowsEx"), FirstEntry("MessageBoxA"));
        EXPECT_LT(FirstEntry("ExitWindowsEx"), FirstEntry("DestroyWindow"));
    } else {
        EXPECT_TRUE(sim::ExitWindowsRequests().empty());
        // Windows NT and its successors want a shutdown privilege, enabled through the process
        // token, before a restart. Without a restart the token must not even be opened.
        EXPECT_TRUE(sim::JournalOf("OpenProcessToken").empty());
    }
    EXPECT_TRUE(BystandersIntact());
    EXPECT_EQ(sim::OpenHandleCount(), 0);
    EXPECT_EQ(sim::OpenHeapBlocks(), 0);
}

// Clearing the box and then cancelling shows that the box alone has no effect. The IDNO case shows
// that only IDOK leads to a restart: a test for "not Cancel" in the program would pass the other
// cases and fail this one.
INSTANTIATE_TEST_SUITE_P(
    Answers, AnswerPathTest,
    ::testing::Values(
        PathCase{"the dialog fails to open", Dialog(IDOK, false, true), {IDOK}, false, false},
        PathCase{"Cancel", Dialog(IDCANCEL), {IDOK}, false, false},
        PathCase{"box cleared, then Cancel", Dialog(IDCANCEL, true), {IDOK}, false, false},
        PathCase{"OK, then Cancel at the question", Dialog(IDOK), {IDCANCEL}, true, false},
        PathCase{"OK, then OK at the question", Dialog(IDOK), {IDOK}, true, true},
        PathCase{"OK, then an answer that is not OK", Dialog(IDOK), {7 /* IDNO */}, true, false},
        PathCase{"box cleared, OK, then OK", Dialog(IDOK, true), {IDOK}, true, true}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return CaseName(info.param.name); });

// The start message is posted from WM_CREATE and taken by the message loop.
TEST_F(InteractiveTest, TheStartMessageIsPostedWhileTheWindowIsCreated) {
    sim::ScriptDialog(Dialog(IDCANCEL));

    Start("");

    size_t create = FirstEntry("CreateWindowExA");
    ASSERT_NE(create, kNoEntry);
    std::string window = ResultAt(create);
    size_t post = FirstEntry("PostMessageA", window + ", 0x6ff, 0, 0");
    // The two entries must be neighbours: the message is posted from within window creation, with
    // no other journaled call between them. The checks that follow trace the same message through
    // the loop to the dialog, which shows that the dialog is opened by the message and not
    // directly by WinMain.
    EXPECT_EQ(post, create + 1);
    size_t firstTake = FirstEntry("GetMessageA");
    EXPECT_GT(firstTake, post);
    size_t dispatch = FirstEntry("DispatchMessageA", "{" + window + ", 0x6ff}");
    EXPECT_GT(dispatch, firstTake);
    EXPECT_GT(FirstEntry("DialogBoxParamA"), dispatch);
    EXPECT_EQ(sim::JournalOf("PostMessageA").size(), 1u) << "posted once";
    // A last result of 0 means that the loop ended by taking the quit message, not by an error.
    EXPECT_EQ(sim::Journal()[LastEntry("GetMessageA")], "GetMessageA(NULL, 0x0, 0x0) = 0");
}

struct MissingFolderCase {
    const char* name;
    // An absent value and an empty text are separate cases, because reading the first fails while
    // reading the second succeeds with nothing in it. The run must treat both as a missing folder.
    const char* install;  // nullptr: the value is absent
    const char* data;
    bool dataWithoutZero = false;  // with data nullptr: a REG_SZ value of no bytes at all
};

class MissingFolderTest : public InteractiveTest,
                          public ::testing::WithParamInterface<MissingFolderCase> {};

TEST_P(MissingFolderTest, OnlyTakesTheEntryOutOfAddRemovePrograms) {
    const MissingFolderCase& c = GetParam();
    // The whole key is removed first, so that a value the case leaves out is really absent; with
    // neither value given, no settings key remains at all.
    sim::RegRemoveKey(HKEY_LOCAL_MACHINE, kSettingsKey);
    if (c.install != nullptr) {
        sim::RegSetText(HKEY_LOCAL_MACHINE, kSettingsKey, "InstallFolder", c.install);
    }
    if (c.data != nullptr) {
        sim::RegSetText(HKEY_LOCAL_MACHINE, kSettingsKey, "DataFolder", c.data);
    } else if (c.dataWithoutZero) {
        sim::RegSetBytes(HKEY_LOCAL_MACHINE, kSettingsKey, "DataFolder", "", REG_SZ);
    }
    // The snapshot has to follow the changes to the settings, or Unchanged would report the test's
    // own preparation.
    Snapshot();
    sim::ClearJournal();

    EXPECT_EQ(Start(""), 0);

    // This has to be checked before the entry is put back below, since afterwards it would exist
    // in any event.
    EXPECT_FALSE(sim::RegHasKey(HKEY_LOCAL_MACHINE, kEntryKey));
    // Put the entry back as it was: then nothing else may differ.
    RecordUninstallEntry();
    EXPECT_TRUE(Unchanged());
    EXPECT_TRUE(sim::JournalOf("DialogBoxParamA").empty());
    EXPECT_TRUE(sim::MessageBoxes().empty());
    EXPECT_TRUE(sim::StartedCommandLines().empty());
    EXPECT_TRUE(sim::ExitWindowsRequests().empty());
    // The window is created and destroyed even here, so the missing folder is noticed only after
    // window creation, but before the dialog.
    EXPECT_TRUE(sim::CreatedWindows()[0].destroyed);
    EXPECT_FALSE(sim::AnyWindowWasVisible());
    EXPECT_TRUE(sim::LoadedModules().empty());
    EXPECT_EQ(sim::OpenHandleCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, MissingFolderTest,
    ::testing::Values(MissingFolderCase{"DataFolder missing", kInstall, nullptr},
                      MissingFolderCase{"InstallFolder missing", nullptr, kData},
                      MissingFolderCase{"both empty", "", ""},
                      MissingFolderCase{"InstallFolder empty", "", kData},
                      MissingFolderCase{"DataFolder of no bytes", kInstall, nullptr, true},
                      MissingFolderCase{"no settings at all", nullptr, nullptr}),
    [](const ::testing::TestParamInfo<MissingFolderCase>& info) {
        return CaseName(info.param.name);
    });

// ---- The language module in a whole run ------------------------------------------

TEST_F(InteractiveTest, ARestartQuestionMissingFromTheModuleMeansNoQuestionAndNoRestart) {
    // The executable's own table does hold text 1029, so this also shows that a text missing from
    // the module is not fetched from there. IDOK is scripted so that a question asked after all
    // would end in a restart.
    UseGermanModule(false);
    sim::ScriptDialog(Dialog(IDOK));
    sim::ScriptMessageBoxAnswers({IDOK});

    EXPECT_EQ(Start(""), 0);

    // The German text in the dialog proves that the module was in use; without this check, a run
    // that ignored the module could not be told apart.
    EXPECT_EQ(sim::LastDialog().texts.at(1000), GermanTexts(false).at(1025));
    EXPECT_TRUE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunOnceKey, "WKCleanup"));
    EXPECT_TRUE(sim::MessageBoxes().empty());
    EXPECT_TRUE(sim::ExitWindowsRequests().empty());
    EXPECT_TRUE(sim::LoadedModules().empty()) << "the module is freed at the end";
    EXPECT_EQ(sim::JournalOf("FreeLibrary").size(), 1u);
}

TEST_F(InteractiveTest, TheRestartQuestionFollowsTheUsersLanguage) {
    UseGermanModule(true);
    sim::ScriptDialog(Dialog(IDOK));
    sim::ScriptMessageBoxAnswers({IDOK});

    EXPECT_EQ(Start(""), 0);

    ASSERT_EQ(sim::MessageBoxes().size(), 1u);
    EXPECT_EQ(sim::MessageBoxes()[0].text, "Jetzt neu starten?");
    EXPECT_EQ(sim::MessageBoxes()[0].caption, "Waypoint Keeper deinstallieren");
    EXPECT_EQ(sim::ExitWindowsRequests(), std::vector<UINT>{EWX_REBOOT});
    // The module is needed for its texts alone, so loading it must not run its entry point.
    EXPECT_TRUE(sim::EntryPointsRun().empty());
    EXPECT_TRUE(sim::LoadedModules().empty());
}

// ---- Failures before anything is shown --------------------------------------------

class FailedWindowTest : public InteractiveTest, public ::testing::WithParamInterface<bool> {};

// Just one of the two steps fails in each case. The German module is planted so that there is
// something to free on this early way out.
TEST_P(FailedWindowTest, EndsTheRunBeforeAnythingIsShown) {
    const bool classFails = GetParam();
    UseGermanModule(true);
    sim::FailRegisterClass(classFails);
    sim::FailCreateWindow(!classFails);
    Snapshot();

    EXPECT_EQ(Start(""), 0);

    EXPECT_TRUE(Unchanged());
    EXPECT_TRUE(sim::JournalOf("DialogBoxParamA").empty());
    EXPECT_TRUE(sim::MessageBoxes().empty());
    // The loop must not be entered: without a window, nothing would ever post the quit message
    // that ends it.
    EXPECT_TRUE(sim::JournalOf("GetMessageA").empty());
    // A failed class registration must end the run before window creation is tried; otherwise
    // there is one attempt, and it fails.
    EXPECT_EQ(sim::JournalOf("CreateWindowExA").size(), classFails ? 0u : 1u);
    EXPECT_TRUE(sim::CreatedWindows().empty());
    EXPECT_TRUE(sim::LoadedModules().empty()) << "the module is freed on this way out too";
    EXPECT_EQ(sim::OpenHandleCount(), 0) << "the run mutex is closed";
}

INSTANTIATE_TEST_SUITE_P(ClassOrWindow, FailedWindowTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ClassRegistrationFails"
                                                           : "WindowCreationFails");
                         });

// ---- Switches and the message loop -----------------------------------------------

class SilentSwitchTest : public InteractiveTest,
                         public ::testing::WithParamInterface<const char*> {};

TEST_P(SilentSwitchTest, SilencesOnlyTheWarning) {
    const char* commandLine = GetParam();
    // With the tool gone, starting it fails, and that failure is what brings up the warning with
    // text 1033.
    sim::RemovePath(kRegistrationTool);
    sim::ScriptDialog(Dialog(IDOK));
    bool silent = commandLine[0] != '\0';
    // The warning is closed with OK, the question answered with Cancel.
    sim::ScriptMessageBoxAnswers(silent ? std::vector<int>{IDCANCEL}
                                        : std::vector<int>{IDOK, IDCANCEL});

    EXPECT_EQ(Start(commandLine), 0);

    ASSERT_EQ(sim::MessageBoxes().size(), silent ? 1u : 2u);
    if (!silent) {
        EXPECT_EQ(sim::MessageBoxes()[0].text, ExecutableTextWith(1033, kRegistrationTool));
        EXPECT_EQ(sim::MessageBoxes()[0].owner, MainWindow());
        // 0x30 is MB_ICONWARNING, with OK as the only button.
        EXPECT_EQ(sim::MessageBoxes()[0].type, 0x30u);
    }
    // The question is the last box in both cases: the only one of a silent run, the second of two
    // otherwise.
    EXPECT_EQ(sim::MessageBoxes().back().text, ExecutableStringTable().at(1029));
    EXPECT_EQ(sim::MessageBoxes().back().owner, MainWindow());
    EXPECT_TRUE(sim::LastDialog().opened) << "the dialog is shown whatever Silent says";
    EXPECT_TRUE(sim::ExitWindowsRequests().empty());
}

INSTANTIATE_TEST_SUITE_P(CommandLines, SilentSwitchTest, ::testing::Values("", "/S", "-S"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the switches are spelled out.
                             return info.param[0] == '\0'  ? std::string("NoSwitch")
                                    : info.param[0] == '/' ? std::string("SlashS")
                                                           : std::string("DashS");
                         });

TEST_F(InteractiveTest, WinMainReturnsTheCodeOfTheQuitMessage) {
    sim::DialogScript script = Dialog(IDCANCEL);
    // The wParam of WM_QUIT is the exit code. The message is queued while the dialog is still
    // open, before Cancel leads to the end of the window, so the loop must return 7 and not the
    // usual 0.
    script.action = [](HWND) { PostMessageA(NULL, WM_QUIT, 7, 0); };
    sim::ScriptDialog(script);

    EXPECT_EQ(Start(""), 7);
    EXPECT_EQ(sim::OpenHandleCount(), 0);
}

// A GetMessageA that fails (-1) ends the loop as the quit message does; the
// run ends with 0 instead of taking -1 for a message for ever. Here the
// window is destroyed and its quit message taken while the dialog is open,
// so nothing is left to take afterwards.
TEST_F(InteractiveTest, AFailingGetMessageEndsTheLoopWithZero) {
    sim::DialogScript script = Dialog(IDCANCEL);
    script.action = [](HWND) {
        DestroyWindow(AppState.MainWindow);
        MSG quit;
        // GetMessageA gives FALSE only for WM_QUIT, so this confirms that the quit message has
        // been used up here and the program's own loop will find an empty queue.
        EXPECT_EQ(GetMessageA(&quit, NULL, 0, 0), FALSE);
    };
    sim::ScriptDialog(script);

    EXPECT_EQ(Start(""), 0);

    // The simulated GetMessageA answers -1 on an empty queue instead of waiting, which is how the
    // failure is brought about.
    EXPECT_EQ(sim::Journal()[LastEntry("GetMessageA")], "GetMessageA(empty queue) = -1");
    EXPECT_EQ(sim::OpenHandleCount(), 0);
    EXPECT_TRUE(sim::LoadedModules().empty());
}

// ---- The run mutex and the instance check -------------------------------------------

TEST_F(InteractiveTest, TheMutexIsCreatedAfterTheInstanceCheckAndHeldUntilTheEnd) {
    sim::DialogScript script = Dialog(IDCANCEL);
    bool heldDuringDialog = false;
    script.action = [&heldDuringDialog](HWND) {
        // Opening by name succeeds only while some handle keeps the mutex alive. The handle is
        // closed again at once, so that it neither prolongs the mutex's life nor counts as left
        // open at the end.
        HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, "WKUninstall");
        heldDuringDialog = mutex != NULL;
        if (mutex != NULL) {
            CloseHandle(mutex);
        }
    };
    sim::ScriptDialog(script);

    EXPECT_EQ(Start(""), 0);

    EXPECT_TRUE(heldDuringDialog);
    size_t find = FirstEntry("FindWindowA");
    size_t create = FirstEntry("CreateMutexA");
    ASSERT_NE(create, kNoEntry);
    EXPECT_EQ(sim::Journal()[find], "FindWindowA(NULL, WKUninstall) = NULL");
    // The second argument, 0, asks for no initial ownership: the existence of the name is the
    // whole signal. Only the beginning is compared, because the handle's number is not fixed.
    EXPECT_EQ(sim::Journal()[create].rfind("CreateMutexA(NULL, 0, WKUninstall) = h", 0), 0u);
    EXPECT_EQ(sim::JournalOf("CreateMutexA").size(), 1u);
    EXPECT_GT(create, find);
    // The mutex must exist before the language lookup and the class registration, so that a second
    // start is stopped even while the first has no window to be found.
    EXPECT_LT(create, FirstEntry("GetLocaleInfoA"));
    EXPECT_LT(create, FirstEntry("RegisterClassA"));
    // The closing bracket ends the handle's text, so that h1 is not taken for h12.
    size_t release = FirstEntry("CloseHandle", ResultAt(create) + ")");
    ASSERT_NE(release, kNoEntry);
    EXPECT_GT(release, LastEntry("GetMessageA"));
    EXPECT_EQ(sim::OpenHandleCount(), 0);
}

struct HeldMutexCase {
    const char* label;
    const char* commandLine;
    // An interactive start meets the mutex when it tries to create its own; a cleanup start only
    // opens it. With both switches given, the cleanup way applies.
    const char* finder;  // the call that finds the other run's mutex
};

class HeldMutexTest : public InteractiveTest,
                      public ::testing::WithParamInterface<HeldMutexCase> {};

// Another run holds the mutex but has no window yet: a second start ends at
// once with 0 and changes nothing, interactive or cleanup.
TEST_P(HeldMutexTest, AStartWhileAnotherRunHoldsItEndsAtOnce) {
    const HeldMutexCase& c = GetParam();
    // Only the mutex is planted, no window, so the window search finds nothing and the mutex alone
    // has to stop the run.
    sim::AddForeignMutex("WKUninstall");
    Snapshot();

    EXPECT_EQ(Start(c.commandLine), 0);

    EXPECT_TRUE(Unchanged());
    EXPECT_NE(FirstEntry(c.finder, "WKUninstall"), kNoEntry);
    for (const char* never :
         {"GetLocaleInfoA", "LoadLibraryExA", "RegisterClassA", "CreateWindowExA",
          "DialogBoxParamA", "RegOpenKeyExA", "DeleteFileA", "MessageBoxA"}) {
        EXPECT_TRUE(sim::JournalOf(never).empty()) << never;
    }
    // CreateMutexA returns a valid handle even when the name already exists, so the run that gives
    // up still has to close it.
    EXPECT_EQ(sim::OpenHandleCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, HeldMutexTest,
                         ::testing::Values(HeldMutexCase{"Interactive", "", "CreateMutexA"},
                                           HeldMutexCase{"Silent", "/S", "CreateMutexA"},
                                           HeldMutexCase{"Cleanup", "/C", "OpenMutexA"},
                                           HeldMutexCase{"SilentCleanup", "/S -C", "OpenMutexA"}),
                         [](const ::testing::TestParamInfo<HeldMutexCase>& info) {
                             return std::string(info.param.label);
                         });

// A second start while the first shows its dialog: the first run's window is
// found, so the second ends at once, with or without switches.
TEST_F(InteractiveTest, ASecondStartWhileTheDialogIsShownChangesNothing) {
    sim::DialogScript script = Dialog(IDCANCEL);
    std::vector<int> results;
    bool unchanged = false;
    // The further starts run nested inside the first one's dialog, in the same process and with
    // the same AppState. Everything is compared here, before the first run goes on and makes calls
    // of its own.
    script.action = [this, &results, &unchanged](HWND) {
        Snapshot();
        // The first run has already opened its dialog and created its mutex, so the counts are
        // compared with their present values and not with zero.
        size_t dialogs = sim::JournalOf("DialogBoxParamA").size();
        size_t mutexes = sim::JournalOf("CreateMutexA").size();
        for (const char* commandLine : {"", "/C", "/S", "/S /C"}) {
            results.push_back(Start(commandLine));
        }
        unchanged = Unchanged() && sim::JournalOf("DialogBoxParamA").size() == dialogs &&
                    sim::JournalOf("CreateMutexA").size() == mutexes &&
                    sim::CreatedWindows().size() == 1u;
    };
    sim::ScriptDialog(script);

    EXPECT_EQ(Start(""), 0);

    EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 0}));
    EXPECT_TRUE(unchanged);
    // "/S" was among the nested command lines; had one of them been read, the shared Silent would
    // now be set.
    EXPECT_FALSE(AppState.Silent) << "the second start read no switch";
    EXPECT_TRUE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kSettingsKey, "InstallFolder"));
    EXPECT_EQ(sim::OpenHandleCount(), 0);
}

}  // namespace
