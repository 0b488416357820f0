// The product's shortcuts (desktop and Programs entry) and the known contents
// of its data folder.
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "files/shortcuts.h"
#include "tests/native/test_support.h"

namespace {

// The first argument of each journal entry of `name`.
std::vector<std::string> PathsOf(const std::string& name) {
    // A journal entry reads like a call, so the first argument runs from the opening bracket to
    // the next comma or closing bracket. An argument that itself holds one of these would be cut
    // there; the paths used here hold neither. Entries keep journal order and repeats, which lets
    // callers check the order of calls as well as their presence.
    std::vector<std::string> paths;
    for (const std::string& entry : sim::JournalOf(name)) {
        size_t open = entry.find('(');
        size_t end = entry.find_first_of(",)", open);
        paths.push_back(entry.substr(open + 1, end - open - 1));
    }
    return paths;
}

// Matches the whole string with case, so "Waypoint Keeper.LNK" and "Waypoint Keeper.lnk" count as
// different items.
bool Contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// ---- RemoveShortcuts, on both Windows families -------------------------------

struct Family {
    // Becomes the first part of the test names, so it must be unique and hold only letters, digits
    // or underscores.
    const char* name;
    // Also tells the tests below which registry root and which value names the family uses.
    bool windows9x;
    const char* desktop;  // the folders this family uses
    const char* programs;
    const char* otherDesktop;  // the other family's, never touched
    const char* otherPrograms;
};

// The two rows mirror each other: the folders that one family uses are the other's forbidden ones.
// A mix-up of families therefore shows up in both runs.
const Family kNt = {"NT", false, kCommonDesktop, kCommonPrograms, kUserDesktop, kUserPrograms};
const Family k9x = {"9x", true, kUserDesktop, kUserPrograms, kCommonDesktop, kCommonPrograms};

// Together with the template below, this lets FamilyTest take either kind of parameter. A plain
// Family picks this overload, a tuple picks the other.
const Family& FamilyOf(const Family& family) {
    return family;
}
// Accepts a tuple whose first element is the Family, whatever the row type. The reference points
// into the parameter itself, so it stays valid as long as the parameter does.
template <typename Row>
const Family& FamilyOf(const std::tuple<Family, Row>& param) {
    return std::get<0>(param);
}

// One family's machine, its Shell Folders recorded; `Param` is the family,
// or the family with one row of a table.
template <typename Param>
class FamilyTest : public MachineTest, public ::testing::WithParamInterface<Param> {
   protected:
    // MachineTest::SetUp resets the simulated machine, so the family and the folders have to be
    // set after it. RecordShellFolders records the folders of both families, so a test can tell
    // when the wrong ones are used.
    void SetUp() override {
        MachineTest::SetUp();
        sim::SetWindows9x(family().windows9x);
        RecordShellFolders();
    }
    // The "this->" is required: GetParam comes from a base class that depends on Param, and an
    // unqualified name would not be looked up there.
    const Family& family() const {
        return FamilyOf(this->GetParam());
    }
    // The family's folder constants have no backslash at the end, so exactly one is added here.
    // The name may itself hold subfolders.
    std::string Desktop(const std::string& name) const {
        return std::string(family().desktop) + "\\" + name;
    }
    std::string Programs(const std::string& name) const {
        return std::string(family().programs) + "\\" + name;
    }
};

// For tests that need only the family; each of them runs once as NT and once as 9x.
class ShortcutsTest : public FamilyTest<Family> {};

// A test name of one family and one row: "NT_EmptyGroup".
template <typename Row>
std::string FamilyRowName(const ::testing::TestParamInfo<std::tuple<Family, Row>>& info,
                          const std::string& row) {
    // GoogleTest accepts only letters, digits and underscores in these names and refuses
    // duplicates. CaseName drops the spaces of the row's label, and the family prefix keeps the
    // two runs of one row apart.
    return std::string(std::get<0>(info.param).name) + "_" + CaseName(row);
}

// Serves the ShortcutsTest cases further down too, since GoogleTest joins tests and parameters
// only when it starts up.
INSTANTIATE_TEST_SUITE_P(BothFamilies, ShortcutsTest, ::testing::Values(kNt, k9x),
                         [](const ::testing::TestParamInfo<Family>& info) {
                             return std::string(info.param.name);
                         });

TEST_P(ShortcutsTest, DeletesTheDesktopShortcutOfItsFamilyOnly) {
    sim::MakeFile(Desktop("Waypoint Keeper.LNK"));
    sim::MakeFile(Desktop("Other.LNK"));
    // Decoys in the other family's folders. Those folders are recorded in the registry as well, so
    // only the choice of family keeps these two files from being deleted.
    sim::MakeFile(std::string(GetParam().otherDesktop) + "\\Waypoint Keeper.LNK");
    sim::MakeFile(std::string(GetParam().otherPrograms) + "\\Waypoint Keeper.lnk");

    // No shortcut was planted in this family's Programs folder, yet the journal check below
    // expects a DeleteFileA call for it. The deletion is tried without the file being there, and
    // the desktop comes first.
    RemoveShortcuts();

    EXPECT_FALSE(sim::Exists(Desktop("Waypoint Keeper.LNK")));
    EXPECT_TRUE(sim::Exists(Desktop("Other.LNK")));
    EXPECT_TRUE(sim::Exists(std::string(GetParam().otherDesktop) + "\\Waypoint Keeper.LNK"));
    EXPECT_TRUE(sim::Exists(std::string(GetParam().otherPrograms) + "\\Waypoint Keeper.lnk"));
    // The desktop shortcut's extension is in capitals, the Programs one's small.
    EXPECT_EQ(PathsOf("DeleteFileA"), (std::vector<std::string>{Desktop("Waypoint Keeper.LNK"),
                                                                Programs("Waypoint Keeper.lnk")}));
    EXPECT_EQ(sim::OpenHandleCount(), 0);
}

// A folder named after the product in Programs counts as its group. The files directly inside it
// go, but a subfolder is not entered, so Tools and its shortcut remain.
TEST_P(ShortcutsTest, AProgramGroupLosesItsShortcutsButKeepsWhatIsInItsSubfolders) {
    sim::MakeFile(Programs("Waypoint Keeper\\Waypoint Keeper.lnk"));
    // Inside the group the read-only attribute does not save a shortcut, unlike the two single
    // shortcuts tested in AReadOnlyOrOpenShortcutStaysAndIsNotScheduled.
    sim::MakeFile(Programs("Waypoint Keeper\\Uninstall.lnk"), "",
                  FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    sim::MakeFile(Programs("Waypoint Keeper\\Tools\\Checkpoint.lnk"));

    RemoveShortcuts();

    EXPECT_FALSE(sim::Exists(Programs("Waypoint Keeper\\Waypoint Keeper.lnk")));
    EXPECT_FALSE(sim::Exists(Programs("Waypoint Keeper\\Uninstall.lnk")));
    EXPECT_TRUE(sim::Exists(Programs("Waypoint Keeper\\Tools\\Checkpoint.lnk")));
    EXPECT_TRUE(sim::IsFolder(Programs("Waypoint Keeper")));
    // Removal of the group is attempted even though Tools keeps it from being empty. The call is
    // in the journal, and the folder is still there afterwards.
    EXPECT_TRUE(Contains(PathsOf("RemoveDirectoryA"), Programs("Waypoint Keeper")));
    // Once a group is found, the shortcut directly in Programs is not even tried.
    EXPECT_FALSE(Contains(PathsOf("DeleteFileA"), Programs("Waypoint Keeper.lnk")));
    EXPECT_EQ(sim::OpenHandleCount(), 0);
}

// One layout of the Programs folder and what must be left of it after RemoveShortcuts. The names
// in all four lists are relative to that folder.
struct ProgramsEntryCase {
    const char* name;
    std::vector<std::string> files;    // in the Programs folder
    std::vector<std::string> folders;  // in the Programs folder
    // Checked with sim::Exists, so an item may be a file or a folder; "Waypoint Keeper" here means
    // that the whole group is gone.
    std::vector<std::string> gone;
    std::vector<std::string> kept;
};

// The group takes precedence over the single shortcut: where both exist, only the group goes and
// the shortcut beside it stays. An empty group is enough for that. A plain file of the group's
// name is not a group, so there the shortcut is deleted and the file is kept.
const ProgramsEntryCase kProgramsEntryCases[] = {
    {"shortcut only",
     {"Waypoint Keeper.lnk", "Other.lnk"},
     {},
     {"Waypoint Keeper.lnk"},
     {"Other.lnk"}},
    {"group and shortcut beside it",
     {"Waypoint Keeper\\Waypoint Keeper.lnk", "Waypoint Keeper.lnk"},
     {},
     {"Waypoint Keeper"},
     {"Waypoint Keeper.lnk"}},
    {"empty group",
     {"Waypoint Keeper.lnk"},
     {"Waypoint Keeper"},
     {"Waypoint Keeper"},
     {"Waypoint Keeper.lnk"}},
    {"a file without extension is no group",
     {"Waypoint Keeper", "Waypoint Keeper.lnk"},
     {},
     {"Waypoint Keeper.lnk"},
     {"Waypoint Keeper"}},
    {"nothing there", {"Other.lnk"}, {}, {}, {"Other.lnk"}},
};

using ProgramsEntryParam = std::tuple<Family, ProgramsEntryCase>;

class ProgramsEntryTest : public FamilyTest<ProgramsEntryParam> {};

// Nested files need no folder entry of their own in the table, because making a file makes its
// parent folders too. The second list is for folders that must start out empty.
TEST_P(ProgramsEntryTest, IsTheGroupFolderOrElseTheShortcut) {
    const ProgramsEntryCase& c = std::get<1>(GetParam());
    for (const std::string& file : c.files) {
        sim::MakeFile(Programs(file));
    }
    for (const std::string& folder : c.folders) {
        sim::MakeFolder(Programs(folder));
    }

    RemoveShortcuts();

    for (const std::string& item : c.gone) {
        EXPECT_FALSE(sim::Exists(Programs(item))) << item;
    }
    for (const std::string& item : c.kept) {
        EXPECT_TRUE(sim::Exists(Programs(item))) << item;
    }
    EXPECT_EQ(sim::OpenHandleCount(), 0);
}

// Two families times five rows give ten tests, with names such as "9x_NothingThere".
INSTANTIATE_TEST_SUITE_P(BothFamilies, ProgramsEntryTest,
                         ::testing::Combine(::testing::Values(kNt, k9x),
                                            ::testing::ValuesIn(kProgramsEntryCases)),
                         [](const ::testing::TestParamInfo<ProgramsEntryParam>& info) {
                             return FamilyRowName(info, std::get<1>(info.param).name);
                         });

// The two shortcuts get no attribute change and no deletion at restart.
TEST_P(ShortcutsTest, AReadOnlyOrOpenShortcutStaysAndIsNotScheduled) {
    // Each shortcut gets a different obstacle: the read-only attribute on the desktop and an open
    // file in Programs. Both deletions fail, and neither failure may lead to a second attempt by
    // other means.
    sim::MakeFile(Desktop("Waypoint Keeper.LNK"), "", FILE_ATTRIBUTE_READONLY);
    sim::MakeFile(Programs("Waypoint Keeper.lnk"));
    sim::SetInUse(Programs("Waypoint Keeper.lnk"));

    RemoveShortcuts();

    EXPECT_TRUE(sim::Exists(Desktop("Waypoint Keeper.LNK")));
    EXPECT_TRUE(sim::Exists(Programs("Waypoint Keeper.lnk")));
    EXPECT_EQ(sim::Attributes(Desktop("Waypoint Keeper.LNK")),
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(sim::JournalOf("SetFileAttributesA").empty());
    // MoveFileExA is the NT way to delete at restart and does not work on Windows 9x, so the list
    // of pending deletions is checked as well.
    EXPECT_TRUE(sim::JournalOf("MoveFileExA").empty());
    EXPECT_TRUE(sim::PendingDeletes().empty());
}

// A program group that is a link to another folder is left alone: the
// target keeps everything, and the link is not removed either.
TEST_P(ShortcutsTest, AProgramGroupThatIsALinkIsNeverEntered) {
    // The target holds a file with the very name of the product's shortcut. If the link were
    // followed, that file would be the first to go.
    const std::string target = "C:\\Users\\Shared\\Important";
    sim::MakeFile(target + "\\Waypoint Keeper.lnk", "not ours");
    sim::MakeFile(target + "\\Budget.xls", "not ours");
    sim::MakeLink(Programs("Waypoint Keeper"), target);

    RemoveShortcuts();

    EXPECT_EQ(sim::Content(target + "\\Waypoint Keeper.lnk"), "not ours");
    EXPECT_EQ(sim::Content(target + "\\Budget.xls"), "not ours");
    // No folder is listed at all, so the link is recognised before any search begins.
    EXPECT_TRUE(sim::JournalOf("FindFirstFileA").empty());
    // The link still occupies the group's place: the single shortcut in Programs is not tried
    // instead, and only the desktop deletion appears.
    EXPECT_EQ(PathsOf("DeleteFileA"), std::vector<std::string>{Desktop("Waypoint Keeper.LNK")});
    EXPECT_TRUE(sim::JournalOf("RemoveDirectoryA").empty());
    EXPECT_TRUE(sim::PendingDeletes().empty());
}

// The family, and whether the desktop's value is the missing one (else the
// Programs folder's).
using MissingValueParam = std::tuple<Family, bool>;

class MissingShellFolderValueTest : public FamilyTest<MissingValueParam> {};

TEST_P(MissingShellFolderValueTest, SkipsOnlyItsOwnItem) {
    // Windows 9x reads "desktop" and "programs" from the current user's key, NT the two "Common"
    // values from the local machine's key. Value names and root have to be switched together.
    const char* desktopName = family().windows9x ? "desktop" : "Common Desktop";
    const char* programsName = family().windows9x ? "programs" : "Common Programs";
    HKEY root = family().windows9x ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    const char* missing = std::get<1>(GetParam()) ? desktopName : programsName;

    // The value goes, the folder and the shortcuts stay.
    std::string keep = std::string(missing) == desktopName ? programsName : desktopName;
    // The raw bytes must be read before the key is removed. The whole key is dropped, then only
    // the value to keep is written back, which leaves the chosen one missing.
    std::string keepValue = sim::RegGetBytes(root, kShellFoldersKey, keep);
    sim::RegRemoveKey(root, kShellFoldersKey);
    sim::RegSetBytes(root, kShellFoldersKey, keep, keepValue, REG_SZ);
    sim::MakeFile(Desktop("Waypoint Keeper.LNK"));
    sim::MakeFile(Programs("Waypoint Keeper.lnk"));

    RemoveShortcuts();

    // When the desktop value is missing this is false: the desktop shortcut must still exist and
    // the Programs one must be gone. When the Programs value is missing, both expectations turn
    // round.
    bool desktopRead = std::string(missing) != desktopName;
    EXPECT_EQ(sim::Exists(Desktop("Waypoint Keeper.LNK")), !desktopRead);
    EXPECT_EQ(sim::Exists(Programs("Waypoint Keeper.lnk")), desktopRead);
    // Exactly one attempt: for the folder that could not be read, no path is formed and no
    // deletion is tried.
    EXPECT_EQ(PathsOf("DeleteFileA").size(), 1u);
    EXPECT_EQ(sim::OpenHandleCount(), 0);
}

// Bool() supplies false and true, so with two families there are four tests.
INSTANTIATE_TEST_SUITE_P(BothFamilies, MissingShellFolderValueTest,
                         ::testing::Combine(::testing::Values(kNt, k9x), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<MissingValueParam>& info) {
                             return FamilyRowName(info, std::get<1>(info.param)
                                                            ? "desktop value missing"
                                                            : "programs value missing");
                         });

// A drive root already ends in a backslash, so the name has to follow directly: "D:\" gives
// "D:\Waypoint Keeper.LNK". The texts in the journal are compared because they show the path
// exactly as it was passed.
TEST_P(ShortcutsTest, ADriveRootAsDesktopOrProgramsFolderGetsNoDoubledSeparator) {
    HKEY root = GetParam().windows9x ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    // Replaces the value that SetUp recorded for this family.
    sim::RegSetText(root, kShellFoldersKey, GetParam().windows9x ? "desktop" : "Common Desktop",
                    "D:\\");
    sim::RegSetText(root, kShellFoldersKey, GetParam().windows9x ? "programs" : "Common Programs",
                    "E:\\");
    sim::MakeFile("D:\\Waypoint Keeper.LNK");
    sim::MakeFile("E:\\Waypoint Keeper\\Waypoint Keeper.lnk");

    RemoveShortcuts();

    EXPECT_FALSE(sim::Exists("D:\\Waypoint Keeper.LNK"));
    EXPECT_FALSE(sim::Exists("E:\\Waypoint Keeper"));
    std::vector<std::string> deleted = PathsOf("DeleteFileA");
    // Must stop the test here, since the next line reads the first element.
    ASSERT_FALSE(deleted.empty());
    EXPECT_EQ(deleted[0], "D:\\Waypoint Keeper.LNK");
    EXPECT_TRUE(Contains(PathsOf("RemoveDirectoryA"), "E:\\Waypoint Keeper"));
}

// The shortcut's full path must fit in 260 characters with the zero; one that
// would not is not acted on, and nothing is written beyond the working path.
// The family and the length of its desktop folder.
using DesktopLengthParam = std::tuple<Family, size_t>;

// Tries the limit of the path buffer from both sides, using a desktop folder of a given length.
class LongDesktopTest : public FamilyTest<DesktopLengthParam> {};

TEST_P(LongDesktopTest, ADesktopPathThatWouldNotFitIsSkipped) {
    const size_t length = std::get<1>(GetParam());
    HKEY root = family().windows9x ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    const char* value = family().windows9x ? "desktop" : "Common Desktop";
    // "\Waypoint Keeper.LNK" is 20 characters.
    sim::ClearJournal();
    // The three characters of "C:\" plus length - 3 letters give exactly the wanted length. With
    // 239 the shortcut's path has 239 + 20 = 259 characters, 260 with the zero, and fits. With 240
    // it needs 261 and does not.
    std::string desktop = "C:\\" + std::string(length - 3, 'd');
    sim::RegSetText(root, kShellFoldersKey, value, desktop);
    sim::MakeFolder(desktop);

    // No shortcut was made in the long folder. The attempt alone is what counts, and it is
    // journalled whether or not the file exists.
    RemoveShortcuts();

    std::vector<std::string> deleted = PathsOf("DeleteFileA");
    bool tried = Contains(deleted, desktop + "\\Waypoint Keeper.LNK");
    EXPECT_EQ(tried, length == 239u);
    // Covers the Programs shortcut too, which is tried at both lengths. The limit leaves at most
    // 259 characters before the zero.
    for (const std::string& path : deleted) {
        EXPECT_TRUE(path.size() < 260u) << path;
    }
}

// 239 is the longest desktop folder that still fits and 240 the first that does not, so an error
// by one in either direction fails a test.
INSTANTIATE_TEST_SUITE_P(BothFamilies, LongDesktopTest,
                         ::testing::Combine(::testing::Values(kNt, k9x),
                                            ::testing::Values<size_t>(239u, 240u)),
                         [](const ::testing::TestParamInfo<DesktopLengthParam>& info) {
                             return FamilyRowName(
                                 info, "length " + std::to_string(std::get<1>(info.param)));
                         });

// ---- RemoveDataFolders -------------------------------------------------------

using DataFoldersTest = MachineTest;

// The subfolders are emptied to the bottom, with nested folders and read-only files, unlike a
// program group, whose subfolders are kept. Notes.txt stands for anything else in the data folder.
TEST_F(DataFoldersTest, RemovesTheFourSubfoldersAndTheLogButNothingElse) {
    sim::MakeFile("C:\\WK\\DATA\\First\\Day1\\CP1.DAT");
    sim::MakeFile("C:\\WK\\DATA\\First\\Day1\\CP2.DAT", "", FILE_ATTRIBUTE_READONLY);
    sim::MakeFile("C:\\WK\\DATA\\First\\INDEX.DAT");
    sim::MakeFolder("C:\\WK\\DATA\\Latest");
    sim::MakeFile("C:\\WK\\DATA\\WK\\STATE.DAT");
    sim::MakeFile("C:\\WK\\DATA\\WKLOG.TXT");
    sim::MakeFile("C:\\WK\\DATA\\Notes.txt", "mine");

    RemoveDataFolders("C:\\WK\\DATA");

    for (const char* gone : {"First", "Latest", "WK", "WKLOG.TXT"}) {
        EXPECT_FALSE(sim::Exists(std::string("C:\\WK\\DATA\\") + gone)) << gone;
    }
    EXPECT_EQ(sim::Content("C:\\WK\\DATA\\Notes.txt"), "mine");
    EXPECT_TRUE(sim::IsFolder("C:\\WK\\DATA"));  // the caller removes it, when empty

    // In this order, each held open before it is emptied; the missing
    // "Preserved" costs one failed open and is then left alone, the log last.
    auto named = [](const char* call) {
        // Reduces a call's journal to the four known subfolders. Only an exact path counts, so
        // "First\Day1" is dropped. Journal order and repeats are kept, so a folder opened twice
        // would be listed twice and fail the comparison.
        std::vector<std::string> names;
        for (const std::string& path : PathsOf(call)) {
            for (const char* name : {"First", "Latest", "Preserved", "WK"}) {
                if (path == std::string("C:\\WK\\DATA\\") + name) {
                    names.push_back(name);
                }
            }
        }
        return names;
    };
    EXPECT_EQ(named("CreateFileA"),
              (std::vector<std::string>{"First", "Latest", "Preserved", "WK"}));
    EXPECT_EQ(named("RemoveDirectoryA"), (std::vector<std::string>{"First", "Latest", "WK"}));
    EXPECT_EQ(PathsOf("DeleteFileA").back(), "C:\\WK\\DATA\\WKLOG.TXT");
    EXPECT_FALSE(Contains(PathsOf("RemoveDirectoryA"), "C:\\WK\\DATA"));
    EXPECT_EQ(sim::OpenHandleCount(), 0);
}

TEST_F(DataFoldersTest, AFileInUseIsHandedToTheRestartAndItsFolderStays) {
    // The second, closed file shows that one file in use does not stop the rest of the folder from
    // being emptied.
    sim::MakeFile("C:\\WK\\DATA\\Latest\\CP9.DAT");
    sim::MakeFile("C:\\WK\\DATA\\Latest\\OPEN.DAT");
    sim::SetInUse("C:\\WK\\DATA\\Latest\\OPEN.DAT");

    RemoveDataFolders("C:\\WK\\DATA");

    EXPECT_FALSE(sim::Exists("C:\\WK\\DATA\\Latest\\CP9.DAT"));
    EXPECT_TRUE(sim::Exists("C:\\WK\\DATA\\Latest\\OPEN.DAT"));
    EXPECT_TRUE(sim::IsFolder("C:\\WK\\DATA\\Latest"));
    // Only the file is scheduled, not the folder that holds it. This differs from the shortcuts
    // and the log, which are never scheduled.
    EXPECT_EQ(sim::PendingDeletes(), std::vector<std::string>{"C:\\WK\\DATA\\Latest\\OPEN.DAT"});
}

TEST_F(DataFoldersTest, EntriesWhoseNamesBeginWithADotStayWithTheirFolder) {
    sim::MakeFile("C:\\WK\\DATA\\First\\.keep", "dot file");
    sim::MakeFile("C:\\WK\\DATA\\WK\\.cache\\blob", "dot folder");
    sim::MakeFile("C:\\WK\\DATA\\WK\\STATE.DAT");

    RemoveDataFolders("C:\\WK\\DATA");

    EXPECT_EQ(sim::Content("C:\\WK\\DATA\\First\\.keep"), "dot file");
    EXPECT_EQ(sim::Content("C:\\WK\\DATA\\WK\\.cache\\blob"), "dot folder");
    EXPECT_FALSE(sim::Exists("C:\\WK\\DATA\\WK\\STATE.DAT"));
    EXPECT_TRUE(sim::IsFolder("C:\\WK\\DATA\\First"));
    EXPECT_TRUE(sim::IsFolder("C:\\WK\\DATA\\WK"));
}

TEST_F(DataFoldersTest, ADataSubfolderThatIsALinkIsNeverEntered) {
    // A file on another drive, which could be lost only by going through the link.
    sim::MakeFile("D:\\Backup\\Everything.zip", "not ours");
    sim::MakeLink("C:\\WK\\DATA\\Preserved", "D:\\Backup");

    RemoveDataFolders("C:\\WK\\DATA");

    EXPECT_EQ(sim::Content("D:\\Backup\\Everything.zip"), "not ours");
    // The log does not exist here, but its deletion is tried all the same, so it is the only
    // entry.
    EXPECT_EQ(PathsOf("DeleteFileA"), std::vector<std::string>{"C:\\WK\\DATA\\WKLOG.TXT"});
    EXPECT_FALSE(Contains(PathsOf("RemoveDirectoryA"), "C:\\WK\\DATA\\Preserved"));
    EXPECT_TRUE(sim::Exists("C:\\WK\\DATA\\Preserved"));
    // A search pattern that names the link would mean that its target was being listed, even if
    // nothing was deleted afterwards.
    for (const std::string& pattern : PathsOf("FindFirstFileA")) {
        EXPECT_EQ(pattern.find("Preserved"), std::string::npos) << pattern;
    }
}

// The log gets one plain deletion attempt, as the shortcuts do. Read-only files inside the four
// subfolders, in contrast, are removed.
TEST_F(DataFoldersTest, AReadOnlyLogStaysAndIsNotScheduled) {
    sim::MakeFile("C:\\WK\\DATA\\WKLOG.TXT", "log", FILE_ATTRIBUTE_READONLY);

    RemoveDataFolders("C:\\WK\\DATA");

    EXPECT_EQ(sim::Content("C:\\WK\\DATA\\WKLOG.TXT"), "log");
    EXPECT_TRUE(sim::JournalOf("SetFileAttributesA").empty());
    EXPECT_TRUE(sim::PendingDeletes().empty());
}

// One spelling of the data folder and the exact paths that have to be formed from it.
struct DataFolderNames {
    const char* label;
    // Passed to RemoveDataFolders as it stands, so it may or may not end in a backslash.
    const char* folder;
    const char* first;  // where "First" is looked for
    const char* log;
};

// The drive root brings its own backslash and must get no second one; the ordinary folder has none
// and needs one added.
const DataFolderNames kDataFolderNames[] = {
    {"drive root", "D:\\", "D:\\First", "D:\\WKLOG.TXT"},
    {"folder", "C:\\WK\\DATA", "C:\\WK\\DATA\\First", "C:\\WK\\DATA\\WKLOG.TXT"},
};

class DataFolderNamesTest : public MachineTest,
                            public ::testing::WithParamInterface<DataFolderNames> {};

TEST_P(DataFolderNamesTest, AreFormedWithOneSeparator) {
    const DataFolderNames& c = GetParam();
    sim::MakeFile(std::string(c.first) + "\\CP.DAT");
    sim::MakeFile(c.log);

    RemoveDataFolders(c.folder);

    EXPECT_FALSE(sim::Exists(c.first));
    EXPECT_FALSE(sim::Exists(c.log));
    // Compares the exact text that was passed, so a doubled separator fails here.
    EXPECT_TRUE(Contains(PathsOf("RemoveDirectoryA"), c.first));
    EXPECT_EQ(PathsOf("DeleteFileA").back(), c.log);
}

INSTANTIATE_TEST_SUITE_P(Folders, DataFolderNamesTest, ::testing::ValuesIn(kDataFolderNames),
                         [](const ::testing::TestParamInfo<DataFolderNames>& info) {
                             return CaseName(info.param.label);
                         });

// With a data folder of 250 characters "Preserved" and "WKLOG.TXT" would not
// fit the working path: they are skipped, the shorter names are handled.
TEST_F(DataFoldersTest, NamesThatWouldNotFitAreSkipped) {
    // 3 + 247 = 250 characters. "\Latest" brings the path to 257, which fits with its zero.
    // "\Preserved" and "\WKLOG.TXT" are 10 characters each and bring it to 260, one too many once
    // the zero is counted.
    std::string folder = "C:\\" + std::string(247, 'd');
    ASSERT_EQ(folder.size(), 250u);
    for (const char* name : {"First", "Latest", "WK"}) {
        sim::MakeFolder(folder + "\\" + name);
    }

    RemoveDataFolders(folder.c_str());

    for (const char* name : {"First", "Latest", "WK"}) {
        EXPECT_FALSE(sim::Exists(folder + "\\" + name)) << name;
    }
    // A name that is too long must not turn up in any call, and no path may exceed the limit. The
    // subfolders were made empty, so the second loop may find no deletions and then passes.
    for (const std::string& path : PathsOf("RemoveDirectoryA")) {
        EXPECT_EQ(path.find("Preserved"), std::string::npos);
        EXPECT_LT(path.size(), 260u);
    }
    for (const std::string& path : PathsOf("DeleteFileA")) {
        EXPECT_EQ(path.find("WKLOG"), std::string::npos);
    }
}

}  // namespace

// Under Wine, removing a link to an empty folder removes that folder: a data
// subfolder that is such a link must not even be handed to RemoveDirectoryA.
TEST_F(DataFoldersTest, ADataSubfolderLinkToAnEmptyFolderKeepsThatFolder) {
    // The target has to be empty: a folder with contents could not be removed through the link
    // anyway, and the test would prove nothing.
    sim::MakeFolder("D:\\Empty Elsewhere");
    sim::MakeLink("C:\\WK\\DATA\\Latest", "D:\\Empty Elsewhere");

    RemoveDataFolders("C:\\WK\\DATA");

    EXPECT_TRUE(sim::IsFolder("D:\\Empty Elsewhere"));
    // The link itself must survive too, which shows that it was left alone and not merely
    // unlinked.
    EXPECT_TRUE(sim::Exists("C:\\WK\\DATA\\Latest"));
}
