// The log of every run, end to end through WinMain: which lines each kind of
// run leaves in it, and that a log that cannot be made or written changes
// nothing else: the uninstall's effects are those of a run without a log, and
// nothing that was at the log's name is touched.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "actions/external.h"
#include "app/run_log.h"
#include "app/winmain.h"
#include "tests/native/test_support.h"

namespace {

const char kInstall[] = "C:\\WK";
const char kData[] = "C:\\WK Data";
const char kTemp[] = "C:\\WINDOWS\\TEMP";

// The log's path in `folder` with number `number`, at the simulated local time.
std::string LogPath(const std::string& folder, int number) {
    return folder + "\\Waypoint Keeper Uninstall 2026-12-21 18-04-05 #" + std::to_string(number) +
           ".log";
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "a line without CR LF: " << text.substr(start);
        if (end == std::string::npos) {
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The text of a line after its milliseconds.
std::string Body(const std::string& line) {
    size_t cut = line.find_first_not_of(' ');
    cut = line.find("  ", cut);
    return cut == std::string::npos ? "" : line.substr(cut + 2);
}

class RunLogTest : public MachineTest {
   protected:
    void SetUp() override {
        MachineTest::SetUp();
        Plant();
    }
    // The product as installed, a temporary folder, no answer scripted yet.
    static void Plant() {
        sim::SetExecutableStrings(ExecutableStringTable());
        sim::MakeFile("C:\\WINDOWS\\WKUNINSTALL.EXE", "uninstaller");
        sim::MakeFile("C:\\WKINFO.TXT", "information");
        PlantInstalledProduct(kInstall, kData);
        sim::MakeFolder(kTemp);
        sim::SetElevation(sim::Elevation::Yes);
        ResetAppState();
    }
    static int Start(const std::string& commandLine) {
        sim::SetCommandLine("\"C:\\WINDOWS\\WKUNINSTALL.EXE\" " + commandLine);
        std::string arguments = commandLine;
        arguments.push_back('\0');
        return WinMain(sim::ExecutableModule(), NULL, &arguments[0], SW_SHOW);
    }
    // The bodies of the log's lines, checking each line's form on the way:
    // milliseconds, two blanks, a text.
    static std::vector<std::string> LogBodies(int number = 1) {
        std::vector<std::string> bodies;
        for (const std::string& line : Lines(sim::Content(LogPath(kTemp, number)))) {
            EXPECT_GE(line.size(), 9u);
            EXPECT_NE(line.find_first_of("0123456789"), std::string::npos) << line;
            bodies.push_back(Body(line));
        }
        return bodies;
    }
};

// Each part must be found in a line of its own, in this order.
void ExpectInOrder(const std::vector<std::string>& bodies, const std::vector<std::string>& parts) {
    size_t at = 0;
    for (const std::string& part : parts) {
        while (at < bodies.size() && bodies[at].find(part) == std::string::npos) {
            ++at;
        }
        EXPECT_LT(at, bodies.size()) << "not found in order: " << part;
        if (at == bodies.size()) {
            std::string all;
            for (const std::string& body : bodies) {
                all += body + "\n";
            }
            ADD_FAILURE() << all;
            return;
        }
        ++at;
    }
}

bool Has(const std::vector<std::string>& bodies, const std::string& part) {
    for (const std::string& body : bodies) {
        if (body.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// ---- The lines of each kind of run --------------------------------------------

struct LogCase {
    const char* name;
    const char* commandLine;
    std::function<void()> arrange;
    int exitCode;
    std::vector<std::string> lines;   // in this order
    std::vector<std::string> absent;  // nowhere
};

class RunLogLinesTest : public RunLogTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(RunLogLinesTest, TellsWhatWentWhatStayedAndWhy) {
    const LogCase& c = GetParam();
    if (c.arrange) {
        c.arrange();
    }
    EXPECT_EQ(Start(c.commandLine), c.exitCode);
    std::vector<std::string> bodies = LogBodies();
    ASSERT_FALSE(bodies.empty());
    ExpectInOrder(bodies, c.lines);
    for (const std::string& part : c.absent) {
        EXPECT_FALSE(Has(bodies, part)) << part;
    }
    // The header, the command line first, the exit code last.
    EXPECT_EQ(bodies[1],
              std::string("Command line \"C:\\WINDOWS\\WKUNINSTALL.EXE\" ") + c.commandLine);
    EXPECT_EQ(bodies.back().rfind("Exit code " + std::to_string(c.exitCode) + ", restart ", 0), 0u)
        << bodies.back();
    EXPECT_FALSE(sim::Exists(LogPath(kTemp, 2)));  // one log per run
    EXPECT_EQ(sim::OpenHandleCount(), 0);
}

const char kHeader[] =
    "Waypoint Keeper Uninstall 1.00.01, quiet mode, Windows 5.1.2600 NT, code page 1252, "
    "elevated yes, 64-bit no";

const LogCase kLogCases[] = {
    {"WholeQuietUninstall",
     "/Q",
     nullptr,
     0,
     {kHeader, "Folders \"C:\\WK\" \"C:\\WK Data\"", "Begin shortcuts",
      "End shortcuts: 3 files, 1 folders removed; 0 at restart; 0 left",
      "Ran \"C:\\WINDOWS\\SYSTEM32\\REGSVR32.EXE\" -u -s \"C:\\WK\\WKHOOK.DLL\": exit code 0",
      "Ran \"C:\\WK\\WKSCHED.EXE\" /KILL: exit code 0, 200 ms", "Begin data folder",
      "End data folder: 5 files, 6 folders removed; 0 at restart; 0 left",
      "End program folder's files: 4 files, 0 folders removed; 0 at restart; 0 left",
      "End prune the program folder: 0 files, 1 folders removed",
      "End hook library: 0 files, 0 folders removed",
      "End information file: 1 files, 0 folders removed", "End settings",
      "Begin Add/Remove Programs entry", "Exit code 0, restart not needed"},
     {"Left "}},
    {"FileInUse",
     "/Q",
     [] { sim::SetInUse("C:\\WK\\WKUI.DLL"); },
     ERROR_SUCCESS_REBOOT_REQUIRED,
     {"Left C:\\WK\\WKUI.DLL: in use, deleted at the next start-up, error 5",
      "End program folder's files: 3 files, 0 folders removed; 1 at restart; 0 left",
      "Exit code 3010, restart needed"},
     {"Begin hook library"}},
    {"ProtectedDataFolder",
     "/Q",
     [] { sim::RegSetText(HKEY_LOCAL_MACHINE, kSettingsKey, "DataFolder", "C:\\WINDOWS"); },
     0,
     // Judged before the first step: the data step then finds nothing to do.
     {"Folders \"C:\\WK\" \"C:\\WINDOWS\"", "Left C:\\WINDOWS: protected folder, error 0",
      "Begin data folder", "End data folder: 0 files, 0 folders removed; 0 at restart; 0 left"},
     {}},
    {"LinkInTheDataFolder",
     "/Q",
     [] {
         sim::MakeFile("C:\\Elsewhere\\KEEP.TXT", "keep");
         sim::MakeLink("C:\\WK Data\\Latest\\Away", "C:\\Elsewhere");
     },
     0,
     {"Left C:\\WK Data\\Latest\\Away: link, not followed, error 0",
      "Left C:\\WK Data\\Latest: refused, error 145", "Left C:\\WK Data: refused, error 145",
      "End data folder: 5 files, 4 folders removed; 0 at restart; 3 left"},
     {}},
    {"EntryWithoutANameOfItsOwn",
     "/Q",
     [] {
         sim::MakeFile("C:\\WK Data\\Latest\\\xE6\x96\x87.DAT", "x");
         sim::SetShortName("C:\\WK Data\\Latest\\\xE6\x96\x87.DAT", "");
     },
     0,
     {"Left C:\\WK Data\\Latest\\: no name of its own, error 0"},
     {}},
    {"SchedulerWaitRunsOutInQuietMode",
     "/Q",
     [] {
         sim::Program scheduler;
         scheduler.waitTimeouts = static_cast<int>(kQuietWaitLimit / kWaitStep) * 2;
         sim::MakeProgram("C:\\WK\\WKSCHED.EXE", scheduler);
     },
     ERROR_SUCCESS_REBOOT_REQUIRED,
     {"Ran \"C:\\WK\\WKSCHED.EXE\" /KILL: wait ran out, still running, code 259, " +
          std::to_string(kQuietWaitLimit) + " ms",
      "Left C:\\WK\\WKHOOK.DLL: in use, deleted at the next start-up, error 5",
      "Exit code 3010, restart needed"},
     {}},
    {"CleanupWithTheProductsFilesStillThere",
     "/C",
     nullptr,
     0,
     // A product still installed keeps everything, its hook library too.
     {"Uninstall 1.00.01, cleanup mode, ", "Folders \"C:\\WK\" \"\"",
      "Left C:\\WK: still holds the product's files: settings kept, error 0",
      "Exit code 0, restart not needed"},
     {"Begin hook library", "Begin settings", "Begin information file"}},
};

INSTANTIATE_TEST_SUITE_P(Runs, RunLogLinesTest, ::testing::ValuesIn(kLogCases),
                         [](const ::testing::TestParamInfo<LogCase>& info) {
                             return std::string(info.param.name);
                         });

// The interactive run, with the dialog's OK and the restart question
// declined, and a run on the 9x family, which has no elevation to tell.
TEST_F(RunLogTest, InteractiveRunTellsItsModeAndItsSteps) {
    sim::ScriptMessageBoxAnswers({IDCANCEL});
    EXPECT_EQ(Start(""), 0);
    std::vector<std::string> bodies = LogBodies();
    ExpectInOrder(bodies, {"interactive mode", "Begin shortcuts", "End prune the program folder",
                           "Exit code 0, restart not needed"});
    EXPECT_TRUE(sim::ExitWindowsRequests().empty());
}

TEST_F(RunLogTest, OnWindows9xTheHeaderAsksNoToken) {
    sim::SetWindows9x(true);
    EXPECT_EQ(Start("/C"), 0);
    std::vector<std::string> bodies = LogBodies();
    ASSERT_FALSE(bodies.empty());
    EXPECT_NE(bodies[0].find(" 9x, code page 1252, elevated no (9x), 64-bit no"), std::string::npos)
        << bodies[0];
    EXPECT_TRUE(sim::JournalOf("OpenProcessToken").empty());
}

// The milliseconds of each line count from the start of the run.
TEST_F(RunLogTest, EachLineTellsTheMillisecondsSinceTheStart) {
    sim::AdvanceClock(123456);
    sim::Program scheduler;
    scheduler.waitTimeouts = 5;
    scheduler.exitCode = 7;
    sim::MakeProgram("C:\\WK\\WKSCHED.EXE", scheduler);
    // This scheduler keeps the hook library: the run ends with 3010.
    EXPECT_EQ(Start("/Q /K"), ERROR_SUCCESS_REBOOT_REQUIRED);
    std::vector<std::string> lines = Lines(sim::Content(LogPath(kTemp, 1)));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().substr(0, 8), "     0  ");
    // The registration tool's two waits of 200 ms, then the scheduler's five.
    EXPECT_EQ(lines.back().substr(0, 8), "  1400  ") << lines.back();
    ExpectInOrder(LogBodies(), {"Ran \"C:\\WK\\WKSCHED.EXE\" /KILL: exit code 7, 1000 ms"});
}

// Beyond kRunLogLeftLines entries that stayed, the rest are counted on one line.
TEST_F(RunLogTest, EntriesThatStayedAreListedUpToTheLimitThenCounted) {
    const DWORD extra = 25;
    for (DWORD i = 0; i < kRunLogLeftLines + extra; ++i) {
        std::string file = "C:\\WK Data\\Latest\\F" + std::to_string(i) + ".DAT";
        sim::MakeFile(file, "x");
        sim::SetInUse(file);
    }
    EXPECT_EQ(Start("/Q"), ERROR_SUCCESS_REBOOT_REQUIRED);
    std::vector<std::string> bodies = LogBodies();
    size_t listed = 0;
    for (const std::string& body : bodies) {
        listed += body.rfind("Left ", 0) == 0 && body.find(", not listed") == std::string::npos;
    }
    EXPECT_EQ(listed, kRunLogLeftLines);
    // The data subfolder and the data folder stay too: two more, not listed.
    ExpectInOrder(bodies, {"End data folder: 5 files, 4 folders removed; " +
                               std::to_string(kRunLogLeftLines + extra) + " at restart; 2 left",
                           "Left " + std::to_string(extra + 2) + " more, not listed",
                           "Exit code 3010, restart needed"});
}

// ---- A log that cannot be made or written ---------------------------------------

struct BadInput {
    const char* name;
    std::function<void()> arrange;
    int logNumber;  // where the log goes, 0 for nowhere
};

class RunLogBadInputTest : public RunLogTest, public ::testing::WithParamInterface<BadInput> {};

// What a quiet run leaves, the temporary folder and the target of a planted
// link aside.
struct Outcome {
    int code;
    std::string registry;
    std::vector<std::string> tree;
    std::vector<std::string> pending;
};

Outcome Observe(int code) {
    Outcome outcome{code, sim::RegDump(), {}, sim::PendingDeletes()};
    for (const std::string& line : sim::Tree()) {
        if (line.rfind("C:\\WINDOWS\\TEMP", 0) != 0 && line.rfind("C:\\T", 0) != 0 &&
            line.rfind("C:\\Target", 0) != 0) {
            outcome.tree.push_back(line);
        }
    }
    return outcome;
}

TEST_P(RunLogBadInputTest, TheRunGoesOnAsWithoutALogAndNothingThereChanges) {
    // The run without any log: a temporary folder that does not exist.
    sim::SetInUse("C:\\WK\\WKUI.DLL");
    sim::RemovePath(kTemp);
    Outcome without = Observe(Start("/Q"));

    TearDown();
    MachineTest::SetUp();
    Plant();
    sim::SetInUse("C:\\WK\\WKUI.DLL");
    GetParam().arrange();
    std::vector<std::string> before = sim::Tree();
    std::string planted = sim::Exists(LogPath(kTemp, 1)) ? sim::Content(LogPath(kTemp, 1)) : "";
    Outcome with = Observe(Start("/Q"));

    EXPECT_EQ(with.code, without.code);
    EXPECT_EQ(with.registry, without.registry);
    EXPECT_EQ(with.tree, without.tree);
    EXPECT_EQ(with.pending, without.pending);
    EXPECT_EQ(sim::OpenHandleCount(), 0);
    // Whatever was in the temporary folder (or behind a link there) is as it was.
    for (const std::string& line : before) {
        if (line.rfind("C:\\WINDOWS\\TEMP", 0) == 0 || line.rfind("C:\\Target", 0) == 0) {
            EXPECT_NE(std::find(sim::Tree().begin(), sim::Tree().end(), line), sim::Tree().end())
                << "changed: " << line;
        }
    }
    if (!planted.empty()) {
        EXPECT_EQ(sim::Content(LogPath(kTemp, 1)), planted);
    }
    if (GetParam().logNumber > 0) {
        std::vector<std::string> bodies = LogBodies(GetParam().logNumber);
        ASSERT_FALSE(bodies.empty());
        EXPECT_EQ(bodies.back(), "Exit code 3010, restart needed");
    }
}

const BadInput kBadInputs[] = {
    {"TemporaryFolderMissing", [] { sim::RemovePath(kTemp); }, 0},
    {"TemporaryFolderUnwritable", [] { sim::SetUnreachable(kTemp, ERROR_ACCESS_DENIED); }, 0},
    {"TemporaryFolderLongerThanMaxPath",
     [] {
         std::string folder = PathOfLength("C:\\T", MAX_PATH + 10);
         sim::MakeFolder(folder);
         sim::SetEnvironment("TMP", folder);
     },
     0},
    {"LogNameWouldNotFit",
     [] {
         std::string folder = PathOfLength("C:\\T", MAX_PATH - 40);
         sim::MakeFolder(folder);
         sim::SetEnvironment("TMP", folder);
     },
     0},
    {"NameTakenByAFile", [] { sim::MakeFile(LogPath(kTemp, 1), "planted\r\n"); }, 2},
    {"NameTakenByAReadOnlyFile",
     [] { sim::MakeFile(LogPath(kTemp, 1), "planted", FILE_ATTRIBUTE_READONLY); }, 2},
    {"NameTakenByAFolder", [] { sim::MakeFile(LogPath(kTemp, 1) + "\\INSIDE.TXT", "in"); }, 2},
    {"NameTakenByALink",
     [] {
         sim::MakeFile("C:\\Target\\SYSTEM.DAT", "system");
         sim::MakeLink(LogPath(kTemp, 1), "C:\\Target");
     },
     2},
    {"EveryNameTaken",
     [] {
         for (UINT i = 1; i <= kRunLogNameTries; ++i) {
             sim::MakeFile(LogPath(kTemp, static_cast<int>(i)), "taken");
         }
     },
     0},
    {"DiskFullAtOnce", [] { sim::FillDiskAfterWrites(0); }, 0},
    {"DiskFullAfterTheHeader", [] { sim::FillDiskAfterWrites(1); }, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, RunLogBadInputTest, ::testing::ValuesIn(kBadInputs),
                         [](const ::testing::TestParamInfo<BadInput>& info) {
                             return std::string(info.param.name);
                         });

// A disk that fills keeps what was written before, and stops the log there.
TEST_F(RunLogTest, ADiskThatFillsKeepsTheLinesWrittenBefore) {
    sim::FillDiskAfterWrites(1);
    EXPECT_EQ(Start("/Q"), 0);
    std::vector<std::string> bodies = LogBodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], kHeader);
    EXPECT_EQ(sim::JournalOf("WriteFile").size(), 2u);  // the header, the failed one, no more
}

// The log is made with CREATE_NEW and nothing else, never inheritable, and
// shared for reading only, so an administrator can read it while it grows.
TEST_F(RunLogTest, TheLogIsOnlyEverCreatedNew) {
    sim::MakeFile(LogPath(kTemp, 1), "planted");
    EXPECT_EQ(Start("/Q"), 0);
    std::vector<std::string> creates = JournalContaining("Waypoint Keeper Uninstall 2026");
    ASSERT_EQ(creates.size(), 2u);
    EXPECT_EQ(creates[0],
              "CreateFileA(" + LogPath(kTemp, 1) + ", 0x40000000, 0x1, NULL, 1, 0x80, NULL) = -1");
    EXPECT_EQ(
        creates[1].rfind(
            "CreateFileA(" + LogPath(kTemp, 2) + ", 0x40000000, 0x1, NULL, 1, 0x80, NULL) = h", 0),
        0u)
        << creates[1];
}

}  // namespace
