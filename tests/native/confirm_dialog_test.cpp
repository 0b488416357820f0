// The confirmation dialog's procedure: its texts, the check box, and what OK
// and Cancel leave in AppState.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/native/test_support.h"
#include "ui/confirm_dialog.h"

namespace {

const char kModulePath[] = "C:\\WINDOWS\\SYSTEM32\\DEUWK32.dll";
const BOOL kUntouched = 7;  // neither 0 nor 1: shows that RemoveData was not written

// Every result ConfirmDlgProc gave, through the recording procedure below.
std::vector<INT_PTR> gResults;

// Stands in for ConfirmDlgProc as the dialog's procedure: it passes the message on unchanged,
// appends the result to gResults and returns it. Some tests also call it directly from a script's
// action, so those results land in the same list, in the order of the calls.
INT_PTR CALLBACK RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = ConfirmDlgProc(dialog, message, wParam, lParam);
    gResults.push_back(result);
    return result;
}

class ConfirmDialogTest : public MachineTest {
   protected:
    void SetUp() override {
        MachineTest::SetUp();
        sim::SetExecutableStrings(ExecutableStringTable());
        // A LanguageModule equal to AppState.Instance means that no separate module is in use.
        // TearDown relies on this equality to decide whether there is something to free.
        LanguageModule = AppState.Instance;
        lstrcpyA(AppState.InstallFolder, "C:\\WK");
        lstrcpyA(AppState.DataFolder, "C:\\WK\\DATA");
        AppState.RemoveData = kUntouched;
        owner_ = MakeTestWindow();
        gResults.clear();
        // Last, so that the journal holds no calls made by the set-up itself; the tests count and
        // order its entries.
        sim::ClearJournal();
    }
    void TearDown() override {
        // Only a module loaded by UseLanguageModule is freed here, never the executable's own
        // instance.
        if (LanguageModule != AppState.Instance) {
            FreeLibrary(LanguageModule);
        }
        MachineTest::TearDown();
    }

    // Opens the dialog the way a caller would and returns its result: the id of the button that
    // ended it, or -1 if it did not open. The script has to be in place first, because
    // DialogBoxParamA is modal and returns only once the dialog is over.
    INT_PTR Run(const sim::DialogScript& script) const {
        sim::ScriptDialog(script);
        return DialogBoxParamA(AppState.Instance, MAKEINTRESOURCEA(kConfirmDialogTemplate), owner_,
                               RecordingProc, 0);
    }

    // Makes a library with the given string table and loads it as the language module. Call it
    // before Run, since the texts are fetched while the dialog opens. The library must exist
    // before it is loaded, and loading it as a data file gives access to its resources without
    // running code from it.
    static void UseLanguageModule(const std::map<UINT, std::string>& strings) {
        sim::MakeLibrary(kModulePath, strings);
        LanguageModule = LoadLibraryExA(kModulePath, NULL, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(LanguageModule, nullptr);
    }

    HWND owner_ = NULL;
};

std::map<UINT, std::string> Strings() {
    return ExecutableStringTable();
}

TEST_F(ConfirmDialogTest, OpeningFillsInTheTextsInOrderAndTicksTheCheckBox) {
    sim::DialogScript script;
    script.command = IDCANCEL;

    Run(script);

    const sim::DialogRecord& dialog = sim::LastDialog();
    EXPECT_TRUE(dialog.opened);
    EXPECT_EQ(dialog.owner, owner_);
    EXPECT_EQ(dialog.templateId, 101);
    // Each entry is "control id=text". The ids of strings and controls do not run in parallel:
    // string 1028 goes to control 1005, and before string 1027 goes to 1004. The two folders
    // follow the four loaded texts.
    EXPECT_EQ(dialog.textOrder, (std::vector<std::string>{
                                    "1000=" + Strings()[1025],
                                    "1002=" + Strings()[1026],
                                    "1005=" + Strings()[1028],
                                    "1004=" + Strings()[1027],
                                    "1001=C:\\WK",
                                    "1003=C:\\WK\\DATA",
                                }));
    EXPECT_EQ(dialog.checks.at(1004), BST_CHECKED);
    // The check box is ticked after every text is in place.
    std::vector<std::string> journal = sim::Journal();
    // The journal's size stands for "not found", as no index can reach it.
    size_t tick = journal.size();
    size_t lastText = 0;
    // Keeps the first tick and the last text, so that comparing the two covers all the calls in
    // between.
    for (size_t i = 0; i < journal.size(); ++i) {
        // 0xf1 is BM_SETCHECK and the 1 after it BST_CHECKED. rfind with position 0 tests only
        // whether the entry starts with the given name.
        if (journal[i].rfind("SendDlgItemMessageA(", 0) == 0 &&
            journal[i].find(", 1004, 0xf1, 1, 0)") != std::string::npos) {
            tick = std::min(tick, i);
        }
        if (journal[i].rfind("SetWindowTextA(", 0) == 0 ||
            journal[i].rfind("SetDlgItemTextA(", 0) == 0) {
            lastText = i;
        }
    }
    // Without this check a missing tick would pass the next comparison, because the journal's size
    // is greater than any index.
    ASSERT_LT(tick, journal.size());
    EXPECT_GT(tick, lastText);
}

struct AnswerCase {
    const char* name;
    bool clearCheckBox;
    int command;
    INT_PTR result;
    // Expected AppState.RemoveData afterwards; kUntouched means that the procedure must not have
    // written it.
    BOOL removeData;
};

std::vector<AnswerCase> AnswerCases() {
    return {
        {"OK, box as it opened", false, IDOK, IDOK, 1},
        {"OK, box cleared", true, IDOK, IDOK, 0},
        {"Cancel, box as it opened", false, IDCANCEL, IDCANCEL, kUntouched},
        {"Cancel (Escape, close box), box cleared", true, IDCANCEL, IDCANCEL, kUntouched},
    };
}

class AnswerTest : public ConfirmDialogTest, public ::testing::WithParamInterface<AnswerCase> {};

// The box opens ticked, so OK stores 1, or 0 if the script cleared it first. Cancel must leave the
// 7 from before in both cases.
TEST_P(AnswerTest, OnlyOkStoresTheCheckBoxState) {
    const AnswerCase& c = GetParam();
    AppState.RemoveData = kUntouched;
    sim::DialogScript script;
    script.clearCheckBox = c.clearCheckBox;
    script.command = c.command;

    EXPECT_EQ(Run(script), c.result);

    EXPECT_EQ(AppState.RemoveData, c.removeData);
    EXPECT_TRUE(sim::LastDialog().ended);
    EXPECT_EQ(sim::LastDialog().result, c.result);
}

// The labels contain spaces and commas, which googletest does not accept in test names, hence
// CaseName. The resulting names must differ from each other.
INSTANTIATE_TEST_SUITE_P(Cases, AnswerTest, ::testing::ValuesIn(AnswerCases()),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) {
                             return CaseName(std::string(info.param.name));
                         });

TEST_F(ConfirmDialogTest, ReturnsFalseForEveryMessageAndIgnoresOtherCommands) {
    sim::DialogScript script;
    // The action runs while the dialog is open, before the scripted OK. It calls the procedure
    // directly, so the system's default handling cannot turn WM_CLOSE into a Cancel command.
    script.action = [](HWND dialog) {
        RecordingProc(dialog, WM_COMMAND, MAKEWPARAM(1004, 0), 0);  // the check box clicked
        RecordingProc(dialog, WM_COMMAND, MAKEWPARAM(1005, 0), 0);
        RecordingProc(dialog, WM_CLOSE, 0, 0);
        RecordingProc(dialog, WM_KEYDOWN, 0x1B, 0);
        RecordingProc(dialog, WM_USER + 1, 1, 2);
        // Checked inside the action, because the OK that follows ends the dialog and writes
        // RemoveData.
        EXPECT_FALSE(sim::LastDialog().ended);
        EXPECT_EQ(AppState.RemoveData, kUntouched);
    };
    script.command = IDOK;

    EXPECT_EQ(Run(script), IDOK);

    ASSERT_EQ(gResults.size(), 8u);  // WM_INITDIALOG, five others, OK, WM_DESTROY
    // Even the OK command returns FALSE: the button's id reaches the caller as the dialog's
    // result, not as the procedure's return value.
    for (INT_PTR result : gResults) {
        EXPECT_EQ(result, FALSE);
    }
    EXPECT_EQ(AppState.RemoveData, 1);
}

class NotificationCodeTest : public ConfirmDialogTest, public ::testing::WithParamInterface<int> {};

// The notification code in the high word of wParam is not looked at: the
// command ends the dialog at once (the scripted button, the other one, is
// then never pressed).
TEST_P(NotificationCodeTest, IsNotExamined) {
    const int command = GetParam();
    AppState.RemoveData = kUntouched;
    sim::DialogScript script;
    // Scripting the opposite button makes a missed command visible: Run would then return the
    // wrong id.
    script.command = command == IDOK ? IDCANCEL : IDOK;
    script.action = [command](HWND dialog) {
        // With the box cleared, OK has to store 0, which differs from both the initial tick and
        // kUntouched.
        SendDlgItemMessageA(dialog, 1004, BM_SETCHECK, BST_UNCHECKED, 0);
        // For IDOK wParam becomes 0x03000001, so a procedure comparing the whole value with 1
        // would miss the command.
        RecordingProc(dialog, WM_COMMAND, MAKEWPARAM(command, 0x0300), 0);
        EXPECT_TRUE(sim::LastDialog().ended);
    };

    EXPECT_EQ(Run(script), command);
    EXPECT_EQ(AppState.RemoveData, command == IDOK ? 0 : kUntouched);
}

INSTANTIATE_TEST_SUITE_P(Commands, NotificationCodeTest, ::testing::Values(IDOK, IDCANCEL),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == IDOK ? "Ok" : "Cancel");
                         });

// The four texts of a language module, each one the module lacks taken from
// the executable.
struct ModuleTextsCase {
    const char* label;
    // String id: text. Strings 1025, 1026, 1027 and 1028 belong to controls 1000, 1002, 1004 and
    // 1005.
    std::map<UINT, std::string> module;
    std::map<int, std::string> shown;  // control id: text
};

// The second module lacks 1026 and 1027, so controls 1002 and 1004 fall back to the executable's
// texts one by one, while the other two still come from the module. Its string 1029 belongs to no
// control here. These cases are built before any SetUp runs, so they cannot depend on state the
// fixture prepares.
std::vector<ModuleTextsCase> ModuleTextsCases() {
    return {
        {"module has all four",
         {
             {1025, "Waypoint Keeper Programme werden entfernt aus:"},
             {1026, "Waypoint Keeper Datenordner:"},
             {1027, "Waypoint Keeper Daten entfernen"},
             {1028, "Die Deinstallation entfernt alle Komponenten."},
         },
         {
             {1000, "Waypoint Keeper Programme werden entfernt aus:"},
             {1002, "Waypoint Keeper Datenordner:"},
             {1004, "Waypoint Keeper Daten entfernen"},
             {1005, "Die Deinstallation entfernt alle Komponenten."},
         }},
        {"module lacks two",
         {
             {1025, "Programme aus:"},
             {1028, "Einleitung."},
             {1029, "Neu starten?"},
         },
         {
             {1000, "Programme aus:"},
             {1002, Strings()[1026]},
             {1004, Strings()[1027]},
             {1005, "Einleitung."},
         }},
    };
}

class ModuleTextsTest : public ConfirmDialogTest,
                        public ::testing::WithParamInterface<ModuleTextsCase> {};

TEST_P(ModuleTextsTest, ComeFromTheModuleOrElseTheExecutable) {
    UseLanguageModule(GetParam().module);
    sim::DialogScript script;

    Run(script);

    const sim::DialogRecord& dialog = sim::LastDialog();
    for (const auto& shown : GetParam().shown) {
        EXPECT_EQ(dialog.texts.at(shown.first), shown.second) << shown.first;
    }
    // The caption and the buttons are the template's: the procedure sets none.
    for (const std::string& set : dialog.textOrder) {
        // Ids 1 and 2 are IDOK and IDCANCEL. The equals sign keeps "1=" from matching entries such
        // as "1000=".
        EXPECT_NE(set.rfind("1=", 0), 0u) << set;
        EXPECT_NE(set.rfind("2=", 0), 0u) << set;
    }
    // Four loaded texts and two folders; a text set twice or an extra one would change the count.
    EXPECT_EQ(dialog.textOrder.size(), 6u);
    // Setting the caption as well would show up here as a third call.
    EXPECT_EQ(sim::JournalOf("SetWindowTextA").size(), 2u);  // the two folders
}

INSTANTIATE_TEST_SUITE_P(Modules, ModuleTextsTest, ::testing::ValuesIn(ModuleTextsCases()),
                         [](const ::testing::TestParamInfo<ModuleTextsCase>& info) {
                             return CaseName(info.param.label);
                         });

struct ShownFoldersCase {
    const char* label;
    std::string install;
    std::string data;
};

std::vector<ShownFoldersCase> ShownFoldersCases() {
    // 3 + 256 = 259 characters, which with the terminating null fill MAX_PATH (260) exactly.
    const std::string longest = "D:\\" + std::string(256, 'f');
    return {
        {"final backslashes", "C:\\WK\\", "C:\\WK\\DATA\\"},
        {"drive roots", "C:\\", "D:\\"},
        {"small letters and a UNC share", "c:\\program files\\kestrova\\waypoint keeper",
         "\\\\server\\share\\wk data"},
        {"259 characters", longest, longest},
    };
}

class ShownFoldersTest : public ConfirmDialogTest,
                         public ::testing::WithParamInterface<ShownFoldersCase> {};

TEST_P(ShownFoldersTest, AreShownExactlyAsRecorded) {
    const ShownFoldersCase& c = GetParam();
    // Replaces the folders from SetUp before the dialog opens and reads them.
    lstrcpyA(AppState.InstallFolder, c.install.c_str());
    lstrcpyA(AppState.DataFolder, c.data.c_str());
    sim::DialogScript script;

    Run(script);

    EXPECT_EQ(sim::LastDialog().texts.at(1001), c.install);
    EXPECT_EQ(sim::LastDialog().texts.at(1003), c.data);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShownFoldersTest, ::testing::ValuesIn(ShownFoldersCases()),
                         [](const ::testing::TestParamInfo<ShownFoldersCase>& info) {
                             return CaseName(info.param.label);
                         });

// Without memory for a text the control keeps the text of the template.
TEST_F(ConfirmDialogTest, AControlWhoseTextCannotBeLoadedKeepsItsTemplateText) {
    // Armed right before the dialog runs, so that the allocation that fails is the dialog's own
    // first one.
    sim::FailHeapAlloc(1);  // the first text, control 1000
    sim::DialogScript script;

    EXPECT_EQ(Run(script), IDOK);

    const sim::DialogRecord& dialog = sim::LastDialog();
    EXPECT_EQ(dialog.texts.at(1000), TemplateText(101, 1000));
    EXPECT_EQ(dialog.texts.at(1002), Strings()[1026]);
    // One fewer than the usual six: the failed text is skipped, not replaced by an empty one, and
    // the remaining controls are still filled in.
    EXPECT_EQ(dialog.textOrder.size(), 5u);
    EXPECT_EQ(AppState.RemoveData, 1);
    // The texts that did load must have been freed again by the time the dialog is over.
    EXPECT_EQ(sim::OpenHeapBlocks(), 0);
}

TEST_F(ConfirmDialogTest, ADialogThatFailsToOpenCallsNoProcedure) {
    sim::DialogScript script;
    script.failToOpen = true;

    // -1 is how DialogBoxParamA reports failure, distinct from IDOK (1) and IDCANCEL (2).
    EXPECT_EQ(Run(script), -1);

    // Not even WM_INITDIALOG arrived, so nothing could have touched RemoveData.
    EXPECT_TRUE(gResults.empty());
    EXPECT_EQ(AppState.RemoveData, kUntouched);
}

}  // namespace
