// Starting external programs and waiting for them: the command line, the
// process flags, the wait, the cursor, the handles, and the registration
// tool's warning.
#include <string>
#include <vector>

#include "actions/external.h"
#include "base/events.h"
#include "tests/native/test_support.h"

namespace {

// Runs RunAndWait, BuildCommandLine and UnregisterServer against the simulated machine of the sim
// namespace, with no real process involved. A test plants a program with a chosen wait behaviour,
// makes one call, then reads back what the simulation noted: journal entries with arguments and
// results, started command lines, message boxes, open handles and the current cursor. The journal
// is cleared after the setup, since many checks count its entries exactly. UnregisterServer is
// checked through the same records, because its tool shows up there as a started program.
const char kScheduler[] = "C:\\Program Files\\Kestrova\\Waypoint Keeper\\WKSCHED.EXE";
const char kHook[] = "C:\\Program Files\\Kestrova\\Waypoint Keeper\\WKHOOK.DLL";

// The common starting state: a main window that can own a message box, and the arrow as the cursor
// that has to be back after a run.
class ExternalTest : public MachineTest {
   protected:
    void SetUp() override {
        MachineTest::SetUp();
        sim::SetExecutableStrings(ExecutableStringTable());
        LanguageModule = AppState.Instance;
        AppState.MainWindow = MakeTestWindow();
        arrow_ = LoadCursorA(NULL, IDC_ARROW);
        SetCursor(arrow_);
        // This comes last, so that calls made while setting up do not appear in the journal that
        // the tests count.
        sim::ClearJournal();
    }

    // A program whose run records the cursor that was current meanwhile.
    void MakeWatchedProgram(const std::string& path, int waitTimeouts, bool waitFails = false) {
        // waitTimeouts is how many waits answer 258 before one answers 0, so 3 gives 258, 258,
        // 258, 0. With waitFails and no timeouts the first wait answers 4294967295.
        sim::Program program;
        program.waitTimeouts = waitTimeouts;
        program.waitFails = waitFails;
        // The callback writes into the fixture through this, so the planted program must not be
        // run after the test object is gone.
        program.onRun = [this](const std::string&) { cursorWhileRunning_ = sim::CurrentCursor(); };
        sim::MakeProgram(path, program);
    }

    // Adds the quotes without escaping anything, so the path must not hold a quote itself.
    static std::string Quoted(const std::string& path) {
        return "\"" + path + "\"";
    }

    HCURSOR arrow_ = NULL;
    // Stays NULL until a watched program runs, so comparing it with the wait cursor also shows
    // that the program did run.
    HCURSOR cursorWhileRunning_ = NULL;
};

// Takes the text behind the last " = " of each journal entry, so an equals sign among the
// arguments does no harm. An entry must contain that separator. The numbers are decimal: 258 is
// WAIT_TIMEOUT, 0 is WAIT_OBJECT_0 and 4294967295 is WAIT_FAILED.
std::vector<std::string> Results(const std::vector<std::string>& entries) {
    std::vector<std::string> results;
    for (const std::string& entry : entries) {
        results.push_back(entry.substr(entry.rfind(" = ") + 3));
    }
    return results;
}

// ---- RunAndWait ----------------------------------------------------------------

TEST_F(ExternalTest, StartsTheQuotedProgramWithTheFlagsOfTheSystemAndWaitsForIt) {
    MakeWatchedProgram(kScheduler, 3);

    EXPECT_EQ(RunAndWait(kScheduler, "/KILL"), TRUE);

    const std::string commandLine = Quoted(kScheduler) + " /KILL";
    EXPECT_EQ(sim::StartedCommandLines(), std::vector<std::string>{commandLine});
    // No application name, no security attributes, handles inherited, normal
    // priority alone, the environment and folder inherited, cb the size.
    EXPECT_EQ(sim::JournalOf("CreateProcessA"),
              std::vector<std::string>{"CreateProcessA(NULL, " + commandLine +
                                       ", NULL, NULL, 1, 0x20, NULL, NULL, {cb=" +
                                       std::to_string(sizeof(STARTUPINFOA)) + "}) = 1"});
    std::vector<std::string> waits = sim::JournalOf("WaitForSingleObject");
    EXPECT_EQ(Results(waits), (std::vector<std::string>{"258", "258", "258", "0"}));
    // The next line reads the first entry, so an empty list has to end the test here.
    ASSERT_FALSE(waits.empty());
    // "WaitForSingleObject(" is 20 characters long, so the text from there to the first comma is
    // the handle. Its value is not known beforehand; it is taken from the first wait and then
    // required in the others.
    std::string process = waits[0].substr(20, waits[0].find(',') - 20);
    for (const std::string& wait : waits) {
        // Interactive mode: steps of 50 ms, so that the progress window can
        // answer its messages between two.
        EXPECT_EQ(wait.rfind("WaitForSingleObject(" + process + ", 50) = ", 0), 0u) << wait;
    }
    std::vector<std::string> closes = sim::JournalOf("CloseHandle");
    ASSERT_EQ(closes.size(), 2u);
    // The process handle is closed first. The other close is not tied to a particular handle, but
    // the count of open handles below shows that none is left.
    EXPECT_EQ(closes[0], "CloseHandle(" + process + ") = 1");
    EXPECT_EQ(sim::OpenHandleCount(), 0);
    EXPECT_EQ(cursorWhileRunning_, sim::WaitCursor());
    EXPECT_EQ(sim::CurrentCursor(), arrow_);
}

// One run of the program in one mode; timeouts and fails go to MakeWatchedProgram, and results is
// what the journal must then show.
struct WaitCase {
    const char* name;
    bool quiet;
    int timeouts;
    bool fails;
    std::vector<std::string> results;  // of the waits, in order
};

// Any answer but WAIT_TIMEOUT ends the wait, a failed one included.
std::vector<WaitCase> WaitCases() {
    const std::vector<std::string> aWhile = {"258", "258", "258", "258", "258", "258", "0"};
    return {
        {"ends at once", false, 0, false, {"0"}},
        {"runs a while", false, 6, false, aWhile},
        {"wait fails", false, 0, true, {"4294967295"}},
        {"ends at once, quiet", true, 0, false, {"0"}},
        {"runs a while, quiet", true, 6, false, aWhile},
        {"wait fails, quiet", true, 0, true, {"4294967295"}},
    };
}

// The StillWorking ticks of a run, with the clock at each.
std::vector<DWORD> StillWorkingTimes;
// A plain function without a context argument, which is why the times go into a variable outside
// the fixture.
void NoteStillWorking() {
    StillWorkingTimes.push_back(sim::Clock());
}
// Only the last slot is filled, the one that hears StillWorking.
const RunListener kTickCounter = {NULL, NULL, NULL, NULL, NULL, NoteStillWorking};

class WaitTest : public ExternalTest, public ::testing::WithParamInterface<WaitCase> {};

// Interactive mode waits in steps of 50 ms, quiet mode in steps of 200 ms;
// after every step that timed out the listeners hear StillWorking.
TEST_P(WaitTest, GoesOnInStepsOfItsModeWhileItTimesOutAndTellsEachStep) {
    const WaitCase& c = GetParam();
    AppState.Quiet = c.quiet;
    sim::ClearJournal();
    MakeWatchedProgram(kScheduler, c.timeouts, c.fails);
    cursorWhileRunning_ = NULL;
    // The list outlives a single case, so ticks of the case before would otherwise be counted
    // here.
    StillWorkingTimes.clear();
    AddRunListener(&kTickCounter);
    const DWORD start = sim::Clock();

    // TRUE is expected even where the wait fails: the result tells that the program was started,
    // not how the wait ended.
    EXPECT_EQ(RunAndWait(kScheduler, "/KILL"), TRUE);
    // Done straight after the run, so that later tests do not add ticks to the list.
    RemoveRunListeners();

    const DWORD step = c.quiet ? 200 : 50;
    EXPECT_EQ(Results(sim::JournalOf("WaitForSingleObject")), c.results);
    for (const std::string& wait : sim::JournalOf("WaitForSingleObject")) {
        EXPECT_NE(wait.find(", " + std::to_string(step) + ") = "), std::string::npos) << wait;
    }
    // The clock moves on by one step per timed-out wait. Six timeouts in quiet mode give start +
    // 200 up to start + 1200, in interactive mode start + 50 up to start + 300. Without a timeout
    // the list is empty, as the final wait gives no tick.
    std::vector<DWORD> expected;
    for (int i = 1; i <= c.timeouts; ++i) {
        expected.push_back(start + step * static_cast<DWORD>(i));
    }
    EXPECT_EQ(StillWorkingTimes, expected);
    EXPECT_EQ(sim::JournalOf("CloseHandle").size(), 2u);
    EXPECT_EQ(sim::OpenHandleCount(), 0);
    EXPECT_EQ(cursorWhileRunning_, sim::WaitCursor());
    EXPECT_EQ(sim::CurrentCursor(), arrow_);
}

INSTANTIATE_TEST_SUITE_P(Cases, WaitTest, ::testing::ValuesIn(WaitCases()),
                         [](const ::testing::TestParamInfo<WaitCase>& info) {
                             // Test names may hold only letters, digits and underscores, while
                             // these labels have blanks and commas, so they go through CaseName.
                             return CaseName(std::string(info.param.name));
                         });

// Whether the arrow (else no cursor at all) was showing before the start.
class CannotStartTest : public ExternalTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CannotStartTest, AProgramThatCannotStartGivesZeroAndTheCursorBack) {
    // With NULL as the earlier cursor, code that simply set the arrow after a failure would not
    // pass; the cursor found before must come back.
    const HCURSOR before = GetParam() ? arrow_ : NULL;
    SetCursor(before);
    sim::ClearJournal();

    EXPECT_EQ(RunAndWait("C:\\Nowhere\\MISSING.EXE", "/KILL"), FALSE);

    // One attempt and no second try; as nothing started, there is no handle to wait for or to
    // close.
    EXPECT_EQ(sim::JournalOf("CreateProcessA").size(), 1u);
    EXPECT_TRUE(sim::StartedCommandLines().empty());
    EXPECT_TRUE(sim::JournalOf("WaitForSingleObject").empty());
    EXPECT_TRUE(sim::JournalOf("CloseHandle").empty());
    EXPECT_EQ(sim::CurrentCursor(), before);
    EXPECT_EQ(sim::OpenHandleCount(), 0);
    // RunAndWait reports a failed start only by its result. The warning is shown when
    // UnregisterServer is the caller, see MissingToolTest.
    EXPECT_TRUE(sim::MessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Cursors, CannotStartTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ArrowBefore" : "NoCursorBefore");
                         });

TEST_F(ExternalTest, TheArgumentTextIsPassedOnUnchanged) {
    const std::string program = "C:\\Program Files\\Tool Box\\RUN ME.EXE";
    MakeWatchedProgram(program, 0);
    // Inner quotes, doubled blanks and percent signs would come out altered if the text were
    // trimmed, split and rejoined, or used as a format.
    const std::string arguments = "-x \"C:\\a b\\c.dll\"  /q  %s %%";

    EXPECT_EQ(RunAndWait(program.c_str(), arguments.c_str()), TRUE);

    EXPECT_EQ(sim::StartedCommandLines(),
              std::vector<std::string>{Quoted(program) + " " + arguments});
}

// The command line holds 520 characters with the zero: a double quote, the
// program, a double quote, a blank, the arguments.
class LongArgumentsTest : public ExternalTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(LongArgumentsTest, ACommandLineThatWouldNotFitIsNotStarted) {
    const size_t argumentLength = GetParam();
    // 3 characters for the drive, 250 for the folder and 6 for "\P.EXE" make 259, the longest path
    // that fits MAX_PATH with its zero.
    const std::string program = "C:\\" + std::string(250, 'p') + "\\P.EXE";
    ASSERT_EQ(program.size(), 259u);
    MakeWatchedProgram(program, 1);
    sim::ClearJournal();
    const std::string arguments(argumentLength, 'a');
    // The 3 stands for two quotes and the blank, and 519 is the room without the zero. With 257
    // argument characters the sum is 3 + 259 + 257 = 519 and fits; with 258 it is 520 and does
    // not.
    bool fits = 3 + program.size() + argumentLength <= 519;

    EXPECT_EQ(RunAndWait(program.c_str(), arguments.c_str()), fits ? TRUE : FALSE);

    // A line that is too long must be refused before CreateProcessA is called, not cut off and
    // started.
    EXPECT_EQ(sim::JournalOf("CreateProcessA").size(), fits ? 1u : 0u);
    if (fits) {
        ASSERT_FALSE(sim::StartedCommandLines().empty());
        EXPECT_EQ(sim::StartedCommandLines().back(), Quoted(program) + " " + arguments);
    }
    EXPECT_EQ(sim::CurrentCursor(), arrow_);
    EXPECT_EQ(sim::OpenHandleCount(), 0);
    EXPECT_EQ(sim::StartedCommandLines().size(), fits ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongArgumentsTest, ::testing::Values<size_t>(257u, 258u, 400u),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return "Arguments" + std::to_string(info.param);
                         });

// The program has 8 characters, so quotes and blank bring it to 11 before the arguments. "/KILL"
// makes 16, which fills the buffer and leaves no room for the zero.
TEST(BuildCommandLine, RefusesWhatWouldNotFitAndEmptiesTheOutput) {
    char out[16];
    EXPECT_TRUE(BuildCommandLine(out, sizeof(out), "C:\\A.EXE", "/K"));  // 13 characters
    EXPECT_STREQ(out, "\"C:\\A.EXE\" /K");
    EXPECT_TRUE(BuildCommandLine(out, sizeof(out), "C:\\A.EXE", "/KIL"));  // 15: fits
    EXPECT_STREQ(out, "\"C:\\A.EXE\" /KIL");
    EXPECT_FALSE(BuildCommandLine(out, sizeof(out), "C:\\A.EXE", "/KILL"));
    EXPECT_STREQ(out, "");
    // The size passed is 3 although the array is larger: the limit is the argument, and here not
    // even the quoted program fits.
    EXPECT_FALSE(BuildCommandLine(out, 3, "C:\\A.EXE", ""));
    EXPECT_STREQ(out, "");
}

// ---- UnregisterServer --------------------------------------------------------------

TEST_F(ExternalTest, TheRegistrationToolGetsTheQuotedServerBehindItsSwitches) {
    sim::RegSetText(HKEY_LOCAL_MACHINE, std::string(kHookClassKey) + "\\InprocServer32", "", kHook);
    std::vector<std::string> seen;
    sim::Program tool;
    tool.waitTimeouts = 2;
    // The tool's effect is played by removing the class key, so the key's absence afterwards shows
    // that the tool ran. The list is captured by reference and must outlive the run.
    tool.onRun = [&seen](const std::string& commandLine) {
        seen.push_back(commandLine);
        sim::RegRemoveKey(HKEY_LOCAL_MACHINE, kHookClassKey);
    };
    sim::MakeProgram(kRegistrationTool, tool);

    UnregisterServer(kHook);

    const std::string expected =
        std::string("\"C:\\WINDOWS\\SYSTEM32\\REGSVR32.EXE\" -u -s \"") + kHook + "\"";
    EXPECT_EQ(seen, std::vector<std::string>{expected});
    EXPECT_EQ(sim::StartedCommandLines(), std::vector<std::string>{expected});
    EXPECT_FALSE(sim::RegHasKey(HKEY_LOCAL_MACHINE, kHookClassKey));
    EXPECT_TRUE(sim::MessageBoxes().empty());
    EXPECT_EQ(sim::OpenHandleCount(), 0);
    EXPECT_EQ(sim::CurrentCursor(), arrow_);
}

TEST_F(ExternalTest, TheToolIsTakenFromTheSystemFolder) {
    sim::SetSystemFolder("D:\\WINNT\\system32");
    sim::MakeProgram("D:\\WINNT\\system32\\REGSVR32.EXE", sim::Program{});
    // Both places hold a tool, so a fixed path would start this one without any error; only the
    // command line shows which was chosen.
    sim::MakeProgram(kRegistrationTool, sim::Program{});  // not the system folder now

    UnregisterServer(kHook);

    EXPECT_EQ(sim::StartedCommandLines(),
              std::vector<std::string>{
                  std::string("\"D:\\WINNT\\system32\\REGSVR32.EXE\" -u -s \"") + kHook + "\""});
}

// A tool that starts but fails (the library is missing) reports nothing.
TEST_F(ExternalTest, AToolThatFailsToUnregisterShowsNothing) {
    sim::MakeProgram(kRegistrationTool, sim::Program{});

    UnregisterServer("C:\\Nowhere\\WKHOOK.DLL");

    // It is enough for UnregisterServer that the tool started; whether the library was really
    // unregistered is not reported.
    EXPECT_EQ(sim::StartedCommandLines().size(), 1u);
    EXPECT_TRUE(sim::MessageBoxes().empty());
}

struct WarningCase {
    const char* name;
    const char* systemFolder;
    BOOL silent;  // no box when set
};

class MissingToolTest : public ExternalTest, public ::testing::WithParamInterface<WarningCase> {};

// No tool is planted, so the start fails in whichever system folder the case names.
TEST_P(MissingToolTest, IsWarnedAboutUnlessSilent) {
    const WarningCase& c = GetParam();
    sim::SetSystemFolder(c.systemFolder);
    AppState.Silent = c.silent;

    UnregisterServer(kHook);

    // Silent suppresses only the box; the start is still tried once.
    EXPECT_EQ(sim::JournalOf("CreateProcessA").size(), 1u);
    if (c.silent) {
        EXPECT_TRUE(sim::MessageBoxes().empty());
    } else {
        ASSERT_EQ(sim::MessageBoxes().size(), 1u);
        const sim::MessageBoxRecord& box = sim::MessageBoxes()[0];
        EXPECT_EQ(box.owner, AppState.MainWindow);
        // The path in the text follows the system folder of the case and stands without the quotes
        // of the command line.
        EXPECT_EQ(box.text,
                  ExecutableTextWith(1033, std::string(c.systemFolder) + "\\REGSVR32.EXE"));
        EXPECT_EQ(box.caption, ExecutableText(1024));
        EXPECT_EQ(box.type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
        // Pins the number as well as the names: MB_OK is 0 and MB_ICONEXCLAMATION is 0x30.
        EXPECT_EQ(box.type, 0x30u);
    }
    EXPECT_EQ(sim::CurrentCursor(), arrow_);
    EXPECT_EQ(sim::OpenHandleCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, MissingToolTest,
    ::testing::Values(WarningCase{"missing", "C:\\WINDOWS\\SYSTEM32", FALSE},
                      WarningCase{"missing, silent", "C:\\WINDOWS\\SYSTEM32", TRUE},
                      WarningCase{"missing in another system folder", "C:\\WINNT\\System32",
                                  FALSE}),
    [](const ::testing::TestParamInfo<WarningCase>& info) { return CaseName(info.param.name); });

// "-u -s ", the quotes and the server path must fit 260 characters with the
// zero; what would not is not started, and warned about as a tool that
// cannot be started.
struct ArgumentRoomCase {
    // The switches with their blanks take 6 characters and the quotes 2, so 251 gives 259 and fits
    // with the zero, while 252 gives 260 and does not.
    size_t serverLength;
    BOOL silent;
};

class ArgumentRoomTest : public ExternalTest,
                         public ::testing::WithParamInterface<ArgumentRoomCase> {};

TEST_P(ArgumentRoomTest, ArgumentsThatWouldNotFitAreNotStarted) {
    const size_t length = GetParam().serverLength;
    const BOOL silent = GetParam().silent;
    sim::MakeProgram(kRegistrationTool, sim::Program{});
    AppState.Silent = silent;
    // The drive takes 3 characters and "\WKHOOK.DLL" takes 11, hence the 14; a length of 251 gets
    // 237 filler characters. A length below 14 would wrap around, as size_t has no sign.
    std::string server = "C:\\" + std::string(length - 14, 's') + "\\WKHOOK.DLL";
    ASSERT_EQ(server.size(), length);

    UnregisterServer(server.c_str());

    bool fits = length == 251u;
    // The tool is planted and could be started, so a missing call here comes from the length of
    // the arguments alone.
    EXPECT_EQ(sim::JournalOf("CreateProcessA").size(), fits ? 1u : 0u);
    if (fits) {
        EXPECT_EQ(sim::StartedCommandLines(),
                  std::vector<std::string>{Quoted(kRegistrationTool) + " -u -s " + Quoted(server)});
    }
    EXPECT_EQ(sim::MessageBoxes().size(), !fits && !silent ? 1u : 0u);
    if (!fits && !silent) {
        // The warning names the tool, not the server path that was too long.
        EXPECT_EQ(sim::MessageBoxes()[0].text, ExecutableTextWith(1033, kRegistrationTool));
    }
}

INSTANTIATE_TEST_SUITE_P(ServerPaths, ArgumentRoomTest,
                         ::testing::Values(ArgumentRoomCase{251, FALSE},
                                           ArgumentRoomCase{252, FALSE},
                                           ArgumentRoomCase{251, TRUE},
                                           ArgumentRoomCase{252, TRUE}),
                         [](const ::testing::TestParamInfo<ArgumentRoomCase>& info) {
                             return "Server" + std::to_string(info.param.serverLength) +
                                    (info.param.silent ? "Silent" : "");
                         });

}  // namespace
