// Deletion at the next start-up: MoveFileExA with MOVEFILE_DELAY_UNTIL_REBOOT,
// and on Windows 98 and Me, where that call is not implemented, a NUL= line
// in the [rename] section of WININIT.INI.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "files/restart_delete.h"
#include "tests/native/test_support.h"

namespace {

// The path is long and has blanks, so its short form differs from it; WininitTest expects the
// short form in the NUL= line.
const char kInUse[] = "C:\\Program Files\\Kestrova\\Waypoint Keeper\\WKHOOK.DLL";

std::string ShortPath(const std::string& path) {
    char buffer[MAX_PATH];
    DWORD length = GetShortPathNameA(path.c_str(), buffer, MAX_PATH);
    // GetShortPathNameA gives 0 on failure and, when the buffer is too small, the size it needs,
    // which is not below MAX_PATH. Both give an empty string, and the expected line then shrinks
    // to a bare "NUL=".
    return length > 0 && length < MAX_PATH ? std::string(buffer) : std::string();
}

// Runs AddRenameLine into an output of exactly `room` bytes on the heap, so
// that AddressSanitizer reports a byte written past it.
struct Added {
    // The value AddRenameLine returned; `text` holds that many bytes of the output, so a refusal
    // (0) has an empty text.
    DWORD length;
    std::string text;
};
Added AddLine(const std::string& ini, const std::string& shortPath, DWORD room) {
    // With a room of 0 there is still one byte to point to, while AddRenameLine is told 0.
    std::unique_ptr<char[]> out(new char[room > 0 ? room : 1]);
    DWORD length = AddRenameLine(ini.data(), static_cast<DWORD>(ini.size()), shortPath.c_str(),
                                 out.get(), room);
    // Cut by the returned length and not at a terminator, so the output needs none.
    return {length, std::string(out.get(), length)};
}

// ---- AddRenameLine --------------------------------------------------------------

struct RenameCase {
    const char* label;
    std::string before;
    std::string after;
};

std::vector<RenameCase> RenameSectionCases() {
    // 17 bytes: 4 for "NUL=", 11 for the path, 2 for the line break. The tests below count with
    // this number.
    const std::string line = "NUL=C:\\WK\\B.DLL\r\n";
    // A header counts when it fills its line, in any case and with blanks after it, and it keeps
    // its spelling. Otherwise a new section goes at the end, after a line break if the last line
    // lacks one: 26 bytes of [boot] without a final break become 26 + 2 + 10 + 17 = 55.
    return {
        {"no file yet", "", "[rename]\r\n" + line},
        {"no [rename] section", "[boot]\r\nshell=explorer.exe\r\n",
         "[boot]\r\nshell=explorer.exe\r\n[rename]\r\n" + line},
        {"last line without line break", "[boot]\r\nshell=explorer.exe",
         "[boot]\r\nshell=explorer.exe\r\n[rename]\r\n" + line},
        {"empty [rename] section at the end", "[boot]\r\n[rename]\r\n",
         "[boot]\r\n[rename]\r\n" + line},
        {"[rename] header as the last line", "[boot]\r\n[rename]", "[boot]\r\n[rename]\r\n" + line},
        {"header in other case with blanks", "[Rename]  \r\n", "[Rename]  \r\n" + line},
        {"a longer header is another section", "[renamed]\r\nA=B\r\n",
         "[renamed]\r\nA=B\r\n[rename]\r\n" + line},
        {"header followed by more text", "[rename]2\r\nA=B\r\n",
         "[rename]2\r\nA=B\r\n[rename]\r\n" + line},
        {"header not at the start of its line", "x[rename]\r\n",
         "x[rename]\r\n[rename]\r\n" + line},
    };
}

class RenameSectionTest : public ::testing::TestWithParam<RenameCase> {};

TEST_P(RenameSectionTest, AddsTheLineToTheRenameSectionOrMakesOne) {
    const RenameCase& c = GetParam();
    // The room is exactly the size of the expected text, so the case fails if AddRenameLine asks
    // for one byte more, such as for a terminator.
    Added added = AddLine(c.before, "C:\\WK\\B.DLL", static_cast<DWORD>(c.after.size()));
    EXPECT_EQ(c.after.size(), added.length);
    EXPECT_EQ(c.after, added.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, RenameSectionTest, ::testing::ValuesIn(RenameSectionCases()),
                         [](const ::testing::TestParamInfo<RenameCase>& info) {
                             // The labels hold blanks and brackets, which GoogleTest does not take
                             // in a test name, so they pass through CaseName.
                             return CaseName(std::string(info.param.label));
                         });

// The lines of the section named `name` (header excluded), "" when absent.
std::vector<std::string> SectionLines(const std::string& ini, const std::string& name) {
    std::vector<std::string> lines;
    bool inside = false;
    size_t start = 0;
    while (start < ini.size()) {
        size_t end = ini.find('\n', start);
        // Without a final line break `end` is npos, and substr then takes the rest of the text as
        // the last line.
        std::string line = ini.substr(start, end == std::string::npos ? end : end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // A line starting with "[" ends the section before it. The name must match exactly, so
        // "[Rename]  " is not found as "rename". Lines of two sections with the same name are
        // returned together, and blank lines count as lines.
        if (!line.empty() && line[0] == '[') {
            inside = line == "[" + name + "]";
        } else if (inside) {
            lines.push_back(line);
        }
        // Needed to end the loop: npos + 1 wraps to 0, and the scan would start again from the
        // top.
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

// Several NUL= lines may stand in the section: the earlier ones stay, and
// every other section keeps its lines.
TEST(AddRenameLineTest, KeepsEarlierLinesAndOtherSections) {
    const std::string before =
        "[boot]\r\nshell=explorer.exe\r\n[rename]\r\nNUL=C:\\OLD.DLL\r\nC:\\NEW.SYS=C:\\TMP.SYS\r\n"
        "[other]\r\nkey=value\r\n";
    Added added = AddLine(before, "C:\\WK\\B.DLL", 1024);
    // 17 more bytes leave no room for a second header.
    ASSERT_EQ(before.size() + 17, added.length);
    std::vector<std::string> rename = SectionLines(added.text, "rename");
    ASSERT_EQ(3u, rename.size()) << added.text;
    // The three searches accept the lines in any order within the section.
    EXPECT_NE(rename.end(), std::find(rename.begin(), rename.end(), "NUL=C:\\WK\\B.DLL"));
    EXPECT_NE(rename.end(), std::find(rename.begin(), rename.end(), "NUL=C:\\OLD.DLL"));
    EXPECT_NE(rename.end(), std::find(rename.begin(), rename.end(), "C:\\NEW.SYS=C:\\TMP.SYS"));
    EXPECT_EQ(std::vector<std::string>{"shell=explorer.exe"}, SectionLines(added.text, "boot"));
    EXPECT_EQ(std::vector<std::string>{"key=value"}, SectionLines(added.text, "other"));
    EXPECT_EQ(0u, added.text.find("[boot]\r\nshell=explorer.exe\r\n[rename]\r\n"));
}

TEST(AddRenameLineTest, UnixLineBreaksAreUnderstood) {
    Added added = AddLine("[rename]\nNUL=C:\\OLD.DLL\n", "C:\\WK\\B.DLL", 256);
    std::vector<std::string> rename = SectionLines(added.text, "rename");
    EXPECT_EQ(2u, rename.size()) << added.text;
    // The search starts at 1 to pass the header at 0. The count above cannot show a second
    // section, because SectionLines joins the two.
    EXPECT_EQ(std::string::npos, added.text.find("[rename]", 1));  // no second section
}

TEST(AddRenameLineTest, RefusesWhatDoesNotFitItsRoom) {
    const std::string ini = "[boot]\r\nshell=explorer.exe\r\n[rename]\r\nNUL=C:\\OLD.DLL\r\n";
    // 54 bytes of text and 17 for the new line make 71; a room of 71 is enough and 70 is refused.
    const DWORD needed = static_cast<DWORD>(ini.size() + 17);
    EXPECT_EQ(needed, AddLine(ini, "C:\\WK\\B.DLL", needed).length);
    for (DWORD room : {needed - 1, 20u, 0u}) {
        EXPECT_EQ(0u, AddLine(ini, "C:\\WK\\B.DLL", room).length) << room;
    }
    // The result would take 10 + 17 = 27 bytes. A room of 10 holds just the header, and the answer
    // is still 0, not a partial length.
    EXPECT_EQ(0u, AddLine("", "C:\\WK\\B.DLL", 10).length);
}

// ---- ScheduleDeleteAtRestart -------------------------------------------------------

class ScheduleDeleteAtRestartTest : public MachineTest {
   protected:
    void SetUp() override {
        MachineTest::SetUp();
        sim::MakeFile(kInUse, "hook");
        sim::SetInUse(kInUse);
    }
};

class HandsTheFileToTheSystemTest : public ScheduleDeleteAtRestartTest,
                                    public ::testing::WithParamInterface<bool> {};

TEST_P(HandsTheFileToTheSystemTest, HandsTheFileToTheSystem) {
    // On 9x too MoveFileExA is tried first; WININIT.INI is not written when that call succeeds.
    const bool windows9x = GetParam();
    sim::SetWindows9x(windows9x);
    EXPECT_TRUE(ScheduleDeleteAtRestart(kInUse));
    EXPECT_EQ(std::vector<std::string>{kInUse}, sim::PendingDeletes());
    // 0x4 is MOVEFILE_DELAY_UNTIL_REBOOT, and a NULL target means delete. Comparing the whole list
    // also rules out a second call.
    EXPECT_EQ(std::vector<std::string>{"MoveFileExA(" + std::string(kInUse) + ", NULL, 0x4) = 1"},
              sim::JournalOf("MoveFileExA"));
    EXPECT_FALSE(sim::Exists("C:\\WINDOWS\\WININIT.INI"));
}

INSTANTIATE_TEST_SUITE_P(Cases, HandsTheFileToTheSystemTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "OnWindows9x" : "OnNt");
                         });

TEST_F(ScheduleDeleteAtRestartTest, OnNtAFailedMoveFileExWritesNoWininit) {
    // The same failure that leads to WININIT.INI on 9x; here the family stays NT, so the result is
    // FALSE and no file is even opened.
    sim::SetMoveFileExUnsupported(true);
    EXPECT_FALSE(ScheduleDeleteAtRestart(kInUse));
    EXPECT_FALSE(sim::Exists("C:\\WINDOWS\\WININIT.INI"));
    EXPECT_TRUE(sim::JournalOf("CreateFileA").empty());
}

struct WininitCase {
    const char* label;
    // Tells a missing file from an empty one. `before` must be "" when this is false, since the
    // test also computes the expected size from it.
    bool exists;
    std::string before;
};

class WininitTest : public ScheduleDeleteAtRestartTest,
                    public ::testing::WithParamInterface<WininitCase> {
   protected:
    void SetUp() override {
        ScheduleDeleteAtRestartTest::SetUp();
        sim::SetWindows9x(true);
        sim::SetMoveFileExUnsupported(true);
        // A folder other than C:\WINDOWS, so that a fixed path in the code under test would show
        // up in the test's check there.
        sim::SetWindowsFolder("C:\\WIN98");
        sim::MakeFolder("C:\\WIN98");
        if (GetParam().exists) {
            sim::MakeFile("C:\\WIN98\\WININIT.INI", GetParam().before);
        }
    }
};

// Twice, for two files: both NUL= lines stand in the one [rename] section of
// WININIT.INI in the Windows folder, and the other sections are untouched.
TEST_P(WininitTest, AddsOneNulLinePerFile) {
    const WininitCase& c = GetParam();
    const std::string second = "C:\\Program Files\\Kestrova\\Waypoint Keeper\\WKSCHED.EXE";
    // The file has to exist, because GetShortPathNameA fails for a path that does not.
    sim::MakeFile(second, "scheduler");
    EXPECT_TRUE(ScheduleDeleteAtRestart(kInUse));
    EXPECT_TRUE(ScheduleDeleteAtRestart(second.c_str()));
    EXPECT_TRUE(sim::PendingDeletes().empty());
    EXPECT_FALSE(sim::Exists("C:\\WINDOWS\\WININIT.INI"));
    const std::string after = sim::Content("C:\\WIN98\\WININIT.INI");
    std::vector<std::string> rename = SectionLines(after, "rename");
    std::vector<std::string> earlier = SectionLines(c.before, "rename");
    ASSERT_EQ(earlier.size() + 2, rename.size()) << after;
    for (const std::string& path : {std::string(kInUse), second}) {
        std::string line = "NUL=" + ShortPath(path);
        // Exactly one: the second call must neither drop nor repeat the line of the first.
        EXPECT_EQ(1, std::count(rename.begin(), rename.end(), line)) << line << "\n" << after;
    }
    for (const std::string& line : earlier) {
        EXPECT_NE(rename.end(), std::find(rename.begin(), rename.end(), line)) << line;
    }
    EXPECT_EQ(SectionLines(c.before, "boot"), SectionLines(after, "boot"));
    EXPECT_EQ(SectionLines(c.before, "other"), SectionLines(after, "other"));
    // Exactly the two lines were added, with their line breaks.
    EXPECT_EQ(c.before.size() + (c.before.find("[rename]") == std::string::npos ? 10 : 0) +
                  (c.before.empty() || c.before.back() == '\n' ? 0 : 2) + ShortPath(kInUse).size() +
                  ShortPath(second).size() + 12,
              after.size())
        << after;
    EXPECT_EQ(0, sim::OpenHandleCount());
}

const WininitCase kWininitCases[] = {
    {"NoFile", false, ""},
    {"EmptyFile", true, ""},
    {"OtherSectionsOnly", true, "[boot]\r\nshell=explorer.exe\r\n[other]\r\nkey=value"},
    {"WithRenameSection", true,
     "[boot]\r\nshell=explorer.exe\r\n[rename]\r\nNUL=C:\\OLD.DLL\r\n[other]\r\nkey=value\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Files, WininitTest, ::testing::ValuesIn(kWininitCases),
                         [](const ::testing::TestParamInfo<WininitCase>& info) {
                             // The label becomes the test name unchanged, so it must be unique and
                             // free of blanks.
                             return std::string(info.param.label);
                         });

// A file far larger than any WININIT.INI is not rewritten.
TEST_F(ScheduleDeleteAtRestartTest, OversizedWininitIsLeftAlone) {
    sim::SetWindows9x(true);
    sim::SetMoveFileExUnsupported(true);
    // 10 + 71680 = 71690 bytes. The [rename] section is there, so size is what sets this file
    // apart from the cases above.
    const std::string big = "[rename]\r\n" + std::string(70 * 1024, ';');
    sim::MakeFile("C:\\WINDOWS\\WININIT.INI", big);
    EXPECT_FALSE(ScheduleDeleteAtRestart(kInUse));
    EXPECT_EQ(big, sim::Content("C:\\WINDOWS\\WININIT.INI"));
    // The refusal must close whatever handle was opened to look at the file.
    EXPECT_EQ(0, sim::OpenHandleCount());
}

}  // namespace
