// Texts by string id: the message boxes and control texts, their rooms, their
// modules, and the one-argument format.
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "tests/native/test_support.h"
#include "texts/messages.h"

namespace {

// UseLanguageModule registers the simulated library under this path and then loads it by the same
// path.
const char kGermanModule[] = "C:\\WINDOWS\\SYSTEM32\\DEUWK32.dll";
// The owner of the boxes and dialogs: a window of this program, made anew
// with every fresh machine.
HWND gOwner = NULL;

// Names the operation that Show calls, so that one loop or one parameterized test can hold both
// boxes to the same expectations.
enum class Box { kPlain, kFormatted };

// Texts come from whatever the global LanguageModule points at. SetUp points it at the executable,
// so a test that never calls UseLanguageModule reads the executable's string table; one that does
// reads the German module until the test ends.
class MessagesTest : public MachineTest {
   protected:
    void SetUp() override {
        // The base set-up has to run first: the strings, the instance and the window below all
        // belong to the fresh machine. The journal is cleared last, so that a test counts only its
        // own calls.
        MachineTest::SetUp();
        sim::SetExecutableStrings(ExecutableStringTable());
        LanguageModule = AppState.Instance;
        gOwner = MakeTestWindow();
        sim::ClearJournal();
    }
    void TearDown() override {
        // Tests that stay with the executable's strings never load a module. The module is freed
        // while its machine still exists, and the next SetUp points LanguageModule back at the
        // executable.
        if (module_ != NULL) {
            FreeLibrary(module_);
        }
        MachineTest::TearDown();
    }

    // Loads a language module with `strings` as data and makes it the one
    // that texts come from.
    void UseLanguageModule(const std::map<UINT, std::string>& strings) {
        sim::MakeLibrary(kGermanModule, strings);
        module_ = LoadLibraryExA(kGermanModule, NULL, LOAD_LIBRARY_AS_DATAFILE);
        // A failed assertion here returns from this helper only, not from the test that called it;
        // LanguageModule then still points at the executable.
        ASSERT_NE(module_, nullptr);
        LanguageModule = module_;
    }

    // Either box operation, with caption id 0 and the argument "ARG".
    static int Show(Box box, UINT textId, UINT captionId = 0, UINT type = MB_OK) {
        // The plain box has no argument to insert, so "ARG" can turn up only in texts of the
        // formatted one.
        if (box == Box::kPlain) {
            return ShowMessage(gOwner, textId, captionId, type);
        }
        return ShowFormattedMessage(gOwner, textId, captionId, type, "ARG");
    }

    HINSTANCE module_ = NULL;
};

// The dialog 101 opened with a procedure that does nothing but end it, and
// `work` run while it is open; the record of what it showed.
const sim::DialogRecord& WithOpenDialog(std::function<void(HWND)> work) {
    // The script must be in place before DialogBoxParamA, which returns only once the dialog has
    // ended. By then `work` has run, so callers can let it fill their local variables by reference
    // and read them afterwards.
    sim::DialogScript script;
    script.command = IDCANCEL;
    script.action = work;
    sim::ScriptDialog(script);
    DialogBoxParamA(
        sim::ExecutableModule(), MAKEINTRESOURCEA(101), gOwner,
        [](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
            if (message == WM_COMMAND) {
                // The low word of wParam is the id of the command, here the scripted IDCANCEL.
                // Without this call the modal dialog would not end.
                EndDialog(dialog, LOWORD(wParam));
            }
            // FALSE leaves every message to the default dialog handling, so texts in the record
            // come from the template or from `work`, not from this procedure.
            return FALSE;
        },
        0);
    return sim::LastDialog();
}

// ---- ShowMessage and ShowFormattedMessage -----------------------------------

TEST_F(MessagesTest, ShowMessageTakesTextAndDefaultCaptionFromTheLanguageModule) {
    // Caption id 0 stands for string 1024, which is why the module needs both entries for a box
    // with text and caption.
    UseLanguageModule({{1024, "Waypoint Keeper deinstallieren"}, {1029, "Jetzt neu starten?"}});
    // The scripted answer differs from IDOK, so the result checked below must be the user's choice
    // handed through.
    sim::ScriptMessageBoxAnswers({IDCANCEL});

    EXPECT_EQ(ShowMessage(gOwner, 1029, 0, MB_OKCANCEL | MB_ICONQUESTION), IDCANCEL);

    ASSERT_EQ(sim::MessageBoxes().size(), 1u);
    const sim::MessageBoxRecord& box = sim::MessageBoxes()[0];
    EXPECT_EQ(box.owner, gOwner);
    EXPECT_EQ(box.text, "Jetzt neu starten?");
    EXPECT_EQ(box.caption, "Waypoint Keeper deinstallieren");
    // MB_OKCANCEL is 0x01 and MB_ICONQUESTION is 0x20; together they give 0x21, passed on without
    // added flags.
    EXPECT_EQ(box.type, 0x21u);
    EXPECT_EQ(sim::OpenHeapBlocks(), 0);
}

// Runs each of its tests once per box operation, for behaviour that the two share.
class EitherBoxTest : public MessagesTest, public ::testing::WithParamInterface<Box> {};

TEST_P(EitherBoxTest, AGivenCaptionIdReplacesTheDefaultCaption) {
    // The text is 1033, the format with the placeholder, since the formatted box needs one; only
    // the caption and the type are compared, so it does not matter that the plain box shows it
    // unexpanded.
    EXPECT_EQ(Show(GetParam(), 1033, 1030, MB_OK | MB_ICONEXCLAMATION), IDOK);

    ASSERT_EQ(sim::MessageBoxes().size(), 1u);
    EXPECT_EQ(sim::MessageBoxes()[0].caption, ExecutableStringTable().at(1030));
    EXPECT_EQ(sim::MessageBoxes()[0].type, 0x30u);
}

INSTANTIATE_TEST_SUITE_P(Boxes, EitherBoxTest, ::testing::Values(Box::kPlain, Box::kFormatted),
                         [](const ::testing::TestParamInfo<Box>& info) {
                             return std::string(info.param == Box::kPlain ? "ShowMessage"
                                                                          : "ShowFormattedMessage");
                         });

// A text that the language module lacks is not looked for in the executable:
// no box, result 0. A caption that it lacks leaves the caption empty.
TEST_F(MessagesTest, TextMissingFromTheLanguageModuleShowsNoBoxAndCaptionMissingShowsEmpty) {
    // The default caption 1024 is present, so a box that fails to appear below can only be due to
    // its text.
    UseLanguageModule({{1024, "Titel"}, {1030, "Nicht fertig"}});
    for (Box box : {Box::kPlain, Box::kFormatted}) {
        // With IDCANCEL waiting as the answer, a box shown by mistake would return 2; the result 0
        // therefore means that none was asked for.
        sim::ScriptMessageBoxAnswers({IDCANCEL});
        EXPECT_EQ(Show(box, 1029), 0);  // in the executable's table, not in the module
        EXPECT_EQ(Show(box, 1033), 0);
    }
    EXPECT_TRUE(sim::MessageBoxes().empty());

    for (Box box : {Box::kPlain, Box::kFormatted}) {
        // The module does have 1024, "Titel", yet the caption must come out empty: a caption id
        // that was given but not found does not fall back to the default caption.
        Show(box, 1030, 1025);  // 1025 is only in the executable's table
    }
    ASSERT_EQ(sim::MessageBoxes().size(), 2u);
    EXPECT_EQ(sim::MessageBoxes()[0].text, "Nicht fertig");
    EXPECT_EQ(sim::MessageBoxes()[0].caption, "");
    EXPECT_EQ(sim::MessageBoxes()[1].caption, "");
    EXPECT_EQ(sim::OpenHeapBlocks(), 0);
}

TEST_F(MessagesTest, ModuleWithoutTheDefaultCaptionGivesEmptyCaptions) {
    // Both texts are there and only 1024 is missing, so the boxes must still appear, and the
    // argument must still be inserted.
    UseLanguageModule({{1029, "Neu starten?"}, {1033, "Kann %s nicht starten"}});
    Show(Box::kPlain, 1029);
    Show(Box::kFormatted, 1033);
    ASSERT_EQ(sim::MessageBoxes().size(), 2u);
    EXPECT_EQ(sim::MessageBoxes()[0].caption, "");
    EXPECT_EQ(sim::MessageBoxes()[1].text, "Kann ARG nicht starten");
    EXPECT_EQ(sim::MessageBoxes()[1].caption, "");
}

// The length of a caption planted as string 1024, and how many of its characters each box shows. A
// room counts the closing zero, so 64 leaves 63 characters and 512 leaves 511.
struct CaptionCase {
    size_t length;
    size_t plainShows;      // ShowMessage: room 64
    size_t formattedShows;  // ShowFormattedMessage: room 512
};

class CaptionRoomTest : public MessagesTest, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(CaptionRoomTest, Is63ForShowMessageAnd511ForShowFormattedMessage) {
    const CaptionCase& c = GetParam();
    std::string caption;
    // The letters run from a to z and start over, so the text at each place depends on its
    // position and a shifted or wrongly cut caption is told apart from a right one.
    for (size_t i = 0; i < c.length; ++i) {
        caption += static_cast<char>('a' + i % 26);
    }
    std::map<UINT, std::string> table = ExecutableStringTable();
    // No language module is loaded in this test, so changing the executable's table is enough to
    // change the default caption.
    table[1024] = caption;
    sim::SetExecutableStrings(table);

    Show(Box::kPlain, 1029);
    Show(Box::kFormatted, 1033);

    ASSERT_EQ(sim::MessageBoxes().size(), 2u);
    EXPECT_EQ(sim::MessageBoxes()[0].caption, caption.substr(0, c.plainShows));
    EXPECT_EQ(sim::MessageBoxes()[1].caption, caption.substr(0, c.formattedShows));
    EXPECT_EQ(sim::OpenHeapBlocks(), 0);
}

// The lengths lie on both sides of the plain room and at the formatted one. With 64, the plain box
// drops one character and the formatted box keeps all; with 700, they keep 63 and 511.
INSTANTIATE_TEST_SUITE_P(Lengths, CaptionRoomTest,
                         ::testing::Values(CaptionCase{62, 62, 62}, CaptionCase{63, 63, 63},
                                           CaptionCase{64, 63, 64}, CaptionCase{70, 63, 70},
                                           CaptionCase{511, 63, 511}, CaptionCase{700, 63, 511}),
                         [](const ::testing::TestParamInfo<CaptionCase>& info) {
                             return "Caption" + std::to_string(info.param.length);
                         });

TEST_F(MessagesTest, TextsLongerThanTheirRoomAreCutTo511Characters) {
    const std::string longText(700, 'x');
    std::map<UINT, std::string> table = ExecutableStringTable();
    // Three different cuts: a plain text that is too long, a format that fits but whose result
    // does not, and a format that loses its placeholder before it can be expanded.
    table[1029] = longText;
    table[1033] = std::string(500, 'f') + "%s";  // the format itself fits
    table[1030] = longText + "%s";               // the format is cut before "%s"
    sim::SetExecutableStrings(table);

    ShowMessage(gOwner, 1029, 0, MB_OK);
    ShowFormattedMessage(gOwner, 1033, 0, MB_OK, std::string(100, 'a').c_str());
    ShowFormattedMessage(gOwner, 1030, 0, MB_OK, "ARG");

    ASSERT_EQ(sim::MessageBoxes().size(), 3u);
    EXPECT_EQ(sim::MessageBoxes()[0].text, std::string(511, 'x'));
    // The 500 letters of the format leave 511 - 500 = 11 characters for the argument, so 89 of its
    // 100 are dropped.
    EXPECT_EQ(sim::MessageBoxes()[1].text, std::string(500, 'f') + std::string(11, 'a'));
    // The placeholder stood at position 700 and was cut off while loading, so "ARG" appears
    // nowhere.
    EXPECT_EQ(sim::MessageBoxes()[2].text, std::string(511, 'x'));
}

TEST_F(MessagesTest, NoMemoryShowsNoBoxAndTheNextCallWorksAgain) {
    for (Box box : {Box::kPlain, Box::kFormatted}) {
        // Armed again for each box, because one failure serves one call; the two calls after the
        // loop succeed without any reset.
        sim::FailHeapAlloc(1);
        EXPECT_EQ(Show(box, 1029), 0);
        EXPECT_TRUE(sim::MessageBoxes().empty());
        // No string load in the journal means that the buffer is allocated first and that a
        // failure ends the call before any text is read.
        EXPECT_TRUE(sim::JournalOf("LoadStringA").empty());
    }
    EXPECT_EQ(Show(Box::kPlain, 1029), IDOK);
    EXPECT_EQ(Show(Box::kFormatted, 1033), IDOK);
    EXPECT_EQ(sim::MessageBoxes().size(), 2u);
    EXPECT_EQ(sim::OpenHeapBlocks(), 0);
}

TEST_F(MessagesTest, EveryWayThroughGivesItsHeapBlockBack) {
    // The module lacks 1030, 1026 and 4000, so the calls below take the found and the not-found
    // branch of each operation.
    UseLanguageModule({{1024, "Titel"}, {1029, "Neu starten?"}, {1033, "%s"}, {1025, "Von:"}});
    Show(Box::kPlain, 1029);      // shown
    Show(Box::kPlain, 1030);      // text missing
    Show(Box::kFormatted, 1033);  // shown
    Show(Box::kFormatted, 1030);  // format missing
    WithOpenDialog([](HWND dialog) {
        SetTextFromString(dialog, 1000, 1025);  // from the module
        SetTextFromString(dialog, 1002, 1026);  // from the executable
        SetTextFromString(dialog, 1005, 4000);  // from neither
    });
    // Two of the four Show calls found their text. This count makes sure that both kinds of path
    // were really taken before the heap is checked.
    EXPECT_EQ(sim::MessageBoxes().size(), 2u);
    EXPECT_EQ(sim::OpenHeapBlocks(), 0);
}

// The executable's own warning gives exactly what wsprintfA would, even for a
// tool path of 259 characters.
TEST_F(MessagesTest, UnableToRunGivesWhatWsprintfGivesForAPathOf259Characters) {
    // The lengths are 3 + 250 + 6 = 259, the longest path that fits in MAX_PATH with its closing
    // zero.
    std::string path = "C:\\" + std::string(250, 'T') + "\\R.EXE";
    ASSERT_EQ(path.size(), 259u);
    // wsprintfA writes at most 1024 bytes, so this holds whatever it produces.
    char expected[1024];
    wsprintfA(expected, ExecutableStringTable().at(1033).c_str(), path.c_str());

    ShowFormattedMessage(gOwner, 1033, 0, MB_OK | MB_ICONEXCLAMATION, path.c_str());

    ASSERT_EQ(sim::MessageBoxes().size(), 1u);
    EXPECT_EQ(sim::MessageBoxes()[0].text, std::string(expected));
    // The comparison above would also pass if both had cut the path; this one asks for the whole
    // path in the text.
    EXPECT_NE(sim::MessageBoxes()[0].text.find(path), std::string::npos);
    EXPECT_EQ(sim::MessageBoxes()[0].caption, ExecutableStringTable().at(1024));
}

// A format planted as string 1033, and the text that the box must show when the argument is
// C:\T.EXE. The label only names the test.
struct ModuleFormatCase {
    const char* label;
    const char* format;
    const char* shown;
};

class ModuleFormatTest : public MessagesTest,
                         public ::testing::WithParamInterface<ModuleFormatCase> {};

// A format from a language module file takes one argument and no more.
TEST_P(ModuleFormatTest, TakesOneArgumentAtMost) {
    UseLanguageModule({{1024, "Titel"}, {1033, GetParam().format}});

    ShowFormattedMessage(gOwner, 1033, 0, MB_OK, "C:\\T.EXE");

    ASSERT_EQ(sim::MessageBoxes().size(), 1u);
    EXPECT_EQ(sim::MessageBoxes()[0].text, GetParam().shown);
}

// The first %s takes the argument, a doubled percent becomes one, and all else is copied as it
// stands. In "%d Dateien, %s" the %d therefore uses up nothing and the path still lands at %s; in
// "%n%p%x" no argument is read or written through.
INSTANTIATE_TEST_SUITE_P(
    Formats, ModuleFormatTest,
    ::testing::Values(ModuleFormatCase{"one s", "Fehler: %s", "Fehler: C:\\T.EXE"},
                      ModuleFormatCase{"two s", "%s und %s", "C:\\T.EXE und %s"},
                      ModuleFormatCase{"d before s", "%d Dateien, %s", "%d Dateien, C:\\T.EXE"},
                      ModuleFormatCase{"doubled percent", "100%% von %s", "100% von C:\\T.EXE"},
                      ModuleFormatCase{"n p x", "%n%p%x", "%n%p%x"},
                      ModuleFormatCase{"no placeholder", "kein Platzhalter", "kein Platzhalter"},
                      ModuleFormatCase{"percent at the end", "am Ende %", "am Ende %"}),
    [](const ::testing::TestParamInfo<ModuleFormatCase>& info) {
        return CaseName(info.param.label);
    });

// ---- ExpandOneArgument -------------------------------------------------------

struct ExpandCase {
    const char* format;
    const char* argument;
    // The size told to the function, closing zero included. It must stay below the 600 bytes of
    // the test's buffer, because the byte at this index is read too.
    int room;
    const char* expected;
};

// In "%%s %s" the first two signs become one and the s after them is plain text, which leaves the
// later %s for the argument: "%s A". With room 6, "ab%scd" and "XYZ" fill five characters as
// "abXYZ", and "cd" is dropped. Room 1 holds only the closing zero.
const ExpandCase kExpandCases[] = {
    {"Unable to run %s", "C:\\X.EXE", 512, "Unable to run C:\\X.EXE"},
    {"%s%s", "A", 512, "A%s"},
    {"%%s %s", "A", 512, "%s A"},
    {"%%%s", "A", 512, "%A"},
    {"%d%s", "A", 512, "%dA"},
    {"%S %s", "A", 512, "%S A"},
    {"%", "A", 512, "%"},
    {"", "A", 512, ""},
    {"%s", "", 512, ""},
    {"ab%scd", "XYZ", 6, "abXYZ"},
    {"abcdef", "X", 4, "abc"},
    {"ab%%cd", "X", 4, "ab%"},
    {"%s", "ABC", 1, ""},
};

class ExpandOneArgumentTest : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandOneArgumentTest, FirstPercentSTakesTheArgumentAndEverythingElseStands) {
    const ExpandCase& c = GetParam();
    char out[600];
    // The fill makes a missing closing zero or a write past the room visible, which leftover stack
    // bytes might hide.
    std::memset(out, '#', sizeof(out));
    ExpandOneArgument(c.format, c.argument, out, c.room);
    EXPECT_STREQ(out, c.expected);
    EXPECT_EQ(out[c.room], '#') << "written beyond the room";
}

// The format spelt out and the room: "%%s %s" in 512 gives
// "PercentPercents_Percents_Room512".
std::string ExpandCaseName(const ::testing::TestParamInfo<ExpandCase>& info) {
    std::string name;
    // Test names may hold only letters, digits and underscores, so signs and blanks are spelt out.
    // The room is added because "%s" occurs with 512 and with 1, and names must be unique.
    for (const char* f = info.param.format; *f != '\0'; ++f) {
        if (*f == '%') {
            name += "Percent";
        } else if (*f == ' ') {
            name += "_";
        } else {
            name += *f;
        }
    }
    return (name.empty() ? "Empty" : name) + "_Room" + std::to_string(info.param.room);
}

INSTANTIATE_TEST_SUITE_P(Formats, ExpandOneArgumentTest, ::testing::ValuesIn(kExpandCases),
                         ExpandCaseName);

TEST(ExpandOneArgument, ALongArgumentIsCutTo511Characters) {
    std::string argument(1000, 'p');
    // One byte more than the room of 512, as a guard behind it.
    char out[513];
    std::memset(out, '#', sizeof(out));
    ExpandOneArgument("Unable to run %s", argument.c_str(), out, 512);
    EXPECT_EQ(std::strlen(out), 511u);
    // "Unable to run " has 14 characters, which leaves 511 - 14 = 497 for the argument.
    EXPECT_EQ(std::string(out), "Unable to run " + std::string(497, 'p'));
    EXPECT_EQ(out[512], '#');
}

// ---- SetTextFromString -------------------------------------------------------

struct ControlTextCase {
    const char* name;
    std::map<UINT, std::string> module;  // the language module's table
    UINT id;
    bool set;              // false: nothing is set, the control keeps its text
    std::string expected;  // the text set
    size_t loads;          // LoadStringA calls: the executable is asked only when
                           // the module lacks the id
};

class ControlTextTest : public MessagesTest,
                        public ::testing::WithParamInterface<ControlTextCase> {};

TEST_P(ControlTextTest, ComesFromTheModuleThenTheExecutableElseStaysAsItWas) {
    const ControlTextCase& c = GetParam();
    UseLanguageModule(c.module);
    std::string before;

    const sim::DialogRecord& record = WithOpenDialog([&](HWND dialog) {
        // Read while the dialog is open and before the call, as this is the text that must survive
        // when no string is found. The count is checked first because at() throws for a control
        // without an entry.
        before = sim::LastDialog().texts.count(1000) ? sim::LastDialog().texts.at(1000) : "";
        // Drops what opening the dialog recorded, so that the counts below belong to
        // SetTextFromString alone.
        sim::ClearJournal();
        SetTextFromString(dialog, 1000, c.id);
    });

    std::string shown = record.texts.count(1000) ? record.texts.at(1000) : "";
    EXPECT_EQ(shown, c.set ? c.expected : before);
    EXPECT_EQ(sim::JournalOf("SetDlgItemTextA").size(), c.set ? 1u : 0u);
    EXPECT_EQ(sim::JournalOf("LoadStringA").size(), c.loads);
    // A control id other than 0 goes through SetDlgItemTextA; the window's own text must not be
    // touched.
    EXPECT_TRUE(sim::JournalOf("SetWindowTextA").empty());
    EXPECT_EQ(sim::OpenHeapBlocks(), 0);
}

// Where the executable has to step in, the module still holds 1026, so it is the id that is
// missing and not the whole table. Two loads then mean one failed try in the module and one in the
// executable; 300 characters are cut to 255 after a single load.
INSTANTIATE_TEST_SUITE_P(
    Tables, ControlTextTest,
    ::testing::Values(ControlTextCase{"module has it",
                                      {{1025, "Programme werden entfernt aus:"}},
                                      1025,
                                      true,
                                      "Programme werden entfernt aus:",
                                      1},
                      ControlTextCase{"executable has it",
                                      {{1026, "Daten:"}},
                                      1025,
                                      true,
                                      ExecutableStringTable().at(1025),
                                      2},
                      ControlTextCase{"neither has it", {{1026, "Daten:"}}, 4000, false, "", 2},
                      ControlTextCase{"module text cut to 255",
                                      {{1025, std::string(300, 'm')}},
                                      1025,
                                      true,
                                      std::string(255, 'm'),
                                      1},
                      ControlTextCase{"text 1028 of the executable whole",
                                      {{1026, "Daten:"}},
                                      1028,
                                      true,
                                      ExecutableStringTable().at(1028),
                                      2}),
    [](const ::testing::TestParamInfo<ControlTextCase>& info) {
        return CaseName(info.param.name);
    });

TEST_F(MessagesTest, ControlIdZeroSetsTheTextOfTheWindowItself) {
    WithOpenDialog([](HWND dialog) {
        sim::ClearJournal();
        SetTextFromString(dialog, 0, 1024);
    });
    EXPECT_TRUE(sim::JournalOf("SetDlgItemTextA").empty());
    std::vector<std::string> set = sim::JournalOf("SetWindowTextA");
    ASSERT_EQ(set.size(), 1u);
    // A journal entry holds the whole call with its arguments, so the text is searched for within
    // it.
    EXPECT_NE(set[0].find(ExecutableStringTable().at(1024)), std::string::npos) << set[0];
}

TEST_F(MessagesTest, NoMemoryLeavesTheControlTextUnchanged) {
    std::string before;
    const sim::DialogRecord& record = WithOpenDialog([&](HWND dialog) {
        before = sim::LastDialog().texts.count(1000) ? sim::LastDialog().texts.at(1000) : "";
        // Set after the dialog is open, so that the failure meets SetTextFromString and not the
        // opening.
        sim::FailHeapAlloc(1);
        SetTextFromString(dialog, 1000, 1025);
    });
    EXPECT_EQ(record.texts.count(1000) ? record.texts.at(1000) : "", before);
    // If the control already showed string 1025, an unchanged text would prove nothing.
    EXPECT_NE(before, ExecutableStringTable().at(1025));
    EXPECT_TRUE(sim::JournalOf("SetDlgItemTextA").empty());
    EXPECT_EQ(sim::OpenHeapBlocks(), 0);
}

}  // namespace
