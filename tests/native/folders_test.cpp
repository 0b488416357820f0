// Emptying folders and pruning empty folder chains: what goes, what stays,
// which calls are made with which flags and in which order, and that no path
// longer than a working path is ever composed.
#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "files/folders.h"
#include "tests/native/test_support.h"

namespace {

using Paths = std::vector<std::string>;

// The attribute value that SetFileAttributesA was given for `path`, or -1
// when it was not called for it.
long long AttributesSetFor(const std::string& path) {
    for (const std::string& line : sim::JournalOf("SetFileAttributesA")) {
        std::string head = "SetFileAttributesA(" + path + ", ";
        if (line.compare(0, head.size(), head) == 0) {
            return std::stoll(line.substr(head.size()), nullptr, 16);
        }
    }
    return -1;
}

void ExpectNoPathLongerThanMaxPath() {
    for (const char* call : {"FindFirstFileA", "DeleteFileA", "SetFileAttributesA", "MoveFileExA",
                             "RemoveDirectoryA"}) {
        for (const std::string& path : FirstArguments(call)) {
            EXPECT_LT(path.size(), static_cast<size_t>(MAX_PATH)) << call << " " << path;
        }
    }
}

// A folder text of 250 to 259 characters, given with or without a final
// backslash: the lengths where a working path of MAX_PATH runs out.
using LongFolder = std::tuple<size_t, bool>;

const auto kLongFolders =
    ::testing::Combine(::testing::Range<size_t>(250, MAX_PATH), ::testing::Bool());

std::string LongFolderName(const ::testing::TestParamInfo<LongFolder>& info) {
    return "Length" + std::to_string(std::get<0>(info.param)) +
           (std::get<1>(info.param) ? "WithFinalBackslash" : "");
}

// A folder text as the uninstaller may be given it.
std::string FolderName(const ::testing::TestParamInfo<const char*>& info) {
    return CaseName(info.param) + (std::string(info.param).back() == '\\' ? "WithBackslash" : "");
}

// ---- EmptyFolder ----------------------------------------------------------------

class EmptyFolderTest : public MachineTest {
   protected:
    // C:\WK: A.TXT read-only, B.DLL in use, .cfg, Sub\C.TXT, then Z.TXT.
    void PlantSample() {
        sim::MakeFile("C:\\WK\\A.TXT", "a", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
        sim::MakeFile("C:\\WK\\B.DLL", "b");
        sim::SetInUse("C:\\WK\\B.DLL");
        sim::MakeFile("C:\\WK\\.cfg", "settings");
        sim::MakeFile("C:\\WK\\Sub\\C.TXT", "c");
        sim::MakeFile("C:\\WK\\Z.TXT", "z");
        sim::ClearJournal();
    }
};

class DeletesFilesAndWithRecurseTheSubfoldersTest : public EmptyFolderTest,
                                                    public ::testing::WithParamInterface<BOOL> {};

TEST_P(DeletesFilesAndWithRecurseTheSubfoldersTest, DeletesFilesAndWithRecurseTheSubfolders) {
    const BOOL recurse = GetParam();
    PlantSample();
    EmptyFolder("C:\\WK", recurse);

    EXPECT_FALSE(sim::Exists("C:\\WK\\A.TXT"));
    EXPECT_EQ(FILE_ATTRIBUTE_ARCHIVE, AttributesSetFor("C:\\WK\\A.TXT"));
    EXPECT_LT(JournalIndex("SetFileAttributesA(C:\\WK\\A.TXT"),
              JournalIndex("DeleteFileA(C:\\WK\\A.TXT"));
    EXPECT_TRUE(sim::Exists("C:\\WK\\B.DLL"));
    EXPECT_EQ(Paths{"C:\\WK\\B.DLL"}, sim::PendingDeletes());
    EXPECT_EQ((Paths{"MoveFileExA(C:\\WK\\B.DLL, NULL, 0x4) = 1"}), sim::JournalOf("MoveFileExA"));
    EXPECT_EQ("settings", sim::Content("C:\\WK\\.cfg"));
    EXPECT_FALSE(sim::Exists("C:\\WK\\Z.TXT"));  // the listing goes on behind Sub
    EXPECT_TRUE(sim::IsFolder("C:\\WK"));
    EXPECT_EQ(!recurse, sim::Exists("C:\\WK\\Sub\\C.TXT"));
    EXPECT_EQ(!recurse, sim::IsFolder("C:\\WK\\Sub"));
    if (recurse) {
        EXPECT_EQ((Paths{"C:\\WK\\*.*", "C:\\WK\\Sub\\*.*"}), FirstArguments("FindFirstFileA"));
        EXPECT_EQ((Paths{"C:\\WK\\A.TXT", "C:\\WK\\B.DLL", "C:\\WK\\Sub\\C.TXT", "C:\\WK\\Z.TXT"}),
                  FirstArguments("DeleteFileA"));
        EXPECT_EQ(Paths{"C:\\WK\\Sub"}, FirstArguments("RemoveDirectoryA"));
    } else {
        EXPECT_EQ(Paths{"C:\\WK\\*.*"}, FirstArguments("FindFirstFileA"));
        EXPECT_EQ((Paths{"C:\\WK\\A.TXT", "C:\\WK\\B.DLL", "C:\\WK\\Z.TXT"}),
                  FirstArguments("DeleteFileA"));
        EXPECT_TRUE(sim::JournalOf("RemoveDirectoryA").empty());
    }
    // Only the read-only file's attributes were touched.
    EXPECT_EQ(1u, sim::JournalOf("SetFileAttributesA").size());
    EXPECT_EQ(0, sim::OpenHandleCount());
}

INSTANTIATE_TEST_SUITE_P(Cases, DeletesFilesAndWithRecurseTheSubfoldersTest,
                         ::testing::Values(FALSE, TRUE),
                         [](const ::testing::TestParamInfo<BOOL>& info) {
                             return std::string(info.param ? "Recurse" : "NoRecurse");
                         });

// The three bits that keep DeleteFileA from a file are cleared, every other
// bit is given back as listed, and a file without them is not touched.
TEST_F(EmptyFolderTest, ClearsReadOnlyHiddenAndSystemBitsOnly) {
    const struct {
        const char* name;
        DWORD attributes;
        long long expectedSet;  // -1: no SetFileAttributesA
    } cases[] = {
        {"RO.TXT", FILE_ATTRIBUTE_READONLY, 0x0},
        {"HIDDEN.TXT", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, 0x20},
        {"SYSTEM.TXT", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE, 0x20},
        {"ALL.TXT", 0x27, 0x20},
        {"INDEX.TXT", 0x2000 | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, 0x2020},
        {"ARCHIVE.TXT", FILE_ATTRIBUTE_ARCHIVE, -1},
        {"NORMAL.TXT", FILE_ATTRIBUTE_NORMAL, -1},
    };
    for (const auto& c : cases) {
        sim::MakeFile(std::string("C:\\WK\\") + c.name, "x", c.attributes);
    }
    sim::ClearJournal();
    EmptyFolder("C:\\WK", FALSE);
    for (const auto& c : cases) {
        std::string path = std::string("C:\\WK\\") + c.name;
        EXPECT_EQ(c.expectedSet, AttributesSetFor(path)) << c.name;
        EXPECT_FALSE(sim::Exists(path)) << c.name;
    }
    EXPECT_TRUE(sim::PendingDeletes().empty());
}

// Folders' attributes are never changed, and no folder is handed to the
// system for removal at start-up.
TEST_F(EmptyFolderTest, NeverChangesOrSchedulesFolders) {
    sim::MakeFile("C:\\WK\\Sub\\IN.TXT");
    sim::SetInUse("C:\\WK\\Sub\\IN.TXT");
    sim::MakeFolder("C:\\WK\\XHidden");
    SetFileAttributesA("C:\\WK\\XHidden",
                       FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
    sim::ClearJournal();
    EmptyFolder("C:\\WK", TRUE);
    EXPECT_TRUE(sim::JournalOf("SetFileAttributesA").empty());
    EXPECT_EQ(Paths{"C:\\WK\\Sub\\IN.TXT"}, FirstArguments("MoveFileExA"));
    EXPECT_EQ(Paths{"C:\\WK\\Sub\\IN.TXT"}, sim::PendingDeletes());
    EXPECT_EQ((Paths{"C:\\WK\\Sub", "C:\\WK\\XHidden"}), FirstArguments("RemoveDirectoryA"));
    EXPECT_TRUE(sim::IsFolder("C:\\WK\\Sub"));  // its file is still there
    EXPECT_TRUE(sim::Exists("C:\\WK\\Sub\\IN.TXT"));
}

TEST_F(EmptyFolderTest, NamesBeginningWithADotAreNeitherDeletedNorEntered) {
    sim::MakeFile("C:\\WK\\.git\\config", "c");
    sim::MakeFile("C:\\WK\\.cfg", "c");
    sim::MakeFile("C:\\WK\\..hidden", "c");
    sim::MakeFile("C:\\WK\\Sub\\.keep", "k");
    sim::ClearJournal();
    EmptyFolder("C:\\WK", TRUE);
    EXPECT_TRUE(sim::Exists("C:\\WK\\.git\\config"));
    EXPECT_TRUE(sim::Exists("C:\\WK\\.cfg"));
    EXPECT_TRUE(sim::Exists("C:\\WK\\..hidden"));
    EXPECT_TRUE(sim::Exists("C:\\WK\\Sub\\.keep"));
    EXPECT_EQ((Paths{"C:\\WK\\*.*", "C:\\WK\\Sub\\*.*"}), FirstArguments("FindFirstFileA"));
    EXPECT_TRUE(sim::JournalOf("DeleteFileA").empty());
    EXPECT_EQ(Paths{"C:\\WK\\Sub"}, FirstArguments("RemoveDirectoryA"));  // fails: .keep
    EXPECT_TRUE(sim::IsFolder("C:\\WK\\Sub"));
}

// Depth first: each nested listing is closed before its folder is removed.
// (Names are chosen so that creation order and sorted order agree: the model
// lists in creation order, Wine sorted.)
TEST_F(EmptyFolderTest, SubfoldersAreEmptiedDepthFirstAndClosedBeforeRemoval) {
    sim::MakeFile("C:\\WK\\One\\Two\\F.TXT");
    sim::MakeFile("C:\\WK\\One\\Z.TXT");
    sim::ClearJournal();
    EmptyFolder("C:\\WK", TRUE);
    EXPECT_EQ((Paths{"C:\\WK\\*.*", "C:\\WK\\One\\*.*", "C:\\WK\\One\\Two\\*.*"}),
              FirstArguments("FindFirstFileA"));
    EXPECT_EQ((Paths{"C:\\WK\\One\\Two\\F.TXT", "C:\\WK\\One\\Z.TXT"}),
              FirstArguments("DeleteFileA"));
    EXPECT_EQ((Paths{"C:\\WK\\One\\Two", "C:\\WK\\One"}), FirstArguments("RemoveDirectoryA"));
    EXPECT_FALSE(sim::Exists("C:\\WK\\One"));
    EXPECT_TRUE(sim::IsFolder("C:\\WK"));
    // Between the listing of One\Two and its removal, its listing was closed.
    const std::vector<std::string>& journal = sim::Journal();
    int listed = JournalIndex("FindFirstFileA(C:\\WK\\One\\Two\\*.*");
    int removed = JournalIndex("RemoveDirectoryA(C:\\WK\\One\\Two)");
    ASSERT_GE(listed, 0);
    ASSERT_GT(removed, listed);
    int closes = 0;
    for (int i = listed; i < removed; ++i) {
        closes += journal[i].compare(0, 10, "FindClose(") == 0;
    }
    EXPECT_EQ(1, closes);
    EXPECT_EQ(3u, sim::JournalOf("FindClose").size());
    EXPECT_EQ(0, sim::OpenHandleCount());
}

TEST_F(EmptyFolderTest, FinalBackslashDoublesTheSeparatorWithTheSameOutcome) {
    PlantSample();
    EmptyFolder("C:\\WK\\", TRUE);
    EXPECT_EQ((Paths{"C:\\WK\\\\*.*", "C:\\WK\\\\Sub\\*.*"}), FirstArguments("FindFirstFileA"));
    EXPECT_EQ("C:\\WK\\\\A.TXT", FirstArguments("DeleteFileA").at(0));
    const std::vector<std::string> doubled = sim::Tree();
    const size_t pending = sim::PendingDeletes().size();

    sim::Reset();
    PlantSample();
    EmptyFolder("C:\\WK", TRUE);
    EXPECT_EQ(sim::Tree(), doubled);
    EXPECT_EQ(sim::PendingDeletes().size(), pending);
}

TEST_F(EmptyFolderTest, DriveRootGetsNoSecondSeparator) {
    sim::MakeFile("D:\\WKHOOK.DLL");
    sim::ClearJournal();
    EmptyFolder("D:\\", FALSE);
    EXPECT_EQ(Paths{"D:\\*.*"}, FirstArguments("FindFirstFileA"));
    EXPECT_EQ(Paths{"D:\\WKHOOK.DLL"}, FirstArguments("DeleteFileA"));
    EXPECT_FALSE(sim::Exists("D:\\WKHOOK.DLL"));
}

TEST_F(EmptyFolderTest, MissingFolderRequestsNothing) {
    sim::MakeFolder("C:\\WK");
    const std::string before = sim::TreeDump();
    sim::ClearJournal();
    EmptyFolder("C:\\WK\\Gone", TRUE);
    EXPECT_EQ(Paths{"C:\\WK\\Gone\\*.*"}, FirstArguments("FindFirstFileA"));
    EXPECT_EQ(1u, sim::Journal().size()) << sim::Journal().back();
    EXPECT_TRUE(sim::PendingDeletes().empty());
    EXPECT_EQ(before, sim::TreeDump());
    EXPECT_EQ(0, sim::OpenHandleCount());
}

// A link is never entered and never removed, whatever its target holds:
// under Wine, RemoveDirectoryA on a link to an empty folder removes the
// target folder, so not even an empty target may be put at risk.
TEST_F(EmptyFolderTest, LinksAreNeverEnteredNorRemoved) {
    sim::MakeFile("C:\\Target\\KEEP.TXT", "keep");
    sim::MakeFile("C:\\Target\\Deep\\K2.TXT", "keep");
    sim::MakeFolder("C:\\EmptyTarget");
    sim::MakeLink("C:\\WK\\Link", "C:\\Target");
    sim::MakeLink("C:\\WK\\Sub\\EmptyLink", "C:\\EmptyTarget");
    sim::ClearJournal();
    EmptyFolder("C:\\WK", TRUE);
    EXPECT_EQ("keep", sim::Content("C:\\Target\\KEEP.TXT"));
    EXPECT_EQ("keep", sim::Content("C:\\Target\\Deep\\K2.TXT"));
    EXPECT_TRUE(sim::IsFolder("C:\\EmptyTarget"));
    EXPECT_TRUE(sim::JournalOf("DeleteFileA").empty());
    EXPECT_EQ((Paths{"C:\\WK\\*.*", "C:\\WK\\Sub\\*.*"}), FirstArguments("FindFirstFileA"));
    // Sub holds the link, so its removal is tried and fails.
    EXPECT_EQ((Paths{"C:\\WK\\Sub"}), FirstArguments("RemoveDirectoryA"));
    EXPECT_TRUE(sim::Exists("C:\\WK\\Link"));
    EXPECT_TRUE(sim::Exists("C:\\WK\\Sub\\EmptyLink"));
    EXPECT_EQ(0, sim::OpenHandleCount());
}

TEST_F(EmptyFolderTest, WithoutRecurseALinkIsNotTouched) {
    sim::MakeFolder("C:\\EmptyTarget");
    sim::MakeLink("C:\\WK\\Link", "C:\\EmptyTarget");
    sim::ClearJournal();
    EmptyFolder("C:\\WK", FALSE);
    EXPECT_TRUE(sim::JournalOf("RemoveDirectoryA").empty());
    EXPECT_TRUE(sim::Exists("C:\\WK\\Link"));
}

// On Windows 98 and Me, where MoveFileExA is not implemented, a file in use
// goes into the [rename] section of WININIT.INI; the other sections stay.
TEST_F(EmptyFolderTest, InUseFilesOnWindows9xGoToWininit) {
    sim::SetWindows9x(true);
    sim::SetMoveFileExUnsupported(true);
    const std::string ini = "[boot]\r\nshell=explorer.exe\r\n[rename]\r\nNUL=C:\\OLD.DLL\r\n";
    sim::MakeFile("C:\\WINDOWS\\WININIT.INI", ini);
    sim::MakeFile("C:\\WK\\B.DLL");
    sim::SetInUse("C:\\WK\\B.DLL");
    sim::MakeFile("C:\\WK\\FREE.TXT");
    sim::ClearJournal();
    EmptyFolder("C:\\WK", FALSE);
    char shortPath[MAX_PATH];
    ASSERT_NE(0u, GetShortPathNameA("C:\\WK\\B.DLL", shortPath, MAX_PATH));
    // One line more in the [rename] section, the earlier line kept, and no
    // other byte changed (where in the section the line goes is not fixed).
    const std::string line = "NUL=" + std::string(shortPath) + "\r\n";
    const std::string content = sim::Content("C:\\WINDOWS\\WININIT.INI");
    const std::string head = "[boot]\r\nshell=explorer.exe\r\n[rename]\r\n";
    EXPECT_EQ(ini.size() + line.size(), content.size()) << content;
    EXPECT_EQ(0u, content.find(head)) << content;
    EXPECT_NE(std::string::npos, content.find(line, head.size())) << content;
    EXPECT_NE(std::string::npos, content.find("NUL=C:\\OLD.DLL\r\n", head.size())) << content;
    EXPECT_FALSE(sim::Exists("C:\\WK\\FREE.TXT"));
    EXPECT_TRUE(sim::PendingDeletes().empty());
    EXPECT_EQ(0, sim::OpenHandleCount());
}

// Folders of 250 to 259 characters: an entry whose full path would not fit
// in the working path is passed over, and so is every entry of a folder whose
// pattern would not fit; nothing is written past a working path.
class EmptyLongFolderTest : public EmptyFolderTest,
                            public ::testing::WithParamInterface<LongFolder> {};

TEST_P(EmptyLongFolderTest, EntriesWhosePathWouldNotFitArePassedOver) {
    const size_t length = std::get<0>(GetParam());
    const bool finalBackslash = std::get<1>(GetParam());
    const std::vector<std::string> names = {"A", "AB", "ABC", "ABCD", "LONGNAME.TXT"};
    const std::string folder = PathOfLength("C:\\WK", length);
    for (const std::string& name : names) {
        sim::MakeFile(folder + "\\" + name, name);
    }
    sim::MakeFile(folder + "\\S\\X", "x");
    sim::ClearJournal();
    EmptyFolder((finalBackslash ? folder + "\\" : folder).c_str(), TRUE);

    // The working path holds the folder, one or two separators and the
    // tail, with the zero: 260 characters.
    const size_t position = length + (finalBackslash ? 2 : 1);
    const bool listed = position + 3 < MAX_PATH;
    for (const std::string& name : names) {
        bool fits = listed && position + name.size() < MAX_PATH;
        EXPECT_EQ(!fits, sim::Exists(folder + "\\" + name)) << name;
    }
    // S is entered when its own pattern fits, else its removal fails.
    bool subListed = listed && position + 1 + 1 + 3 < MAX_PATH;
    EXPECT_EQ(!subListed, sim::Exists(folder + "\\S\\X"));
    EXPECT_EQ(!subListed, sim::Exists(folder + "\\S"));
    EXPECT_TRUE(sim::IsFolder(folder));
    EXPECT_TRUE(sim::PendingDeletes().empty());  // no cut-off path was tried
    ExpectNoPathLongerThanMaxPath();
    EXPECT_EQ(0, sim::OpenHandleCount());
}

INSTANTIATE_TEST_SUITE_P(Lengths, EmptyLongFolderTest, kLongFolders, LongFolderName);

// ---- PruneEmptyFolders --------------------------------------------------------

class PruneEmptyFoldersTest : public MachineTest {};

TEST_F(PruneEmptyFoldersTest, ClimbsUntilAFolderThatStillHoldsSomething) {
    sim::MakeFolder("C:\\Program Files\\Kestrova\\WK");
    sim::MakeFile("C:\\Program Files\\Other\\OTHER.EXE");
    sim::ClearJournal();
    PruneEmptyFolders("C:\\Program Files\\Kestrova\\WK");
    EXPECT_EQ((Paths{"C:\\Program Files\\Kestrova\\WK\\*.*", "C:\\Program Files\\Kestrova\\*.*",
                     "C:\\Program Files\\*.*"}),
              FirstArguments("FindFirstFileA"));
    EXPECT_EQ((Paths{"C:\\Program Files\\Kestrova\\WK", "C:\\Program Files\\Kestrova"}),
              FirstArguments("RemoveDirectoryA"));
    EXPECT_FALSE(sim::Exists("C:\\Program Files\\Kestrova"));
    EXPECT_TRUE(sim::Exists("C:\\Program Files\\Other\\OTHER.EXE"));
    // Each listing is closed before its folder is removed.
    EXPECT_LT(JournalIndex("FindClose("), JournalIndex("RemoveDirectoryA("));
    EXPECT_EQ(3u, sim::JournalOf("FindClose").size());
    EXPECT_EQ(0, sim::OpenHandleCount());
}

// When Windows records C:\Program Files as its Program Files folder, the
// climb stops there without even listing it, empty or not.
TEST_F(PruneEmptyFoldersTest, StopsAtTheRecordedProgramFilesFolder) {
    sim::RegSetText(HKEY_LOCAL_MACHINE, "software\\microsoft\\windows\\currentversion",
                    "ProgramFilesDir", "C:\\Program Files");
    sim::MakeFolder("C:\\Program Files\\Kestrova\\WK");
    sim::ClearJournal();
    PruneEmptyFolders("C:\\Program Files\\Kestrova\\WK");
    EXPECT_EQ((Paths{"C:\\Program Files\\Kestrova\\WK\\*.*", "C:\\Program Files\\Kestrova\\*.*"}),
              FirstArguments("FindFirstFileA"));
    EXPECT_EQ((Paths{"C:\\Program Files\\Kestrova\\WK", "C:\\Program Files\\Kestrova"}),
              FirstArguments("RemoveDirectoryA"));
    EXPECT_TRUE(sim::IsFolder("C:\\Program Files"));
    EXPECT_EQ(0, sim::OpenHandleCount());
}

// A folder that lies directly in a root: the folder goes, the root is at most
// listed, and never removed, whether or not the folder has a final backslash.
class PruneFolderInARootTest : public PruneEmptyFoldersTest,
                               public ::testing::WithParamInterface<const char*> {};

TEST_P(PruneFolderInARootTest, TheFolderGoesAndTheRootStays) {
    const char* folder = GetParam();
    std::string drive(folder, 2);
    sim::MakeFolder(drive + "\\WK");
    sim::ClearJournal();
    PruneEmptyFolders(folder);
    Paths listed = FirstArguments("FindFirstFileA");
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(drive + "\\WK\\*.*", listed[0]);
    for (size_t i = 1; i < listed.size(); ++i) {
        EXPECT_EQ(drive + "\\*.*", listed[i]);
    }
    EXPECT_LE(listed.size(), 2u);
    EXPECT_EQ(Paths{drive + "\\WK"}, FirstArguments("RemoveDirectoryA"));
    EXPECT_FALSE(sim::Exists(drive + "\\WK"));
    EXPECT_TRUE(sim::IsFolder(drive + "\\"));
    EXPECT_EQ(0, sim::OpenHandleCount());
}

INSTANTIATE_TEST_SUITE_P(Folders, PruneFolderInARootTest,
                         ::testing::Values("C:\\WK", "C:\\WK\\", "D:\\WK", "D:\\WK\\"), FolderName);

class PruneRootTest : public PruneEmptyFoldersTest,
                      public ::testing::WithParamInterface<const char*> {};

TEST_P(PruneRootTest, ARootIsNeverExamined) {
    const char* folder = GetParam();
    sim::MakeFolder("D:\\");
    sim::ClearJournal();
    PruneEmptyFolders(folder);
    EXPECT_TRUE(sim::JournalOf("FindFirstFileA").empty());
    EXPECT_TRUE(sim::JournalOf("RemoveDirectoryA").empty());
}

INSTANTIATE_TEST_SUITE_P(Roots, PruneRootTest, ::testing::Values("D:\\", "D:", "C:\\", "C:"),
                         FolderName);

struct PruneStop {
    const char* label;
    std::vector<std::string> files;    // planted before
    std::vector<std::string> folders;  // planted before
    std::string unremovable;
    std::string folder;   // given to PruneEmptyFolders
    Paths listed;         // the patterns, in order
    Paths removalsTried;  // RemoveDirectoryA, in order
    std::vector<std::string> staying;
};

class PruneStopTest : public MachineTest, public ::testing::WithParamInterface<PruneStop> {};

TEST_P(PruneStopTest, StopsAndLeavesEverythingAbove) {
    const PruneStop& c = GetParam();
    RecordShellFolders();
    for (const std::string& file : c.files) {
        sim::MakeFile(file, "x",
                      file.find("H.SYS") != std::string::npos
                          ? FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
                          : FILE_ATTRIBUTE_ARCHIVE);
    }
    for (const std::string& folder : c.folders) {
        sim::MakeFolder(folder);
    }
    if (!c.unremovable.empty()) {
        sim::SetUnremovable(c.unremovable);
    }
    sim::ClearJournal();
    PruneEmptyFolders(c.folder.c_str());
    EXPECT_EQ(c.listed, FirstArguments("FindFirstFileA"));
    EXPECT_EQ(c.removalsTried, FirstArguments("RemoveDirectoryA"));
    for (const std::string& path : c.staying) {
        EXPECT_TRUE(sim::Exists(path)) << path;
    }
    EXPECT_EQ(0, sim::OpenHandleCount());
}

const std::string kPrograms = kCommonPrograms;

const PruneStop kPruneStops[] = {
    {"HoldsAFile",
     {"C:\\WK\\WKHOOK.DLL"},
     {},
     "",
     "C:\\WK",
     {"C:\\WK\\*.*"},
     {},
     {"C:\\WK\\WKHOOK.DLL"}},
    {"HoldsOnlyAnEmptySubfolder",
     {},
     {"C:\\WK\\Sub"},
     "",
     "C:\\WK",
     {"C:\\WK\\*.*"},
     {},
     {"C:\\WK\\Sub"}},
    {"HoldsOnlyADotFile",
     {"C:\\WK\\.cfg"},
     {},
     "",
     "C:\\WK",
     {"C:\\WK\\*.*"},
     {},
     {"C:\\WK\\.cfg"}},
    {"HoldsOnlyAHiddenSystemFile",
     {"C:\\WK\\H.SYS"},
     {},
     "",
     "C:\\WK\\",
     {"C:\\WK\\*.*"},
     {},
     {"C:\\WK\\H.SYS"}},
    {"FolderNoLongerExists",
     {},
     {"C:\\A\\B"},
     "",
     "C:\\A\\B\\Gone",
     {"C:\\A\\B\\Gone\\*.*"},
     {},
     {"C:\\A\\B"}},
    {"ParentCannotBeRemoved",
     {},
     {"C:\\A\\B\\C"},
     "C:\\A\\B",
     "C:\\A\\B\\C",
     {"C:\\A\\B\\C\\*.*", "C:\\A\\B\\*.*"},
     {"C:\\A\\B\\C", "C:\\A\\B"},
     {"C:\\A\\B"}},
    {"FolderItselfCannotBeRemoved",
     {},
     {"C:\\A\\B"},
     "C:\\A\\B",
     "C:\\A\\B",
     {"C:\\A\\B\\*.*"},
     {"C:\\A\\B"},
     {"C:\\A\\B"}},
    {"ClimbReachesAnEmptyProgramsFolder",
     {},
     {kPrograms + "\\Waypoint Keeper"},
     "",
     kPrograms + "\\Waypoint Keeper",
     {kPrograms + "\\Waypoint Keeper\\*.*"},
     {kPrograms + "\\Waypoint Keeper"},
     {kPrograms}},
    {"ProtectedFolderGivenItself", {}, {}, "", kCommonDesktop, {}, {}, {kCommonDesktop}},
};

INSTANTIATE_TEST_SUITE_P(Stops, PruneStopTest, ::testing::ValuesIn(kPruneStops),
                         [](const ::testing::TestParamInfo<PruneStop>& info) {
                             return std::string(info.param.label);
                         });

// Chains whose lowest folder has 250 to 259 characters: the lowest folder is
// removed only when its pattern fits in the working path; the climb then
// removes every empty parent up to the root's child.
class PruneLongFolderTest : public PruneEmptyFoldersTest,
                            public ::testing::WithParamInterface<LongFolder> {};

TEST_P(PruneLongFolderTest, FolderWhosePatternWouldNotFitStopsTheWalk) {
    const size_t length = std::get<0>(GetParam());
    const bool finalBackslash = std::get<1>(GetParam());
    // The text given is `length` characters long in both forms.
    const std::string folder = PathOfLength("C:\\WK", finalBackslash ? length - 1 : length);
    sim::MakeFolder(folder);
    sim::ClearJournal();
    PruneEmptyFolders((finalBackslash ? folder + "\\" : folder).c_str());
    // The working path: the folder, its "\" and "*.*", with the zero.
    const bool fits = folder.size() + 1 + 3 < MAX_PATH;
    EXPECT_EQ(!fits, sim::Exists(folder));
    EXPECT_EQ(!fits, sim::Exists("C:\\WK"));
    EXPECT_TRUE(sim::IsFolder("C:\\"));
    ExpectNoPathLongerThanMaxPath();
    EXPECT_EQ(0, sim::OpenHandleCount());
}

INSTANTIATE_TEST_SUITE_P(Lengths, PruneLongFolderTest, kLongFolders, LongFolderName);

}  // namespace
