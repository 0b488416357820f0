// The command line: where the text behind the program's own path starts, and
// which switches that text holds.
#include <cstring>
#include <string>

#include "app/cmdline.h"
#include "tests/native/test_support.h"

namespace {

const char kOwnPath[] = "C:\\Program Files\\WK Setup-C\\WKUNINSTALL.EXE";

struct SkipCase {
    const char* label;
    const char* commandLine;
    const char* ownPath;
    const char* arguments;  // what SkipProgramPath must point at
};

class SkipProgramPathTest : public MachineTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(SkipProgramPathTest, PointsBehindThePathAndItsBlanks) {
    const SkipCase& c = GetParam();
    const char* arguments = SkipProgramPath(c.commandLine, c.ownPath);
    // The result is a place inside the given text, never a copy.
    ASSERT_GE(arguments, c.commandLine);
    ASSERT_LE(arguments, c.commandLine + std::strlen(c.commandLine));
    EXPECT_STREQ(c.arguments, arguments);
}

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
                             return std::string(info.param.label);
                         });

// Own paths with a blank, up to the longest that MAX_PATH allows: the
// comparison with the own path must stay inside its own buffer.
TEST(SkipProgramPathLimits, OwnPathsNearMaxPathAreSkippedWhole) {
    for (size_t length = 250; length < MAX_PATH; ++length) {
        SCOPED_TRACE(length);
        std::string own = "C:\\Program Files\\" + std::string(length - 17, 'p');
        ASSERT_EQ(length, own.size());
        std::string commandLine = own + " /S";
        EXPECT_STREQ("/S", SkipProgramPath(commandLine.c_str(), own.c_str()));
        EXPECT_STREQ("", SkipProgramPath(own.c_str(), own.c_str()));
    }
}

struct SwitchCase {
    const char* arguments;
    bool silent;
    bool cleanup;
};

TEST(HasSwitchTest, PlainCaseSensitiveSubstringSearch) {
    const SwitchCase cases[] = {
        {"/S /C", true, true},  {"-S -C", true, true},    {"/C", false, true},
        {"-Copy", false, true}, {"/Silent", true, false}, {"-Setup", true, false},
        {"/c", false, false},   {"-c", false, false},     {"/s", false, false},
        {"-s", false, false},   {"x/Sy-Cz", true, true},  {"/SC", true, false},
        {"", false, false},     {"/ S", false, false},    {"S/ C-", false, false},
        {"--C", false, true},   {"//S", true, false},     {"\\S \\C", false, false},
    };
    for (const SwitchCase& c : cases) {
        EXPECT_EQ(c.silent, HasSwitch(c.arguments, "/S", "-S") != FALSE) << c.arguments;
        EXPECT_EQ(c.cleanup, HasSwitch(c.arguments, "/C", "-C") != FALSE) << c.arguments;
    }
}

// What the start-up code hands to WinMain, and what is found in it: a program
// path that contains -C or /S (a folder named Setup-C) is never searched.
TEST(CommandLineTest, SwitchesAreOnlySoughtBehindTheProgramPath) {
    const struct {
        const char* commandLine;
        const char* ownPath;
        bool silent;
        bool cleanup;
    } cases[] = {
        {"\"C:\\Setup-C\\WKUNINSTALL.EXE\"", "C:\\Setup-C\\WKUNINSTALL.EXE", false, false},
        {"C:\\Setup-C\\WKUNINSTALL.EXE", "C:\\Setup-C\\WKUNINSTALL.EXE", false, false},
        {"C:\\Tools /S-C\\WKUNINSTALL.EXE", "C:\\Tools /S-C\\WKUNINSTALL.EXE", false, false},
        {"\"C:\\Tools /S-C\\WKUNINSTALL.EXE\" /C", "C:\\Tools /S-C\\WKUNINSTALL.EXE", false, true},
        {"C:\\Setup-C\\WKUNINSTALL.EXE /S", "C:\\Setup-C\\WKUNINSTALL.EXE", true, false},
        {"C:\\Setup-S\\WKUNINSTALL.EXE -C", "c:\\setup-s\\wkuninstall.exe", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        const char* arguments = SkipProgramPath(c.commandLine, c.ownPath);
        EXPECT_EQ(c.silent, HasSwitch(arguments, "/S", "-S") != FALSE);
        EXPECT_EQ(c.cleanup, HasSwitch(arguments, "/C", "-C") != FALSE);
    }
}

}  // namespace
