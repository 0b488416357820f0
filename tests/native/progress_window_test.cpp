// The progress window of an interactive uninstall, end to end through
// WinMain on the simulated machine with its clock: when it appears (after a
// second of work, only after OK, never in quiet or cleanup mode), what it
// shows (the step line, the count, the bar), that messages are pumped often
// enough all through the work, that nothing dispatched meanwhile ends the
// run, and its texts in the user's language.
#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/winmain.h"
#include "base/events.h"
#include "tests/native/test_support.h"
#include "ui/main_window.h"
#include "ui/progress_window.h"

namespace {

const char kInstall[] = "C:\\Program Files\\Kestrova\\Waypoint Keeper";
const char kData[] = "C:\\Program Files\\Kestrova\\Waypoint Keeper\\Data";
const char kGermanModule[] = "C:\\WINDOWS\\SYSTEM32\\DEUWK32.dll";

// ---- The pure helpers ------------------------------------------------------------

struct CountCase {
    DWORD count;
    const char* separator;
    const char* expected;
};

class FormatCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(FormatCountTest, GroupsThreeDigitsFromTheRight) {
    const CountCase& c = GetParam();
    char out[kCountRoom];
    FormatCount(c.count, c.separator, out);
    EXPECT_STREQ(out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, FormatCountTest,
    ::testing::Values(CountCase{0, ",", "0"}, CountCase{7, ",", "7"}, CountCase{999, ",", "999"},
                      CountCase{1000, ",", "1,000"}, CountCase{12345, ",", "12,345"},
                      CountCase{100000, ".", "100.000"}, CountCase{1234567, "", "1234567"},
                      CountCase{20000, "\xA0",
                                "20\xA0"
                                "000"},
                      CountCase{4294967295u, "abc", "4abc294abc967abc295"},
                      // UTF-8: a narrow no-break space takes three bytes.
                      CountCase{1234567, "\xE2\x80\xAF",
                                "1\xE2\x80\xAF"
                                "234\xE2\x80\xAF"
                                "567"},
                      // The largest count with the longest separator (three
                      // characters of three bytes each in UTF-8) fills the room.
                      CountCase{4294967295u, "\xE2\x80\xAF\xE2\x80\xAF\xE2\x80\xAF",
                                "4\xE2\x80\xAF\xE2\x80\xAF\xE2\x80\xAF"
                                "294\xE2\x80\xAF\xE2\x80\xAF\xE2\x80\xAF"
                                "967\xE2\x80\xAF\xE2\x80\xAF\xE2\x80\xAF"
                                "295"}));

TEST(BarPositionTest, GrowsWithTheFilesButNeverReachesTheStepsEnd) {
    int before = BarPosition(3, 6, 0);
    for (DWORD files : {1u, 10u, 100u, 2000u, 20000u, 100000u, 4000000000u}) {
        int now = BarPosition(3, 6, files);
        EXPECT_GE(now, before) << files;
        EXPECT_LE(now, BarPosition(9, 0, 0)) << files;  // the step's end
        before = now;
    }
    EXPECT_GT(BarPosition(3, 6, 2000), BarPosition(3, 6, 0));
}

TEST(BarPositionTest, IsFullOnlyWhenEveryShareHasEnded) {
    EXPECT_EQ(BarPosition(0, 0, 0), 0);
    EXPECT_LT(BarPosition(ProgressTotalShares() - 1, 0, 0), kBarFull);
    EXPECT_EQ(BarPosition(ProgressTotalShares(), 0, 0), kBarFull);
}

// ---- End to end --------------------------------------------------------------------

// What the test's own listener saw of the run (it is added before the
// progress window's, so it hears each event first).
struct Seen {
    std::vector<int> positions;           // ProgressBarPosition() at every event
    std::vector<std::string> stepsBegun;  // by their names in the log
    std::vector<DWORD> stepBeginTimes;
    std::function<void(const std::string&)> atStep;  // runs as a step begins, with its name
};
Seen seen;

void SeeStepBegins(const RunStep& step) {
    seen.positions.push_back(ProgressBarPosition());
    seen.stepsBegun.push_back(step.LogName);
    seen.stepBeginTimes.push_back(sim::Clock());
    if (seen.atStep) {
        seen.atStep(step.LogName);
    }
}
void SeeStepEnds(const RunStep&) {
    seen.positions.push_back(ProgressBarPosition());
}
void SeeStillWorking() {
    seen.positions.push_back(ProgressBarPosition());
}
const RunListener kSeer = {SeeStepBegins, SeeStepEnds, NULL, NULL, NULL, SeeStillWorking};

class ProgressTest : public MachineTest {
   protected:
    void SetUp() override {
        MachineTest::SetUp();
        RemoveRunListeners();
        seen = Seen();
        sim::SetExecutableStrings(ExecutableStringTable());
        sim::MakeFile("C:\\WINDOWS\\WKUNINSTALL.EXE", "uninstaller");
        sim::RegSetText(HKEY_LOCAL_MACHINE, "software\\microsoft\\windows\\currentversion",
                        "ProgramFilesDir", "C:\\Program Files");
        PlantInstalledProduct(kInstall, kData);
        ResetAppState();
    }
    void TearDown() override {
        RemoveRunListeners();
        MachineTest::TearDown();
    }

    // A long uninstall: a scheduler that takes 1.5 s to stop, `files`
    // checkpoints and a millisecond for every call.
    static void MakeItLong(int files) {
        std::string hook = std::string(kInstall) + "\\WKHOOK.DLL";
        sim::Program scheduler;
        scheduler.onRun = [hook](const std::string&) { sim::SetInUse(hook, false); };
        scheduler.waitTimeouts = 30;
        sim::MakeProgram(std::string(kInstall) + "\\WKSCHED.EXE", scheduler);
        for (int i = 0; i < files; ++i) {
            sim::MakeFile(std::string(kData) + "\\Latest\\CP" + std::to_string(i) + ".DAT", "x");
        }
        sim::SetCallCost(1);
    }

    static int Start(const char* commandLine = "") {
        AddRunListener(&kSeer);
        return WinMain(sim::ExecutableModule(), NULL, const_cast<LPSTR>(commandLine), SW_SHOW);
    }

    static size_t Entry(const std::string& prefix, size_t from = 0) {
        const std::vector<std::string>& journal = sim::Journal();
        for (size_t i = from; i < journal.size(); ++i) {
            if (journal[i].rfind(prefix, 0) == 0) {
                return i;
            }
        }
        return SIZE_MAX;
    }

    // The texts control `id` of the progress window was given, in order,
    // each once in a row.
    static std::vector<std::string> TextsOf(const sim::DialogRecord& window, int id) {
        std::vector<std::string> texts;
        std::string prefix = std::to_string(id) + "=";
        for (const std::string& set : window.textOrder) {
            if (set.rfind(prefix, 0) == 0 &&
                (texts.empty() || texts.back() != set.substr(prefix.size()))) {
                texts.push_back(set.substr(prefix.size()));
            }
        }
        return texts;
    }

    static size_t FilesUnder(const std::string& folder) {
        size_t files = 0;
        for (const std::string& line : sim::Tree()) {
            std::string path = line.substr(0, line.find(" 0x"));
            if (path.rfind(folder + "\\", 0) == 0 && path.back() != '\\') {
                ++files;
            }
        }
        return files;
    }
};

// When the window may appear: after OK, once the work has lasted a second.
struct ShowCase {
    const char* name;
    const char* commandLine;
    int command;   // the dialog's answer
    bool long_;    // the work lasts more than a second
    bool appears;  // the progress window is shown
};

class ShowTest : public ProgressTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(ShowTest, AppearsOnlyAfterASecondOfWorkThatFollowedOk) {
    const ShowCase& c = GetParam();
    if (c.long_) {
        MakeItLong(300);
    }
    sim::DialogScript script;
    script.command = c.command;
    sim::ScriptDialog(script);

    EXPECT_EQ(Start(c.commandLine), 0);

    std::vector<sim::DialogRecord> windows = sim::ModelessDialogs();
    ASSERT_EQ(windows.size(), c.appears ? 1u : 0u);
    if (c.appears) {
        const sim::DialogRecord& window = windows[0];
        EXPECT_EQ(window.templateId, kProgressDialogTemplate);
        EXPECT_EQ(window.owner, sim::CreatedWindows()[0].handle);  // the hidden main window
        EXPECT_TRUE(window.shown);
        EXPECT_EQ(window.showCommand, SW_SHOWNOACTIVATE);  // never takes the focus
        ASSERT_FALSE(seen.stepBeginTimes.empty());
        EXPECT_GE(window.shownAt, seen.stepBeginTimes[0] + kProgressDelay);
        EXPECT_LT(window.shownAt, seen.stepBeginTimes[0] + kProgressDelay + 100);
        // Gone before the restart question, which the main window owns.
        EXPECT_TRUE(window.destroyed);
        size_t destroyed = Entry("DestroyWindow(");
        size_t question = Entry("MessageBoxA(");
        ASSERT_NE(question, SIZE_MAX);
        EXPECT_LT(destroyed, question);
        ASSERT_EQ(sim::MessageBoxes().size(), 1u);
        EXPECT_EQ(sim::MessageBoxes()[0].owner, sim::CreatedWindows()[0].handle);
    }
    EXPECT_EQ(sim::OpenHandleCount(), 0);
    EXPECT_EQ(sim::OpenHeapBlocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ShowTest,
    ::testing::Values(ShowCase{"long, OK", "", IDOK, true, true},
                      ShowCase{"short, OK", "", IDOK, false, false},
                      ShowCase{"long, Cancel", "", IDCANCEL, true, false},
                      ShowCase{"long, quiet", "/Q", IDOK, true, false},
                      ShowCase{"long, quiet, keep data", "/Q /K", IDOK, true, false},
                      ShowCase{"long, cleanup", "/C", IDOK, true, false},
                      ShowCase{"long, silent, OK", "/S", IDOK, true, true}),
    [](const ::testing::TestParamInfo<ShowCase>& info) { return CaseName(info.param.name); });

TEST_F(ProgressTest, ShowsEveryStepInOrderTheFilesRemovedAndABarThatOnlyMovesForward) {
    MakeItLong(1500);
    const size_t filesBefore = FilesUnder(kInstall);

    EXPECT_EQ(Start(""), 0);

    std::vector<sim::DialogRecord> windows = sim::ModelessDialogs();
    ASSERT_EQ(windows.size(), 1u);
    // The steps that began after the window appeared, each with its line.
    std::vector<std::string> expected;
    const std::map<std::string, UINT> lines = {{"RunOnce value", 1041},
                                               {"shortcuts", 1040},
                                               {"Run value", 1041},
                                               {"hook registration", 1042},
                                               {"stop the scheduler", 1043},
                                               {"data folder", 1044},
                                               {"program folder's files", 1045},
                                               {"prune the program folder", 1046},
                                               {"Add/Remove Programs entry", 1041}};
    for (size_t i = 0; i < seen.stepsBegun.size(); ++i) {
        ASSERT_EQ(lines.count(seen.stepsBegun[i]), 1u) << seen.stepsBegun[i];
        std::string line = ExecutableText(lines.at(seen.stepsBegun[i]));
        if (seen.stepBeginTimes[i] >= windows[0].shownAt &&
            (expected.empty() || expected.back() != line)) {
            expected.push_back(line);
        }
    }
    std::vector<std::string> stepLines = TextsOf(windows[0], kControlStepLine);
    ASSERT_FALSE(stepLines.empty());
    // The window opened during the scheduler's wait: that line first.
    EXPECT_EQ(stepLines[0], ExecutableText(1043));
    stepLines.erase(stepLines.begin());
    EXPECT_EQ(stepLines, expected);

    // The count grows and ends at the number of files removed.
    const size_t removed = filesBefore - FilesUnder(kInstall);
    EXPECT_EQ(ProgressFilesRemoved(), removed);
    std::vector<std::string> counts = TextsOf(windows[0], kControlFileCount);
    std::vector<std::string> shown;
    std::copy_if(counts.begin(), counts.end(), std::back_inserter(shown),
                 [](const std::string& text) { return !text.empty(); });
    ASSERT_GE(shown.size(), 3u);
    char last[kCountRoom];
    FormatCount(static_cast<DWORD>(removed), ",", last);
    EXPECT_EQ(shown.back(), ExecutableTextWith(1047, last));
    EXPECT_EQ(shown.front(), ExecutableTextWith(1047, "0"));
    std::vector<long> numbers;
    for (const std::string& text : shown) {
        std::string digits;
        std::copy_if(text.begin(), text.end(), std::back_inserter(digits), ::isdigit);
        numbers.push_back(std::stol(digits));
    }
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    EXPECT_GE(std::set<long>(numbers.begin(), numbers.end()).size(), 3u) << "it grew as it went";

    // The bar moved forward only, and is full at the end.
    ASSERT_FALSE(seen.positions.empty());
    EXPECT_TRUE(std::is_sorted(seen.positions.begin(), seen.positions.end()));
    EXPECT_LT(seen.positions.front(), seen.positions.back());
    EXPECT_EQ(ProgressBarPosition(), kBarFull);
}

TEST_F(ProgressTest, MessagesArePumpedAtLeastEvery100MsFromOkToTheEndOfTheWork) {
    MakeItLong(1500);

    EXPECT_EQ(Start(""), 0);

    std::vector<DWORD> peeks = sim::PeekTimes();
    ASSERT_GE(peeks.size(), 2u);
    ASSERT_FALSE(seen.stepBeginTimes.empty());
    const DWORD begun = seen.stepBeginTimes[0];
    EXPECT_LE(peeks.front(), begun + 100);
    DWORD longest = 0;
    for (size_t i = 1; i < peeks.size(); ++i) {
        longest = std::max(longest, peeks[i] - peeks[i - 1]);
    }
    EXPECT_LE(longest, 100u);
    // The work lasted seconds, and the pumping went on to its end.
    EXPECT_GT(peeks.back() - peeks.front(), 3000u);
    size_t question = Entry("MessageBoxA(");
    size_t lastPeek = 0;
    for (size_t i = 0; i < sim::Journal().size(); ++i) {
        if (sim::Journal()[i].rfind("PeekMessageA(", 0) == 0) {
            lastPeek = i;
        }
    }
    EXPECT_LT(lastPeek, question);
}

// What the pump dispatches to the main window and to the progress window
// while the work goes on cannot end the run early, nor start it again.
TEST_F(ProgressTest, NothingDispatchedDuringTheWorkEndsOrRestartsTheRun) {
    MakeItLong(600);
    std::vector<LRESULT> endSessionAnswers;
    seen.atStep = [&endSessionAnswers](const std::string& step) {
        HWND main = FindWindowA(NULL, kMainWindowTitle);
        if (step == "stop the scheduler") {
            PostMessageA(main, WM_CLOSE, 0, 0);
            PostMessageA(main, WM_START_UNINSTALL, 0, 0);
            endSessionAnswers.push_back(MainWndProc(main, WM_QUERYENDSESSION, 0, 0));
        }
        if (step == "program folder's files") {
            std::vector<sim::DialogRecord> windows = sim::ModelessDialogs();
            HWND progress = FindWindowA("#32770", NULL);
            ASSERT_FALSE(windows.empty());
            ASSERT_NE(progress, nullptr);
            PostMessageA(progress, WM_CLOSE, 0, 0);
        }
    };

    EXPECT_EQ(Start(""), 0);

    // The whole uninstall ran once: one dialog, both programs, every file.
    EXPECT_EQ(sim::JournalOf("DialogBoxParamA").size(), 1u);
    EXPECT_EQ(sim::StartedCommandLines().size(), 2u);
    EXPECT_FALSE(sim::Exists(kData));
    EXPECT_FALSE(sim::Exists(std::string(kInstall) + "\\README.TXT"));
    EXPECT_EQ(endSessionAnswers, std::vector<LRESULT>{FALSE});
    // The progress window stayed until the work was done, then the question.
    std::vector<sim::DialogRecord> windows = sim::ModelessDialogs();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_LT(Entry("DestroyWindow("), Entry("MessageBoxA("));
    EXPECT_EQ(sim::MessageBoxes().size(), 1u);
    EXPECT_TRUE(BystandersIntact());
    // Once the work is done the main window is an ordinary window again.
    EXPECT_EQ(sim::JournalOf("DestroyWindow").size(), 2u);  // the progress window, the main
}

// The texts follow the user's language; a module without them gives English.
struct LanguageCase {
    const char* name;
    bool moduleHasTexts;
};

class ProgressLanguageTest : public ProgressTest,
                             public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(ProgressLanguageTest, StepLinesAndCountComeFromTheModuleElseInEnglish) {
    const LanguageCase& c = GetParam();
    std::map<UINT, std::string> german = {{1024, "Waypoint Keeper deinstallieren"},
                                          {1029, "Jetzt neu starten?"}};
    if (c.moduleHasTexts) {
        german[1043] = "Der Planer wird beendet";
        german[1044] = "Daten werden entfernt";
        german[1047] = "%s Dateien entfernt";
    }
    sim::SetLanguageAbbreviation("DEU");
    sim::SetThousandSeparator(".");
    sim::MakeLibrary(kGermanModule, german);
    MakeItLong(1200);

    EXPECT_EQ(Start(""), 0);

    std::vector<sim::DialogRecord> windows = sim::ModelessDialogs();
    ASSERT_EQ(windows.size(), 1u);
    std::vector<std::string> steps = TextsOf(windows[0], kControlStepLine);
    ASSERT_GE(steps.size(), 2u);
    std::vector<std::string> counts = TextsOf(windows[0], kControlFileCount);
    if (c.moduleHasTexts) {
        EXPECT_EQ(steps[0], "Der Planer wird beendet");
        EXPECT_EQ(steps[1], "Daten werden entfernt");
        EXPECT_NE(std::find_if(counts.begin(), counts.end(),
                               [](const std::string& text) {
                                   return text.size() > 16 && text[1] == '.' &&
                                          text.substr(5) == " Dateien entfernt";
                               }),
                  counts.end())
            << "a count of thousands, with the user's separator";
        // An id the module lacks comes from the executable.
        EXPECT_NE(std::find(steps.begin(), steps.end(), ExecutableText(1045)), steps.end());
    } else {
        EXPECT_EQ(steps[0], ExecutableText(1043));
        EXPECT_EQ(steps[1], ExecutableText(1044));
        EXPECT_NE(std::find_if(counts.begin(), counts.end(),
                               [](const std::string& text) {
                                   return text.size() > 6 && text[1] == '.' &&
                                          text.substr(5) == " files removed";
                               }),
                  counts.end())
            << "a count of thousands, with the user's separator";
    }
    EXPECT_TRUE(windows[0].destroyed);
}

struct SeparatorCase {
    UINT codePage;
    const char* separator;  // the locale's, in Unicode (UTF-8)
    const char* shown;      // as the count line must hold it
};

class ProgressSeparatorTest : public ProgressTest,
                              public ::testing::WithParamInterface<SeparatorCase> {};

// The count line is in the program's code page: under UTF-8 the French
// no-break space is two bytes, never the lone 0xA0 of the locale's code page
// 1252, which UTF-8 cannot read.
TEST_P(ProgressSeparatorTest, TheSeparatorComesInTheProgramsCodePage) {
    const SeparatorCase& c = GetParam();
    sim::SetCodePage(c.codePage);
    sim::SetThousandSeparator(c.separator);
    MakeItLong(1200);

    EXPECT_EQ(Start(""), 0);

    std::vector<sim::DialogRecord> windows = sim::ModelessDialogs();
    ASSERT_EQ(windows.size(), 1u);
    std::string expected = std::string("1") + c.shown;
    bool found = false;
    for (const std::string& text : TextsOf(windows[0], kControlFileCount)) {
        found = found || text.compare(0, expected.size(), expected) == 0;
    }
    EXPECT_TRUE(found) << "a count of thousands, with the separator as " << c.shown;
}

INSTANTIATE_TEST_SUITE_P(CodePages, ProgressSeparatorTest,
                         ::testing::Values(SeparatorCase{1252, "\u00A0", "\xA0"},
                                           SeparatorCase{CP_UTF8, "\u00A0", "\xC2\xA0"},
                                           SeparatorCase{CP_UTF8, "\u202F", "\xE2\x80\xAF"},
                                           SeparatorCase{CP_UTF8, ".", "."}),
                         [](const ::testing::TestParamInfo<SeparatorCase>& info) {
                             return "cp" + std::to_string(info.param.codePage) + "_" +
                                    std::to_string(info.index);
                         });

INSTANTIATE_TEST_SUITE_P(Modules, ProgressLanguageTest,
                         ::testing::Values(LanguageCase{"module with the texts", true},
                                           LanguageCase{"module without them", false}),
                         [](const ::testing::TestParamInfo<LanguageCase>& info) {
                             return CaseName(info.param.name);
                         });

}  // namespace
