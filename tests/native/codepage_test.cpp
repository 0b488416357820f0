// Names in every code page: the path helpers and every removal under code
// pages 1252 and 932 and UTF-8 (65001), through the simulated machine's code
// pages.
//
// In 932 the second byte of a double-byte character may be 0x5C, a backslash's
// value (表 is 0x95 0x5C, ソ 0x83 0x5C), or 0x7C, a bar's (ム is 0x83 0x7C).
// The same bytes under 1252 are two characters, the second one a real
// backslash or bar. And an ANSI listing gives a name through best fit: under
// 1252 a fullwidth reverse solidus (U+FF3C) arrives as "\", a fullwidth full
// stop (U+FF0E) as ".", and a character the code page lacks as "?".
//
// In UTF-8 a character takes one to four bytes, none of them below 0x80, so
// no byte of one is a backslash; there is no best fit and no "?". The raw
// bytes of the 932 tables are no valid UTF-8 there: each stands alone, as in
// 1252. But CharNextA steps one byte (UTF-8 has no lead bytes for it), and
// a name of 255 characters may take 765 bytes, more than a listing's 260.
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "actions/uninstall.h"
#include "app/winmain.h"
#include "files/folders.h"
#include "base/paths.h"
#include "base/events.h"
#include "files/protected.h"
#include "files/shortcuts.h"
#include "records/registry.h"
#include "texts/messages.h"
#include "tests/native/test_support.h"

namespace {

// Texts of the tables, as bytes: what the registry or a listing gives.
const std::string kHyou = "\x95\x5C";  // 表 in 932; "•\" in 1252
const std::string kSo = "\x83\x5C";    // ソ in 932; "ƒ\" in 1252
const std::string kMu = "\x83\x7C";    // ム in 932; "ƒ|" in 1252

class CodePageTest : public MachineTest, public ::testing::WithParamInterface<UINT> {
   protected:
    void SetUp() override {
        MachineTest::SetUp();
        sim::SetCodePage(GetParam());
    }
    bool Japanese() const {
        return GetParam() == 932;
    }
    bool Utf8() const {
        return GetParam() == CP_UTF8;
    }
};

// The three code pages of the tables.
const auto kCodePages = ::testing::Values(1252u, 932u, static_cast<UINT>(CP_UTF8));

std::string CodePageName(const ::testing::TestParamInfo<UINT>& info) {
    return "cp" + std::to_string(info.param);
}

// ---- The simulated machine's code pages ------------------------------------------

using SimulatedCodePage = CodePageTest;

TEST_P(SimulatedCodePage, StepsByCharactersAndFoldsOnlyWholeCharacters) {
    const std::string text = "A" + kHyou + "B";
    const char* start = text.c_str();
    size_t width = Japanese() ? 2 : 1;
    EXPECT_EQ(start + 1, CharNextA(start));
    EXPECT_EQ(start + 1 + width, CharNextA(start + 1));
    EXPECT_EQ(start + 1, CharPrevA(start, start + 1 + width));
    // Before "B": the backslash of "•\" in 1252, the whole 表 in 932.
    EXPECT_EQ(Japanese() ? start + 1 : start + 2, CharPrevA(start, start + 3));
    EXPECT_EQ(Japanese(), IsDBCSLeadByte(0x95) != FALSE);
    EXPECT_FALSE(IsDBCSLeadByte('A'));
    // ア (0x83 0x41) and ャ (0x83 0x61) differ; byte-wise folding would take
    // the trail byte 0x41 for an "A".
    EXPECT_EQ(!Japanese(), lstrcmpiA("\x83\x41", "\x83\x61") == 0);
    EXPECT_EQ(0, lstrcmpiA("C:\\WK", "c:\\wk"));
}

TEST_P(SimulatedCodePage, ListsUnicodeNamesThroughTheCodePageWithShortNames) {
    sim::MakeFile(u8"C:\\L\\x\uFF3C\uFF0E\uFF0E\uFF3CNotes.txt", "trap");
    sim::MakeFile(u8"C:\\L\\\u6587.WKC", "unrepresentable in 1252");
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA("C:\\L\\*.*", &entry);
    ASSERT_NE(INVALID_HANDLE_VALUE, find);
    std::vector<std::string> names;
    std::vector<std::string> shortNames;
    do {
        names.push_back(entry.cFileName);
        shortNames.push_back(entry.cAlternateFileName);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    ASSERT_EQ(4u, names.size());
    if (Japanese()) {
        EXPECT_EQ("x\x81\x5F\x81\x44\x81\x44\x81\x5FNotes.txt", names[2]);  // fullwidth kept
        EXPECT_EQ("\x95\xB6.WKC", names[3]);
    } else if (Utf8()) {
        EXPECT_EQ(u8"x\uFF3C\uFF0E\uFF0E\uFF3CNotes.txt", names[2]);  // no best fit
        EXPECT_EQ(u8"\u6587.WKC", names[3]);
    } else {
        EXPECT_EQ("x\\..\\Notes.txt", names[2]);  // best fit
        EXPECT_EQ("?.WKC", names[3]);
    }
    EXPECT_EQ("XNOTES~1.TXT", shortNames[2]);
    // A path through the short name reaches the entry.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(("C:\\L\\" + shortNames[3]).c_str()));
    EXPECT_TRUE(DeleteFileA("C:\\L\\XNOTES~1.TXT"));
    EXPECT_FALSE(sim::Exists(u8"C:\\L\\x\uFF3C\uFF0E\uFF0E\uFF3CNotes.txt"));
}

INSTANTIATE_TEST_SUITE_P(CodePages, SimulatedCodePage, kCodePages, CodePageName);

// ---- Path helpers ------------------------------------------------------------------

struct JoinCase {
    const char* label;
    std::string folder;
    std::string joined1252;
    std::string joined932;
};

using PathHelpers = CodePageTest;

// One code page and one row of a table.
template <typename Row>
class CodePageRowTest : public MachineTest,
                        public ::testing::WithParamInterface<std::tuple<UINT, Row>> {
   protected:
    void SetUp() override {
        MachineTest::SetUp();
        sim::SetCodePage(std::get<0>(this->GetParam()));
    }
    bool Japanese() const {
        return std::get<0>(this->GetParam()) == 932;
    }
    const Row& Case() const {
        return std::get<1>(this->GetParam());
    }
};

// "cp932_EndsInHyou": the code page and the row's label, its Japanese
// characters spelt out.
template <typename Row>
std::string CodePageRowName(const ::testing::TestParamInfo<std::tuple<UINT, Row>>& info) {
    std::string label = std::get<1>(info.param).label;
    for (const auto& spelt : {std::make_pair(std::string("\xE8\xA1\xA8"), std::string(" Hyou")),
                              std::make_pair(std::string("\xE3\x82\xBD"), std::string(" So")),
                              std::make_pair(std::string("\xE3\x83\xA0"), std::string(" Mu"))}) {
        for (size_t at = label.find(spelt.first); at != std::string::npos;
             at = label.find(spelt.first)) {
            label.replace(at, spelt.first.size(), spelt.second);
        }
    }
    return "cp" + std::to_string(std::get<0>(info.param)) + "_" + CaseName(label);
}

std::vector<JoinCase> JoinCases() {
    return {
        {"ends in 表", "C:\\Kestrova\\A" + kHyou, "C:\\Kestrova\\A" + kHyou + "WKSCHED.EXE",
         "C:\\Kestrova\\A" + kHyou + "\\WKSCHED.EXE"},
        {"ends in ソ", "C:\\" + kSo, "C:\\" + kSo + "WKSCHED.EXE", "C:\\" + kSo + "\\WKSCHED.EXE"},
        {"ends in 表 and a backslash", "C:\\" + kHyou + "\\", "C:\\" + kHyou + "\\WKSCHED.EXE",
         "C:\\" + kHyou + "\\WKSCHED.EXE"},
        {"plain folder", "C:\\WK", "C:\\WK\\WKSCHED.EXE", "C:\\WK\\WKSCHED.EXE"},
    };
}

class JoinFolderFileByCharacterTest : public CodePageRowTest<JoinCase> {};

TEST_P(JoinFolderFileByCharacterTest, TestsTheLastCharacterNotTheLastByte) {
    const JoinCase& c = Case();
    char joined[MAX_PATH];
    ASSERT_TRUE(JoinFolderFile(joined, c.folder.c_str(), "WKSCHED.EXE"));
    EXPECT_EQ(Japanese() ? c.joined932 : c.joined1252, std::string(joined));
}

INSTANTIATE_TEST_SUITE_P(CodePages, JoinFolderFileByCharacterTest,
                         ::testing::Combine(kCodePages, ::testing::ValuesIn(JoinCases())),
                         CodePageRowName<JoinCase>);

struct CharacterCase {
    const char* label;
    std::string text;
    bool endsWithSeparator1252, endsWithSeparator932;
    int count1252, count932;
};

std::vector<CharacterCase> CharacterCases() {
    return {
        {"表 at the end", "C:\\" + kHyou, true, false, 5, 4},
        {"ソ then a backslash", "C:\\" + kSo + "\\", true, true, 6, 5},
        {"ム at the end", kMu, false, false, 2, 1},
        {"ASCII", "C:\\WK", false, false, 5, 5},
        {"empty", "", false, false, 0, 0},
    };
}

class CharacterWalkTest : public CodePageRowTest<CharacterCase> {};

TEST_P(CharacterWalkTest, LastCharacterAndCountWalkByCharacters) {
    const CharacterCase& c = Case();
    EXPECT_EQ(Japanese() ? c.endsWithSeparator932 : c.endsWithSeparator1252,
              EndsWithSeparator(c.text.c_str()) != FALSE);
    EXPECT_EQ(Japanese() ? c.count932 : c.count1252, CharacterCount(c.text.c_str()));
    const char* last = LastCharacter(c.text.c_str());
    if (c.text.empty()) {
        EXPECT_EQ(nullptr, last);
    } else {
        EXPECT_EQ('\0', *CharNextA(last));  // the last character, whole
    }
}

INSTANTIATE_TEST_SUITE_P(CodePages, CharacterWalkTest,
                         ::testing::Combine(kCodePages, ::testing::ValuesIn(CharacterCases())),
                         CodePageRowName<CharacterCase>);

TEST_P(PathHelpers, AddTrailingSeparatorCountsCharacters) {
    // "C:表" is three characters in 932 and four in 1252.
    std::string text = "C:" + kHyou;
    char path[MAX_PATH];
    lstrcpyA(path, text.c_str());
    ASSERT_TRUE(AddTrailingSeparator(path));
    EXPECT_EQ(Japanese() ? text : text + "\\", std::string(path));
}

struct NameCase {
    const char* label;
    std::string name;
    bool own1252, own932;
};

std::vector<NameCase> NameCases() {
    return {
        {"plain", "Notes.txt", true, true},
        {"表: a trail 0x5C", "A" + kHyou + ".WKC", false, true},
        {"ム: a trail 0x7C", kMu + ".WKC", false, true},
        {"best-fit trap", "x\\..\\..\\Notes.txt", false, false},
        {"slash", "x/y", false, false},
        {"question mark of the conversion", "?.WKC", false, false},
        {"colon", "a:b", false, false},
        {"star", "a*", false, false},
        {"quote", "a\"b", false, false},
        {"less", "a<b", false, false},
        {"greater", "a>b", false, false},
        {"bar", "a|b", false, false},
        {"control character", "a\x01", false, false},
        {"empty", "", false, false},
        {"Latin-1 letters", "\xE4\xF6\xFC\xDF", true, true},  // äöüß; two pairs in 932
    };
}

class NameOfItsOwnTest : public CodePageRowTest<NameCase> {};

TEST_P(NameOfItsOwnTest, JudgesEachCharacter) {
    const NameCase& c = Case();
    bool own = IsNameOfItsOwn(c.name.c_str()) != FALSE;
    EXPECT_EQ(Japanese() ? c.own932 : c.own1252, own);
}

INSTANTIATE_TEST_SUITE_P(CodePages, NameOfItsOwnTest,
                         ::testing::Combine(kCodePages, ::testing::ValuesIn(NameCases())),
                         CodePageRowName<NameCase>);

struct FolderTextCase {
    const char* label;
    std::string folder;
    bool wellFormed1252, wellFormed932;
};

std::vector<FolderTextCase> FolderTextCases() {
    return {
        {"plain", "C:\\Program Files\\Kestrova\\WK", true, true},
        {"ends in 表", "C:\\Kestrova\\" + kHyou, true, true},
        {"ム: a trail 0x7C", "C:\\Kestrova\\" + kMu, false, true},
        {"question mark", "C:\\Kestrova\\W?K", false, false},
        {"star", "C:\\Kestrova\\*", false, false},
        {"quote", "C:\\Kestrova\\a\" /x", false, false},
        {"less and greater", "C:\\a<b>", false, false},
        {"bar", "C:\\a|b", false, false},
        {"control character", "C:\\a\tb", false, false},
        {"colon after the drive", "C:\\WK:stream", false, false},
        {"drive colon", "D:\\", true, true},
        {"UNC share", "\\\\server\\share\\WK", true, true},
        {"colon in a UNC path", "\\\\server\\c:\\WK", false, false},
        {"relative", "Kestrova\\WK", false, false},
    };
}

class WellFormedFolderTest : public CodePageRowTest<FolderTextCase> {};

TEST_P(WellFormedFolderTest, RefusesWhatNoPathMayHold) {
    const FolderTextCase& c = Case();
    EXPECT_EQ(Japanese() ? c.wellFormed932 : c.wellFormed1252,
              IsWellFormedFolder(c.folder.c_str()) != FALSE);
}

INSTANTIATE_TEST_SUITE_P(CodePages, WellFormedFolderTest,
                         ::testing::Combine(kCodePages, ::testing::ValuesIn(FolderTextCases())),
                         CodePageRowName<FolderTextCase>);

INSTANTIATE_TEST_SUITE_P(CodePages, PathHelpers, kCodePages, CodePageName);

// ---- Emptying a folder full of traps ---------------------------------------------

// The data folder's First subfolder holds names that, listed under 1252, read
// as other paths or hold "?"; beside the data folder lie the user's own
// Notes.txt and another product's Shared folder, which those names would reach.
const char kData[] = "C:\\ProgramData\\Kestrova\\Waypoint Keeper";
const std::string kFirst = std::string(kData) + "\\First";
const std::string kTrapFile = kFirst + u8"\\x\uFF3C\uFF0E\uFF0E\uFF3C\uFF0E\uFF0E\uFF3CNotes.txt";
const std::string kTrapFolder =
    kFirst + u8"\\y\uFF3C\uFF0E\uFF0E\uFF3C\uFF0E\uFF0E\uFF3C\uFF0E\uFF0E\uFF3CShared";
const std::string kHanzi = kFirst + u8"\\\u6587.WKC";                       // 文.WKC
const std::string kEmoji = kFirst + u8"\\\U0001F600.WKC";                   // 😀.WKC
const std::string kHanziFolder = kFirst + u8"\\\u6587\u4EF6";               // 文件
const std::string kUserNotes = std::string(kData) + "\\Notes.txt";          // x\..\..\Notes.txt
const char kSharedFile[] = "C:\\ProgramData\\Kestrova\\Shared\\state.dat";  // y\..\..\..\Shared

class TrapFolderTest : public CodePageTest {
   protected:
    void PlantTraps() {
        sim::MakeFile(kTrapFile, "trap");
        sim::MakeFile(kTrapFolder + "\\inner.dat", "trap folder's file");
        sim::MakeFile(kHanzi, "hanzi");
        sim::MakeFile(kEmoji, "emoji");
        sim::MakeFile(kHanziFolder + "\\a.dat", "in 文件");
        sim::MakeFile(kFirst + "\\Day1.dat", "plain");
        sim::MakeFile(kUserNotes, "the user's notes");
        sim::MakeFile(kSharedFile, "another product's state");
        sim::MakeFile("C:\\ProgramData\\Kestrova\\Shared\\more.dat", "more");
    }
    void ExpectBystandersIntact() {
        EXPECT_EQ("the user's notes", sim::Content(kUserNotes));
        EXPECT_EQ("another product's state", sim::Content(kSharedFile));
        EXPECT_EQ("more", sim::Content("C:\\ProgramData\\Kestrova\\Shared\\more.dat"));
    }
    void RemoveShortNames() {
        for (const std::string& path : {kTrapFile, kTrapFolder, kHanzi, kEmoji, kHanziFolder}) {
            sim::SetShortName(path, "");
        }
    }
};

TEST_P(TrapFolderTest, EmptyFolderRemovesTrapsThroughTheirOwnNamesAndNothingOutside) {
    PlantTraps();
    EmptyFolder(kFirst.c_str(), TRUE);

    ExpectBystandersIntact();
    for (const std::string& path :
         {kTrapFile, kTrapFolder, kHanzi, kEmoji, kHanziFolder, kFirst + "\\Day1.dat"}) {
        EXPECT_FALSE(sim::Exists(path)) << path;
    }
    EXPECT_TRUE(sim::IsFolder(kFirst));
    for (const std::string& path : FirstArguments("DeleteFileA")) {
        EXPECT_EQ(0u, path.find(sim::Ansi(kFirst) + "\\")) << path;
    }
}

TEST_P(TrapFolderTest, WithoutShortNamesTheEntriesThatHaveNoNameOfTheirOwnStay) {
    PlantTraps();
    RemoveShortNames();
    EmptyFolder(kFirst.c_str(), TRUE);

    ExpectBystandersIntact();
    EXPECT_FALSE(sim::Exists(kFirst + "\\Day1.dat"));
    // Under 932 the fullwidth characters and 文 are the code page's own, so
    // those names stand for themselves; 😀 has no place in either code page.
    EXPECT_EQ(!Japanese(), sim::Exists(kTrapFile));
    EXPECT_EQ(!Japanese(), sim::Exists(kTrapFolder + "\\inner.dat"));
    EXPECT_EQ(!Japanese(), sim::Exists(kHanzi));
    EXPECT_EQ(!Japanese(), sim::Exists(kHanziFolder + "\\a.dat"));
    EXPECT_TRUE(sim::Exists(kEmoji));
}

TEST_P(TrapFolderTest, AShortNameBeginningWithADotIsNeitherDeletedNorEntered) {
    sim::MakeFile(kEmoji, "emoji");
    sim::MakeFile(kHanziFolder + "\\a.dat", "in 文件");
    sim::SetShortName(kEmoji, ".EMOJI");
    sim::SetShortName(kHanziFolder, ".HANZI");
    EmptyFolder(kFirst.c_str(), TRUE);

    EXPECT_TRUE(sim::Exists(kEmoji));
    EXPECT_EQ(!Japanese(), sim::Exists(kHanziFolder + "\\a.dat"));  // 文件 is 932's own name
}

// The limit of the ANSI listing: under 1252 fullwidth letters list as plain
// ones, a valid name of another entry. What the README states is what happens:
// the entry that really has that name goes, the fullwidth one stays.
TEST_P(TrapFolderTest, ANameThatBestFitMakesAnotherValidNameReachesOnlyThatName) {
    const std::string fullwidth = kFirst + u8"\\\uFF2E\uFF4F\uFF54\uFF45\uFF53.txt";  // Ｎｏｔｅｓ
    sim::MakeFile(fullwidth, "fullwidth");
    sim::MakeFile(kFirst + "\\Notes.txt", "plain");
    EmptyFolder(kFirst.c_str(), FALSE);

    EXPECT_FALSE(sim::Exists(kFirst + "\\Notes.txt"));
    EXPECT_EQ(!Japanese(), sim::Exists(fullwidth));
    EXPECT_TRUE(sim::PendingDeletes().empty());
}

TEST_P(TrapFolderTest, RemoveDataFoldersLeavesOnlyWhatHasNoNameOfItsOwn) {
    PlantTraps();
    RemoveDataFolders(kData);
    RemoveDirectoryA(kData);

    ExpectBystandersIntact();
    EXPECT_FALSE(sim::Exists(kFirst));  // every trap went through its short name
    EXPECT_TRUE(sim::Exists(kUserNotes));
}

TEST_P(TrapFolderTest, PruneCountsAnEntryListedAsAQuestionMarkAsSomethingThere) {
    const std::string folder = "C:\\Program Files\\Kestrova\\WK";
    sim::MakeFile(folder + u8"\\\U0001F600.WKC", "emoji");
    sim::MakeFile("C:\\Program Files\\Other\\OTHER.EXE", "other");
    PruneEmptyFolders(folder.c_str());

    EXPECT_TRUE(sim::Exists(folder + u8"\\\U0001F600.WKC"));
    EXPECT_TRUE(sim::JournalOf("RemoveDirectoryA").empty());
}

// Under 1252 fullwidth letters list as plain ones: "ｎｏｔｅｓ.WKC" as
// "notes.WKC", a valid name that names no file. That entry stays (a limit of
// the ANSI listing), and the failed deletion is not handed to the next
// start-up, where it would delete whatever file appeared under that name.
TEST_P(TrapFolderTest, ANameThatNamesNoFileIsNotHandedToTheRestart) {
    const std::string fullwidth = kFirst + u8"\\\uFF4E\uFF4F\uFF54\uFF45\uFF53.WKC";
    sim::MakeFile(fullwidth, "fullwidth");
    sim::MakeFile(kFirst + "\\Day1.dat", "plain");
    EmptyFolder(kFirst.c_str(), TRUE);

    EXPECT_FALSE(sim::Exists(kFirst + "\\Day1.dat"));
    EXPECT_EQ(!Japanese(), sim::Exists(fullwidth));  // under 932 they are 932's own letters
    EXPECT_TRUE(sim::PendingDeletes().empty());
}

INSTANTIATE_TEST_SUITE_P(CodePages, TrapFolderTest, ::testing::Values(1252u, 932u), CodePageName);

// ---- Folders whose names end in a trail byte 0x5C (932) ---------------------------

// 表 in 932 and its bytes' reading under 1252 are both folder names here: the
// tests make the same bytes' folder in each code page.
class TrailByteFolderTest : public CodePageTest {
   protected:
    // The folder value, as bytes of the active code page, and the same folder
    // as the simulated file system spells it.
    std::string Value(const std::string& tail) const {
        return "C:\\Program Files\\Kestrova\\" + tail;
    }
    std::string Folder(const std::string& tail) const {
        return sim::Unicode(Value(tail));
    }
};

TEST_P(TrailByteFolderTest, PruneRemovesAChainThatEndsInATrailByte) {
    const std::string value = Value("A" + kHyou);
    sim::MakeFolder(Folder("A" + kHyou));
    sim::MakeFile("C:\\Program Files\\Other\\OTHER.EXE", "other");
    PruneEmptyFolders(value.c_str());

    EXPECT_FALSE(sim::Exists(Folder("A" + kHyou)));
    EXPECT_FALSE(sim::Exists("C:\\Program Files\\Kestrova"));
    EXPECT_TRUE(sim::Exists("C:\\Program Files\\Other\\OTHER.EXE"));
}

TEST_P(TrailByteFolderTest, CleanupDeletesTheRightHookLibraryAndPrunesItsFolder) {
    // 932: the program folder "…\ソフト表" and, beside it, another product's
    // "…\ソフト表WKHOOK.DLL", the name a byte-wise join would give.
    const std::string tail = "\x83\x5C\x83\x74\x83\x67" + kHyou;  // ソフト表
    sim::MakeFile(Folder(tail) + "\\WKHOOK.DLL", "hook");
    sim::MakeFile(Folder(tail + "WKHOOK.DLL"), "another product's library");
    RecordProduct(Value(tail), "C:\\WK Data");
    std::string arguments = "/C";
    WinMain(sim::ExecutableModule(), NULL, &arguments[0], 0);

    if (Japanese()) {
        EXPECT_FALSE(sim::Exists(Folder(tail)));
        EXPECT_EQ("another product's library", sim::Content(Folder(tail + "WKHOOK.DLL")));
    } else {
        // In 1252 the value ends in a real backslash: "…\ƒ\ƒtƒg•\" is the
        // folder "…\ƒ\ƒtƒg•", the join is the same, and the library beside it
        // named "•\WKHOOK.DLL" is that folder's own file: both are one.
        EXPECT_FALSE(sim::Exists(Folder(tail) + "\\WKHOOK.DLL"));
    }
}

TEST_P(TrailByteFolderTest, UninstallStartsTheRightSchedulerAndRegistersTheRightLibrary) {
    const std::string tail = "\x83\x5C\x83\x74\x83\x67" + kHyou;  // ソフト表
    PlantInstalledProduct(Folder(tail), "C:\\WK Data");
    RecordProduct(Value(tail), "C:\\WK Data");
    sim::MakeProgram(Folder(tail + "WKSCHED.EXE"), sim::Program());  // a decoy program
    sim::MakeFile(Folder(tail + "WKHOOK.DLL"), "decoy library");
    AppState.Instance = sim::ExecutableModule();
    AppState.RemoveData = 1;
    lstrcpyA(AppState.InstallFolder, Value(tail).c_str());
    lstrcpyA(AppState.DataFolder, "C:\\WK Data");
    UninstallProduct();

    std::vector<std::string> started = sim::StartedCommandLines();
    const std::string expectedFolder = Japanese() ? Value(tail) + "\\" : Value(tail);
    bool killedTheScheduler = false;
    bool unregisteredTheLibrary = false;
    for (const std::string& line : started) {
        killedTheScheduler |= line == "\"" + expectedFolder + "WKSCHED.EXE\" /KILL";
        unregisteredTheLibrary |=
            line.find("-u -s \"" + expectedFolder + "WKHOOK.DLL\"") != std::string::npos;
        if (Japanese()) {
            EXPECT_EQ(std::string::npos, line.find(Value(tail) + "WK")) << line;
        }
    }
    EXPECT_TRUE(killedTheScheduler);
    EXPECT_TRUE(unregisteredTheLibrary);
    EXPECT_EQ("decoy library", sim::Content(Folder(tail + "WKHOOK.DLL")));
    EXPECT_TRUE(BystandersIntact());
}

INSTANTIATE_TEST_SUITE_P(CodePages, TrailByteFolderTest, ::testing::Values(1252u, 932u),
                         CodePageName);

// ---- The protected-folder rule under both code pages -----------------------------

struct ProtectedCase {
    const char* label;
    std::string folder;
    bool protected1252, protected932;
};

std::vector<ProtectedCase> ProtectedCases() {
    return {
        {"ends in ソ beside a shell folder ソフト", "C:\\Program Files\\Kestrova\\" + kSo,
         true /* "ƒ\" is a parent of "ƒ\ƒtƒg" */, false},
        {"UNC share ending in 表", "\\\\server\\" + kHyou, true, true},
        {"question mark", "C:\\Program Files\\Kestrova\\W?K", true, true},
        {"star", "C:\\Program Files\\Kestrova\\WK*", true, true},
        {"quote", "C:\\Program Files\\Kestrova\\WK\"", true, true},
        {"bar from 1252's reading of ム", "C:\\Program Files\\Kestrova\\" + kMu, true, false},
        {"colon", "C:\\Program Files\\Kestrova\\WK:x", true, true},
        {"control character", "C:\\Program Files\\Kestrova\\W\x7FK\x1F", true, true},
        {"plain product folder", "C:\\Program Files\\Kestrova\\WK", false, false},
    };
}

class ProtectedByCodePage : public CodePageRowTest<ProtectedCase> {};

TEST_P(ProtectedByCodePage, FolderTextsAndTrailBytes) {
    const ProtectedCase& c = Case();
    RecordSystemFolders();
    // A shell folder "…\Kestrova\ソフト" beside the program folder "…\Kestrova\ソ".
    const std::string software = "C:\\Program Files\\Kestrova\\" + kSo + "\x83\x74\x83\x67";
    sim::RegSetText(HKEY_LOCAL_MACHINE, kShellFoldersKey, "Common AppData", software);
    EXPECT_EQ(Japanese() ? c.protected932 : c.protected1252,
              IsProtectedFolder(c.folder.c_str()) != FALSE);
}

INSTANTIATE_TEST_SUITE_P(CodePages, ProtectedByCodePage,
                         ::testing::Combine(kCodePages, ::testing::ValuesIn(ProtectedCases())),
                         CodePageRowName<ProtectedCase>);

// ---- Folder values that no path may hold: nothing deleted, nothing started ---------

struct BadValueCase {
    const char* label;
    std::string folder;
};

class BadFolderValueTest : public MachineTest,
                           public ::testing::WithParamInterface<BadValueCase> {};

TEST_P(BadFolderValueTest, UninstallAndCleanupDeleteNothingAndStartNothingFromIt) {
    const std::string folder = GetParam().folder;
    PlantInstalledProduct("C:\\Program Files\\Kestrova\\WK", "C:\\WK Data");
    RecordProduct(folder, folder);
    AppState.Instance = sim::ExecutableModule();
    AppState.RemoveData = 1;
    lstrcpyA(AppState.InstallFolder, folder.c_str());
    lstrcpyA(AppState.DataFolder, folder.c_str());
    UninstallProduct();
    for (const std::string& line : sim::JournalOf("CreateProcessA")) {
        EXPECT_EQ(std::string::npos, line.find(folder)) << line;
    }
    for (const char* call : {"DeleteFileA", "RemoveDirectoryA", "MoveFileExA", "FindFirstFileA"}) {
        for (const std::string& path : FirstArguments(call)) {
            EXPECT_NE(0u, path.find(folder)) << call << " " << path;
        }
    }
    sim::ClearJournal();
    std::string arguments = "/C";
    WinMain(sim::ExecutableModule(), NULL, &arguments[0], 0);
    EXPECT_TRUE(sim::JournalOf("DeleteFileA").size() <= 1);  // WKINFO.TXT at most
    for (const std::string& path : FirstArguments("DeleteFileA")) {
        EXPECT_EQ("C:\\WKINFO.TXT", path);
    }
    EXPECT_TRUE(BystandersIntact());
}

INSTANTIATE_TEST_SUITE_P(Values, BadFolderValueTest,
                         ::testing::Values(BadValueCase{"QuestionMark", "C:\\Kestrova\\?"},
                                           BadValueCase{"Quote", "C:\\Kestrova\\WK\" /x \"C:\\x"},
                                           BadValueCase{"Star", "C:\\Kestrova\\*"},
                                           BadValueCase{"Less", "C:\\Kestrova\\<WK"},
                                           BadValueCase{"Bar", "C:\\Kestrova\\WK|x"},
                                           BadValueCase{"Colon", "C:\\Kestrova\\WK:x"},
                                           BadValueCase{"Control", "C:\\Kestrova\\W\x01K"}),
                         [](const ::testing::TestParamInfo<BadValueCase>& info) {
                             return info.param.label;
                         });

// ---- UTF-8: characters of up to four bytes ----------------------------------------

TEST_P(SimulatedCodePage, Utf8HasNoLeadBytesForCharNextAButNextCharacterStepsWholeCharacters) {
    const std::string text = u8"\u041F\u6570\U0001F600x";  // П 数 😀 x: 2, 3, 4 and 1 bytes
    const char* start = text.c_str();
    std::vector<int> steps;
    for (const char* c = start; *c != '\0'; c = NextCharacter(c)) {
        steps.push_back(static_cast<int>(NextCharacter(c) - c));
    }
    if (Utf8()) {
        EXPECT_EQ(std::vector<int>({2, 3, 4, 1}), steps);
        // As Windows and Wine: no byte is a lead byte, CharNextA and
        // CharPrevA step one byte.
        for (int byte = 0; byte < 256; ++byte) {
            EXPECT_FALSE(IsDBCSLeadByte(static_cast<BYTE>(byte))) << byte;
        }
        EXPECT_EQ(start + 1, CharNextA(start));
        EXPECT_EQ(start + 4, CharPrevA(start, start + 5));
        EXPECT_EQ(0, lstrcmpiA(u8"C:\\\u041F\u0443\u0442\u044C", u8"c:\\\u043F\u0423\u0422\u042C"));
    } else {
        // The same bytes are characters of their own code page.
        EXPECT_EQ(Japanese() ? 6u : text.size(), steps.size());
    }
}

using SimulatedUtf8 = CodePageTest;

TEST_P(SimulatedUtf8, ListsEveryNameAsItselfAndReadsBrokenTextAsReplacement) {
    sim::MakeFile(u8"C:\\L\\\U0001F600.WKC", "emoji");
    sim::MakeFile(u8"C:\\L\\\uFFFD.WKC", "replacement character");
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA("C:\\L\\*.*", &entry);
    ASSERT_NE(INVALID_HANDLE_VALUE, find);
    std::vector<std::string> names;
    do {
        names.push_back(entry.cFileName);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    EXPECT_EQ(std::vector<std::string>({".", "..", u8"\U0001F600.WKC", u8"\uFFFD.WKC"}), names);
    // A byte that starts no sequence reads as U+FFFD, as MultiByteToWideChar
    // gives it: the lone 0x95 of 表 in 932 names the replacement's file.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\L\\\x95.WKC"));
}

INSTANTIATE_TEST_SUITE_P(Utf8, SimulatedUtf8, ::testing::Values(static_cast<UINT>(CP_UTF8)),
                         CodePageName);

struct Utf8CountCase {
    const char* label;
    std::string text;
    int count1252, count932, countUtf8;
};

std::vector<Utf8CountCase> Utf8CountCases() {
    return {
        {"Cyrillic", u8"C:\\\u041F\u0443\u0442\u044C", 11, 8, 7},
        {"CJK", u8"\u6570\u636E", 6, 4, 2},
        {"emoji", u8"\U0001F600", 4, 2, 1},
        {"sequence cut at the end", "a\xE6\x95", 3, 2, 2},
    };
}

class Utf8CharacterWalkTest : public CodePageRowTest<Utf8CountCase> {};

TEST_P(Utf8CharacterWalkTest, CountsAndLastCharacterByTheCodePagesCharacters) {
    const Utf8CountCase& c = Case();
    UINT codePage = std::get<0>(GetParam());
    int expected = codePage == CP_UTF8 ? c.countUtf8 : (Japanese() ? c.count932 : c.count1252);
    EXPECT_EQ(expected, CharacterCount(c.text.c_str()));
    EXPECT_EQ('\0', *NextCharacter(LastCharacter(c.text.c_str())));  // the last one, whole
}

INSTANTIATE_TEST_SUITE_P(CodePages, Utf8CharacterWalkTest,
                         ::testing::Combine(kCodePages, ::testing::ValuesIn(Utf8CountCases())),
                         CodePageRowName<Utf8CountCase>);

struct HeadCase {
    const char* label;
    std::string text;
    std::string head;
    int matched1252, matched932, matchedUtf8;
};

std::vector<HeadCase> HeadCases() {
    const std::string text = u8"C:\\\u041F\u0443\u0442\u044C\\x";  // C:\Путь\x
    return {
        // 9 bytes: in 932 they end inside the pair 0x82 0xD1.
        {"whole characters", text, u8"c:\\\u043F\u0423\u0422", 9, 0, 9},
        // The head stops after the first byte of у (0xD1 0x83).
        {"ends inside a character", text, "C:\\\xD0\x9F\xD1", 6, 6, 0},
    };
}

class HeadByCharactersTest : public CodePageRowTest<HeadCase> {};

TEST_P(HeadByCharactersTest, AHeadEndsOnlyBetweenCharacters) {
    const HeadCase& c = Case();
    UINT codePage = std::get<0>(GetParam());
    // The legacy code pages read these bytes as other characters, which fold
    // otherwise: there the head is the text's own bytes.
    std::string head = codePage != CP_UTF8 ? c.text.substr(0, c.head.size()) : c.head;
    int expected =
        codePage == CP_UTF8 ? c.matchedUtf8 : (Japanese() ? c.matched932 : c.matched1252);
    EXPECT_EQ(expected, MatchedHead(c.text.c_str(), head.c_str()));
}

INSTANTIATE_TEST_SUITE_P(CodePages, HeadByCharactersTest,
                         ::testing::Combine(kCodePages, ::testing::ValuesIn(HeadCases())),
                         CodePageRowName<HeadCase>);

// A text cut to its room keeps whole characters: "Unable to run %s" with a
// path of CJK characters never shows half of one.
TEST_P(PathHelpers, ExpandOneArgumentCutsBeforeACharacterThatDoesNotFit) {
    char out[12];
    ExpandOneArgument("Run %s", u8"C:\\\u6570\u636E", out, sizeof(out));
    std::string expected = Utf8()       ? u8"Run C:\\\u6570"      // 据 would need 13 bytes
                           : Japanese() ? "Run C:\\\xE6\x95\xB0"  // 0xE6 0x8D would need 13
                                        : "Run C:\\\xE6\x95\xB0\xE6";
    EXPECT_EQ(expected, std::string(out));
}

// ---- UTF-8: the names of the two cases that stayed under the legacy code pages ----

struct LeftEntry {
    std::string path;
    int reason;
};
std::vector<LeftEntry> Left;
void RecordLeft(const char* path, LeftReason reason, DWORD) {
    Left.push_back({path, reason});
}
const RunListener kLeftRecorder = {nullptr, nullptr, nullptr, RecordLeft, nullptr, nullptr};

class Utf8RemovalTest : public CodePageTest {
   protected:
    void SetUp() override {
        CodePageTest::SetUp();
        Left.clear();
        AddRunListener(&kLeftRecorder);
    }
    bool LeftWith(const std::string& path, int reason) const {
        for (const LeftEntry& entry : Left) {
            if (entry.path == sim::Ansi(path) && entry.reason == reason) {
                return true;
            }
        }
        return false;
    }
};

// An English system: First\Ｎｏｔｅｓ.txt (fullwidth letters, which best fit
// lists as the name Notes.txt) and the read-only WK\Кэш\Ω.TMP.
TEST_P(Utf8RemovalTest, DataNamedBeyondTheCodePageGoesWhereTheCodePageSpellsIt) {
    const std::string notes = kFirst + u8"\\\uFF2E\uFF4F\uFF54\uFF45\uFF53.txt";
    const std::string omega = std::string(kData) + u8"\\WK\\\u041A\u044D\u0448\\\u03A9.TMP";
    sim::MakeFile(notes, "fullwidth notes");
    sim::MakeFile(omega, "cache");
    sim::SetCodePage(CP_UTF8);  // to name it whatever the code page of the test
    ASSERT_TRUE(SetFileAttributesA(omega.c_str(), FILE_ATTRIBUTE_READONLY));
    sim::SetCodePage(GetParam());
    sim::MakeFile(kUserNotes, "the user's notes");

    RemoveDataFolders(kData);

    // Only 1252 lacks the fullwidth letters: there the entry stays, and
    // First with it. 932 holds all of them, UTF-8 every character.
    bool legacyLimit = GetParam() == 1252;
    EXPECT_EQ(legacyLimit, sim::Exists(notes));
    EXPECT_EQ(legacyLimit, sim::Exists(kFirst));
    EXPECT_FALSE(sim::Exists(omega));
    EXPECT_FALSE(sim::Exists(std::string(kData) + "\\WK"));
    EXPECT_EQ("the user's notes", sim::Content(kUserNotes));
}

INSTANTIATE_TEST_SUITE_P(CodePages, Utf8RemovalTest, kCodePages, CodePageName);

class Utf8LongNameTest : public Utf8RemovalTest {};

// A name of 100 CJK characters is 300 bytes in UTF-8: the listing fills the
// 260 bytes of cFileName without a zero. It goes through its short name, or
// stays, told as a name too long; never read on into cAlternateFileName.
TEST_P(Utf8LongNameTest, ANameLongerThanTheListingGoesByItsShortNameOrStays) {
    std::string hundred;
    for (int i = 0; i < 100; ++i) {
        hundred += u8"\u6570";
    }
    const std::string withShortName = kFirst + "\\" + hundred + ".WKC";
    const std::string withoutShortName = kFirst + "\\" + hundred + ".DAT";
    sim::MakeFile(withShortName, "long");
    sim::MakeFile(withoutShortName, "long, no short name");
    sim::SetShortName(withoutShortName, "");
    sim::MakeFile(kFirst + "\\Day1.dat", "plain");

    EmptyFolder(kFirst.c_str(), TRUE);

    EXPECT_FALSE(sim::Exists(withShortName));
    EXPECT_EQ("long, no short name", sim::Content(withoutShortName));
    EXPECT_FALSE(sim::Exists(kFirst + "\\Day1.dat"));
    EXPECT_TRUE(LeftWith(kFirst + "\\", kLeftNameTooLong));
}

// A path of fewer than 260 characters whose UTF-8 form is longer than
// MAX_PATH bytes stays, told as a path too long; what fits goes.
TEST_P(Utf8LongNameTest, APathLongerThanMaxPathInBytesStaysWhole) {
    std::string sixty;
    for (int i = 0; i < 60; ++i) {
        sixty += u8"\u6570";
    }
    const std::string folder = kFirst + "\\" + sixty;  // 227 bytes
    const std::string deep = folder + "\\" + sixty.substr(0, 90) + ".dat";
    sim::MakeFile(deep, "deep");
    sim::MakeFile(folder + "\\a.dat", "fits");

    EmptyFolder(kFirst.c_str(), TRUE);

    EXPECT_EQ("deep", sim::Content(deep));
    EXPECT_FALSE(sim::Exists(folder + "\\a.dat"));
    EXPECT_TRUE(LeftWith(folder + "\\", kLeftPathTooLong));
}

INSTANTIATE_TEST_SUITE_P(Utf8, Utf8LongNameTest, ::testing::Values(static_cast<UINT>(CP_UTF8)),
                         CodePageName);

// A German system, the product installed in folders named in Cyrillic and
// Chinese. Through 1252 the registry's texts arrive as "?": such a folder
// names no folder of the product, and nothing in it goes. Through UTF-8 they
// are the folders themselves: the whole product goes, with the scheduler
// stopped and the hook library unregistered, and nothing else.
class Utf8ProductTest : public Utf8RemovalTest {};

TEST_P(Utf8ProductTest, AProductInFoldersNamedBeyondTheCodePage) {
    const std::string install =
        u8"C:\\Programme\\Kestrova\\\u041F\u0443\u0442\u0435\u0432\u043E\u0439 "
        u8"\u0445\u0440\u0430\u043D\u0438\u0442\u0435\u043B\u044C";
    const std::string data =
        u8"C:\\ProgramData\\Kestrova\\\u041F\u0443\u0442\u0435\u0432\u043E\u0439 "
        u8"\u6570\u636E";
    PlantInstalledProduct(install, data);
    RecordProduct(sim::Ansi(install),
                  sim::Ansi(data));  // the registry's texts through the code page
    sim::MakeFile(
        u8"C:\\Programme\\Kestrova\\\u041F\u0443\u0442\u0435\u0432\u043E\u0439 x\\KEEP.TXT",
        "a sibling");
    AppState.Instance = sim::ExecutableModule();
    AppState.RemoveData = 1;
    ReadInstallFolder(AppState.InstallFolder);
    ReadDataFolder(AppState.DataFolder);
    UninstallProduct();

    bool reached = GetParam() != 1252;
    EXPECT_EQ(!reached, sim::Exists(install + "\\README.TXT"));
    EXPECT_EQ(!reached, sim::Exists(data + "\\WKLOG.TXT"));
    EXPECT_EQ(!reached, sim::Exists(data + "\\First\\Day1\\CP1.DAT"));
    EXPECT_EQ(reached, sim::StartedCommandLines().size() == 2u)
        << "the registration tool and the scheduler";
    for (const std::string& line : sim::StartedCommandLines()) {
        EXPECT_NE(std::string::npos, line.find(sim::Ansi(install))) << line;
    }
    EXPECT_EQ(
        "a sibling",
        sim::Content(
            u8"C:\\Programme\\Kestrova\\\u041F\u0443\u0442\u0435\u0432\u043E\u0439 x\\KEEP.TXT"));
    EXPECT_TRUE(BystandersIntact());
}

INSTANTIATE_TEST_SUITE_P(CodePages, Utf8ProductTest,
                         ::testing::Values(1252u, static_cast<UINT>(CP_UTF8)), CodePageName);

}  // namespace
