// Path composition helpers: what they build, and that they refuse (and leave
// the buffer safe) whenever the result would not fit in MAX_PATH.
#include <memory>
#include <string>

#include "base/paths.h"
#include "tests/native/test_support.h"

namespace {

// A MAX_PATH buffer on the heap, exactly MAX_PATH bytes long, so that
// AddressSanitizer reports a single byte written past it.
std::unique_ptr<char[]> PathBuffer(const std::string& text = "") {
    std::unique_ptr<char[]> buffer(new char[MAX_PATH]);
    // The fill leaves no zero in the buffer, so a function that forgets to end its text cannot
    // pass by luck.
    for (int i = 0; i < MAX_PATH; ++i) {
        buffer[i] = '#';
    }
    // A text of 259 characters still fits, with its zero in the last byte. A longer one is not
    // copied at all, and the buffer then holds no zero.
    if (text.size() < MAX_PATH) {
        text.copy(buffer.get(), text.size());
        buffer[text.size()] = '\0';
    }
    return buffer;
}

// Adds nothing to the machine fixture; it is the common base of the path tests and of their
// parameterized forms.
class PathsTest : public MachineTest {};

// One call of JoinFolderFile. `expected` is the whole content of the destination afterwards, which
// is empty when the result is refused.
struct JoinCase {
    const char* label;
    std::string folder;
    std::string file;
    bool fits;
    std::string expected;
};

std::vector<JoinCase> JoinFolderFileCases() {
    // The file name has 10 characters, so 248 + 1 + 10 = 259 just fits with its zero, and one more
    // folder character does not. A 248-character folder with its own backslash gives the same 259,
    // because no second separator is added.
    const std::string folder248 = "C:\\" + std::string(245, 'a');
    const std::string folder249 = folder248 + "b";
    return {
        {"plain folder", "C:\\WK", "WKHOOK.DLL", true, "C:\\WK\\WKHOOK.DLL"},
        {"drive root", "D:\\", "WKHOOK.DLL", true, "D:\\WKHOOK.DLL"},
        {"final backslash", "C:\\WK\\", "WKHOOK.DLL", true, "C:\\WK\\WKHOOK.DLL"},
        {"drive without backslash", "D:", "WKHOOK.DLL", true, "D:\\WKHOOK.DLL"},
        {"empty folder", "", "WKHOOK.DLL", true, "\\WKHOOK.DLL"},
        {"248 characters: 259 in all", folder248, "WKHOOK.DLL", true, folder248 + "\\WKHOOK.DLL"},
        {"249 characters: 260 in all", folder249, "WKHOOK.DLL", false, ""},
        {"248 with its own backslash: 259", folder248 + "\\", "WKHOOK.DLL", true,
         folder248 + "\\WKHOOK.DLL"},
        {"259-character folder", std::string(259, 'x'), "A", false, ""},
        {"folder longer than a path", std::string(400, 'x'), "A", false, ""},
    };
}

class JoinFolderFileTest : public PathsTest, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(JoinFolderFileTest, InsertsOneSeparatorAndRefusesWhatDoesNotFit) {
    const JoinCase& c = GetParam();
    // The old text makes a refusal that leaves the destination alone fail the comparison with the
    // empty string.
    std::unique_ptr<char[]> dest = PathBuffer("stale text");
    BOOL fits = JoinFolderFile(dest.get(), c.folder.c_str(), c.file.c_str());
    EXPECT_EQ(c.fits, fits != FALSE);
    EXPECT_EQ(c.expected, std::string(dest.get()));  // emptied when refused
}

INSTANTIATE_TEST_SUITE_P(Cases, JoinFolderFileTest, ::testing::ValuesIn(JoinFolderFileCases()),
                         [](const ::testing::TestParamInfo<JoinCase>& info) {
                             return CaseName(std::string(info.param.label));
                         });

// One call of AddTrailingSeparator, which works in place: `expected` is the same buffer
// afterwards, and `fits` is also true where nothing had to be added.
struct SeparatorCase {
    const char* label;
    std::string path;
    bool fits;
    std::string expected;
};

std::vector<SeparatorCase> AddTrailingSeparatorCases() {
    // 3 + 255 = 258 characters; the separator makes 259 and the zero fills the last of the 260
    // bytes. One character more leaves no room. The short cases show that the exception goes by
    // length alone: "abc" stays as it is, while a longer path that ends in a backslash gets a
    // second one.
    const std::string long258 = "C:\\" + std::string(255, 'a');
    return {
        {"folder", "C:\\WK", true, "C:\\WK\\"},
        {"drive root stays", "D:\\", true, "D:\\"},
        {"any three characters stay", "abc", true, "abc"},
        {"final backslash is doubled", "C:\\WK\\", true, "C:\\WK\\\\"},
        {"drive without backslash", "D:", true, "D:\\"},
        {"258 characters: room for one", long258, true, long258 + "\\"},
        {"259 characters: no room", long258 + "b", false, long258 + "b"},
    };
}

class AddTrailingSeparatorTest : public PathsTest,
                                 public ::testing::WithParamInterface<SeparatorCase> {};

TEST_P(AddTrailingSeparatorTest, SparesOnlyThreeCharacterRoots) {
    const SeparatorCase& c = GetParam();
    std::unique_ptr<char[]> path = PathBuffer(c.path);
    EXPECT_EQ(c.fits, AddTrailingSeparator(path.get()) != FALSE);
    EXPECT_EQ(c.expected, std::string(path.get()));  // unchanged when refused
}

INSTANTIATE_TEST_SUITE_P(Cases, AddTrailingSeparatorTest,
                         ::testing::ValuesIn(AddTrailingSeparatorCases()),
                         [](const ::testing::TestParamInfo<SeparatorCase>& info) {
                             return CaseName(std::string(info.param.label));
                         });

TEST_F(PathsTest, CopyTextAndAppendTextKeepTheZeroInsideTheRoom) {
    char small[8];
    EXPECT_TRUE(CopyText(small, sizeof(small), "1234567"));
    EXPECT_STREQ("1234567", small);
    // Eight characters need nine bytes. A refused copy empties the buffer, unlike a refused
    // append, which keeps what was there.
    EXPECT_FALSE(CopyText(small, sizeof(small), "12345678"));
    EXPECT_STREQ("", small);
    // With a room of 0 there is no place even for the zero, so the only answer is a refusal.
    EXPECT_FALSE(CopyText(small, 0, "x"));

    // Starts from a known text again: 5 + 2 = 7 characters fill the buffer, and the next single
    // character is one too many.
    CopyText(small, sizeof(small), "12345");
    EXPECT_TRUE(AppendText(small, sizeof(small), "67"));
    EXPECT_STREQ("1234567", small);
    EXPECT_FALSE(AppendText(small, sizeof(small), "8"));
    EXPECT_STREQ("1234567", small);  // unchanged when refused
}

TEST_F(PathsTest, IsAbsolutePathAcceptsDrivePathsAndUncShares) {
    const struct {
        const char* path;
        bool absolute;
    } cases[] = {
        {"C:\\WK", true},     {"z:\\", true},         {"\\\\server\\share", true},
        {"C:", false},        {"C:WK", false},        {"WK", false},
        {"..\\WK", false},    {"\\WK", false},        {"", false},
        {"\\\\", false},      {"\\\\\\share", false}, {"\\\\?\\C:\\WK", false},
        {"\\\\.\\C:", false}, {"1:\\WK", false},
    };
    for (const auto& c : cases) {
        // All cases share one test, so the path is printed to tell which of them failed.
        EXPECT_EQ(c.absolute, IsAbsolutePath(c.path) != FALSE) << c.path;
    }
}

struct HeadCase {
    const char* label;
    std::string text;
    std::string head;
    // The length of the head when it matches, otherwise 0. An empty head gives 0 as well, so the
    // result cannot tell it from a mismatch.
    int matched;
};

class MatchedHeadTest : public MachineTest, public ::testing::WithParamInterface<HeadCase> {};

// The one prefix compare of the command line and of the protected folders:
// the whole head, case-insensitively, never past the text's end, never a head
// that no path buffer could hold.
TEST_P(MatchedHeadTest, GivesTheHeadLengthOnlyWhenTheWholeHeadMatches) {
    EXPECT_EQ(GetParam().matched, MatchedHead(GetParam().text.c_str(), GetParam().head.c_str()));
}

// 3 + 256 = 259 characters, the longest head that a MAX_PATH buffer holds with its zero.
const std::string kHead259 = "C:\\" + std::string(256, 'h');

// "C:\WKX" matches the head "C:\WK" with 5: the compare does not ask whether the head ends at a
// folder boundary, so a caller that cares must look at the next character. In the last case text
// and head are equal, so the 0 comes from the head's length of 260 and not from a difference.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchedHeadTest,
    ::testing::Values(HeadCase{"equal", "C:\\WK", "C:\\WK", 5},
                      HeadCase{"other case", "c:\\wk\\x", "C:\\WK", 5},
                      HeadCase{"longer text", "C:\\WKX", "C:\\WK", 5},
                      HeadCase{"differs in the last character", "C:\\WJ", "C:\\WK", 0},
                      HeadCase{"text shorter than the head", "C:\\W", "C:\\WK", 0},
                      HeadCase{"empty head", "C:\\WK", "", 0},
                      HeadCase{"259-character head", kHead259 + "x", kHead259, 259},
                      HeadCase{"260-character head", kHead259 + "h", kHead259 + "h", 0}),
    [](const ::testing::TestParamInfo<HeadCase>& info) { return CaseName(info.param.label); });

}  // namespace
