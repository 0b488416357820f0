// The command line: where the text behind the program's own path starts, and
// which switches that text holds.
#include <cstring>
#include <string>

#include "app/cmdline.h"
#include "tests/native/test_support.h"

namespace {

// The blanks in "Program Files" and "WK Setup-C" make a cut at the first blank differ from a skip
// of the whole path, and "-C" inside the folder name looks like a switch.
const char kOwnPath[] = "C:\\Program Files\\WK Setup-C\\WKUNINSTALL.EXE";

struct SkipCase {
    const char* label;
    const char* commandLine;
    // May be "" or null. Either way there is nothing to match, and an unquoted program path ends
    // at its first blank or tab.
    const char* ownPath;
    const char* arguments;  // what SkipProgramPath must point at
};

class SkipProgramPathTest : public MachineTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(SkipProgramPathTest, PointsBehindThePathAndItsBlanks) {
    const SkipCase& c = GetParam();
    const char* arguments = SkipProgramPath(c.commandLine, c.ownPath);
    // The result is a place inside the given text, never a copy.
    ASSERT_GE(arguments, c.commandLine);
    // Equality is allowed: with nothing behind the path, as in "C:\WK.EXE   ", the result points
    // at the terminating zero. Both bounds are ASSERTs because the text comparison below would
    // otherwise read through a pointer outside the string.
    ASSERT_LE(arguments, c.commandLine + std::strlen(c.commandLine));
    EXPECT_STREQ(c.arguments, arguments);
}

// A leading quote decides first: the path runs to the closing quote whatever the own path is, and
// without a closing quote it takes the whole text. Unquoted text is matched against the own path
// without regard to case, and the match counts only if a blank, a tab or the end follows.
// "...WKUNINSTALL.EXEX /C" begins with the own path, but an "X" follows, so the cut falls behind
// "C:\Program" and "Files\WK Setup-C\WKUNINSTALL.EXEX /C" is left.
const SkipCase kSkipCases[] = {
    {"QuotedWithSwitch", "\"C:\\WINDOWS\\WKUNINSTALL.EXE\" /C", kOwnPath, "/C"},
    {"QuotedAlone", "\"C:\\WINDOWS\\WKUNINSTALL.EXE\"", kOwnPath, ""},
    {"QuotedWithBlanksInside", "\"C:\\Program Files\\WK Setup-C\\WKUNINSTALL.EXE\"  -S /C",
     kOwnPath, "-S /C"},
    {"QuotedSwitchRightBehindTheQuote", "\"C:\\WK.EXE\"/C", kOwnPath, "/C"},
    {"QuoteWithoutClosingQuote", "\"C:\\WINDOWS\\WKUNINSTALL.EXE /C", kOwnPath, ""},
    {"QuotedEmptyPath", "\"\" /S", kOwnPath, "/S"},
    {"UnquotedOwnPathWithBlanks", "C:\\Program Files\\WK Setup-C\\WKUNINSTALL.EXE /S", kOwnPath,
     "/S"},
    {"UnquotedOwnPathOtherCase", "c:\\PROGRAM FILES\\wk setup-c\\wkuninstall.exe /S", kOwnPath,
     "/S"},
    {"UnquotedOwnPathAlone", "C:\\Program Files\\WK Setup-C\\WKUNINSTALL.EXE", kOwnPath, ""},
    {"UnquotedOwnPathThenTab", "C:\\Program Files\\WK Setup-C\\WKUNINSTALL.EXE\t\t/C", kOwnPath,
     "/C"},
    {"UnquotedOtherPathEndsAtFirstBlank", "C:\\Program Files\\Other\\WKUNINSTALL.EXE /C", kOwnPath,
     "Files\\Other\\WKUNINSTALL.EXE /C"},
    {"UnquotedOwnPathAsPrefixOfLongerName", "C:\\Program Files\\WK Setup-C\\WKUNINSTALL.EXEX /C",
     kOwnPath, "Files\\WK Setup-C\\WKUNINSTALL.EXEX /C"},
    {"UnquotedWithoutBlanks", "C:\\WINDOWS\\WKUNINSTALL.EXE /S /C", kOwnPath, "/S /C"},
    {"UnquotedEndsAtTab", "C:\\WK.EXE\t/C", kOwnPath, "/C"},
    {"BlanksAndTabsMixed", "\"C:\\WK.EXE\" \t \t-C", kOwnPath, "-C"},
    {"OnlyBlanksBehindThePath", "C:\\WK.EXE   ", kOwnPath, ""},
    {"EmptyCommandLine", "", kOwnPath, ""},
    {"NoOwnPathKnown", "C:\\Program Files\\WK Setup-C\\WKUNINSTALL.EXE /S", "",
     "Files\\WK Setup-C\\WKUNINSTALL.EXE /S"},
    {"NullOwnPath", "C:\\WK.EXE /S", nullptr, "/S"},
};

INSTANTIATE_TEST_SUITE_P(CommandLines, SkipProgramPathTest, ::testing::ValuesIn(kSkipCases),
                         [](const ::testing::TestParamInfo<SkipCase>& info) {
                             // The label becomes the test name unchanged, so it must be unique and
                             // hold only letters, digits and underscores.
                             return std::string(info.param.label);
                         });

// Own paths with a blank, up to the longest that MAX_PATH allows: the
// comparison with the own path must stay inside its own buffer.
class SkipProgramPathLimits : public ::testing::TestWithParam<size_t> {};

TEST_P(SkipProgramPathLimits, OwnPathsNearMaxPathAreSkippedWhole) {
    const size_t length = GetParam();
    // "C:\Program Files\" is 17 characters, so length 250 gets 233 times "p". A length below 17
    // would wrap around, since size_t is unsigned.
    std::string own = "C:\\Program Files\\" + std::string(length - 17, 'p');
    ASSERT_EQ(length, own.size());
    std::string commandLine = own + " /S";
    // If the own path were cut short or not matched, the skip would end at the blank in "Program
    // Files" and the result would begin with "Files\".
    EXPECT_STREQ("/S", SkipProgramPath(commandLine.c_str(), own.c_str()));
    EXPECT_STREQ("", SkipProgramPath(own.c_str(), own.c_str()));
}

// Range leaves out its end, so the lengths run from 250 to 259. The last one, with its terminating
// zero, fills a buffer of MAX_PATH (260) exactly.
INSTANTIATE_TEST_SUITE_P(Lengths, SkipProgramPathLimits, ::testing::Range<size_t>(250, MAX_PATH),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return "Length" + std::to_string(info.param);
                         });

struct SwitchCase {
    const char* arguments;
    bool silent;
    bool cleanup;
};

// A switch counts wherever its two characters stand together, even inside a word: "/Silent" holds
// "/S" and "--C" holds "-C". "/SC" is silent only, because its "C" has neither a slash nor a dash
// directly before it.
const SwitchCase kSwitchCases[] = {
    {"/S /C", true, true},  {"-S -C", true, true},    {"/C", false, true},
    {"-Copy", false, true}, {"/Silent", true, false}, {"-Setup", true, false},
    {"/c", false, false},   {"-c", false, false},     {"/s", false, false},
    {"-s", false, false},   {"x/Sy-Cz", true, true},  {"/SC", true, false},
    {"", false, false},     {"/ S", false, false},    {"S/ C-", false, false},
    {"--C", false, true},   {"//S", true, false},     {"\\S \\C", false, false},
};

class HasSwitchTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(HasSwitchTest, PlainCaseSensitiveSubstringSearch) {
    const SwitchCase& c = GetParam();
    // HasSwitch gives a BOOL. Comparing it with FALSE first lets any nonzero value match the
    // table's true.
    EXPECT_EQ(c.silent, HasSwitch(c.arguments, "/S", "-S") != FALSE);
    EXPECT_EQ(c.cleanup, HasSwitch(c.arguments, "/C", "-C") != FALSE);
}

// The arguments spelt out: "/S /C" gives "SlashS_SlashC", "" gives "None"
// (letters keep their case, which is what the search is about).
std::string ArgumentsName(const ::testing::TestParamInfo<SwitchCase>& info) {
    std::string name;
    for (const char* c = info.param.arguments; *c != '\0'; ++c) {
        switch (*c) {
            // Slash, dash and backslash get different words, so that rows such as "/C" and "-C" do
            // not end up with the same test name.
            case '/':
                name += "Slash";
                break;
            case '-':
                name += "Dash";
                break;
            case '\\':
                name += "Backslash";
                break;
            case ' ':
                name += "_";
                break;
            // The other characters in the table are letters. A new row with different punctuation
            // needs its own case, since GoogleTest refuses such characters in a test name.
            default:
                name += *c;
        }
    }
    // GoogleTest does not accept an empty test name.
    return name.empty() ? "None" : name;
}

INSTANTIATE_TEST_SUITE_P(Arguments, HasSwitchTest, ::testing::ValuesIn(kSwitchCases),
                         ArgumentsName);

// What the start-up code hands to WinMain, and what is found in it: a program
// path that contains -C or /S (a folder named Setup-C) is never searched.
struct StartCase {
    const char* label;
    const char* commandLine;
    const char* ownPath;
    bool silent;
    bool cleanup;
};

// The row "C:\Tools /S-C\WKUNINSTALL.EXE" depends on the own path: a cut at the first blank would
// leave "/S-C\WKUNINSTALL.EXE" and report both switches, while the whole match leaves "" and
// neither.
const StartCase kStartCases[] = {
    {"quoted path with -C", "\"C:\\Setup-C\\WKUNINSTALL.EXE\"", "C:\\Setup-C\\WKUNINSTALL.EXE",
     false, false},
    {"bare path with -C", "C:\\Setup-C\\WKUNINSTALL.EXE", "C:\\Setup-C\\WKUNINSTALL.EXE", false,
     false},
    {"bare path with a blank and /S-C", "C:\\Tools /S-C\\WKUNINSTALL.EXE",
     "C:\\Tools /S-C\\WKUNINSTALL.EXE", false, false},
    {"quoted path with /S-C, then /C", "\"C:\\Tools /S-C\\WKUNINSTALL.EXE\" /C",
     "C:\\Tools /S-C\\WKUNINSTALL.EXE", false, true},
    {"bare path with -C, then /S", "C:\\Setup-C\\WKUNINSTALL.EXE /S",
     "C:\\Setup-C\\WKUNINSTALL.EXE", true, false},
    {"path in other case, then -C", "C:\\Setup-S\\WKUNINSTALL.EXE -C",
     "c:\\setup-s\\wkuninstall.exe", false, true},
};

class CommandLineTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(CommandLineTest, SwitchesAreOnlySoughtBehindTheProgramPath) {
    const StartCase& c = GetParam();
    // The search starts from this pointer, not from the command line. Searching the full text
    // would find "-C" in the first row, where no switch was given.
    const char* arguments = SkipProgramPath(c.commandLine, c.ownPath);
    EXPECT_EQ(c.silent, HasSwitch(arguments, "/S", "-S") != FALSE);
    EXPECT_EQ(c.cleanup, HasSwitch(arguments, "/C", "-C") != FALSE);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, CommandLineTest, ::testing::ValuesIn(kStartCases),
                         [](const ::testing::TestParamInfo<StartCase>& info) {
                             // These labels hold blanks, commas and slashes, so they go through
                             // CaseName instead of serving as names directly. They must still
                             // differ after that.
                             return CaseName(info.param.label);
                         });

}  // namespace
