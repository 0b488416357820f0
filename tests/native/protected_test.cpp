// The folders the uninstaller never empties, prunes or removes: roots,
// relative paths, the folders Windows records, and every folder that contains
// one of them; compared case-insensitively, component by component.
#include <string>

#include "files/protected.h"
#include "tests/native/test_support.h"

namespace {

struct ProtectedCase {
    const char* label;
    std::string folder;
    bool isProtected;
};

// A machine on which every kind of recorded folder is present.
class ProtectedFolderTest : public MachineTest,
                            public ::testing::WithParamInterface<ProtectedCase> {
   protected:
    void SetUp() override {
        MachineTest::SetUp();
        RecordSystemFolders();
        RecordShellFolders();
        sim::RegSetText(HKEY_CURRENT_USER, kShellFoldersKey, "Personal", "D:\\My Documents");
        sim::RegSetText(HKEY_CURRENT_USER, kShellFoldersKey, "AppData", "E:\\Roaming",
                        REG_EXPAND_SZ);
        sim::RegSetText(HKEY_CURRENT_USER, kShellFoldersKey, "Custom", "C:\\WK");
        // Values that name no folder: another type, empty, too long for a path.
        sim::RegSetBytes(HKEY_CURRENT_USER, kShellFoldersKey, "Number", "F:\\N", REG_DWORD);
        sim::RegSetText(HKEY_CURRENT_USER, kShellFoldersKey, "Empty", "");
        sim::RegSetText(HKEY_LOCAL_MACHINE, kShellFoldersKey, "Long",
                        "G:\\" + std::string(300, 'l'));
        sim::MakeFolder("C:\\Program Files\\Common Files");
        sim::MakeFolder("C:\\Documents and Settings\\Ann");
        sim::MakeFolder("C:\\WK");
    }
};

TEST_P(ProtectedFolderTest, Decides) {
    const ProtectedCase& c = GetParam();
    EXPECT_EQ(c.isProtected, IsProtectedFolder(c.folder.c_str()) != FALSE) << c.folder;
    EXPECT_EQ(0, sim::OpenHandleCount());
}

const ProtectedCase kProtectedCases[] = {
    // Roots and paths that are not absolute.
    {"DriveRoot", "C:\\", true},
    {"DriveWithoutBackslash", "C:", true},
    {"OtherDriveRoot", "D:\\", true},
    {"MissingDriveRoot", "Z:\\", true},
    {"RootWithDoubledBackslash", "C:\\\\", true},
    {"Empty", "", true},
    {"Relative", "WK", true},
    {"RelativeBelow", "WK\\Sub", true},
    {"RelativeUp", "..\\WK", true},
    {"RootRelative", "\\WK", true},
    {"DriveRelative", "C:WK", true},
    {"UncShareRoot", "\\\\server\\share", true},
    {"UncShareRootWithBackslash", "\\\\server\\share\\", true},
    // The Windows and system folders, Program Files and Common Files.
    {"WindowsFolder", "C:\\WINDOWS", true},
    {"WindowsFolderOtherCaseFinalBackslash", "c:\\windows\\", true},
    {"SystemFolder", "C:\\WINDOWS\\SYSTEM32", true},
    {"BelowWindows", "C:\\WINDOWS\\WK", false},
    {"WindowsPlusLetter", "C:\\WINDOWSX", false},
    {"ProgramFiles", "C:\\Program Files", true},
    {"ProgramFilesUpperCase", "C:\\PROGRAM FILES\\", true},
    {"CommonFiles", "C:\\Program Files\\Common Files", true},
    {"VendorFolder", "C:\\Program Files\\Kestrova", false},
    {"ProgramFolder", "C:\\Program Files\\Kestrova\\Waypoint Keeper", false},
    {"BelowCommonFiles", "C:\\Program Files\\Common Files\\Kestrova", false},
    {"ProgramFilesThroughDots", "C:\\WINDOWS\\..\\Program Files", true},
    {"ProgramFilesDoubledSeparator", "C:\\\\Program Files", true},
    {"VendorDoubledSeparator", "C:\\Program Files\\\\Kestrova", false},
    // Profiles.
    {"ProfilesParent", "C:\\Documents and Settings", true},
    {"UserProfile", "C:\\Documents and Settings\\Ann", true},
    {"BelowUserProfile", "C:\\Documents and Settings\\Ann\\WK", false},
    {"AllUsersProfile", "C:\\Documents and Settings\\All Users", true},
    // Shell Folders of both keys, and the folders containing them.
    {"CommonDesktop", kCommonDesktop, true},
    {"CommonPrograms", kCommonPrograms, true},
    {"CommonStartMenu", "C:\\Documents and Settings\\All Users\\Start Menu", true},
    {"ProgramGroup", std::string(kCommonPrograms) + "\\Waypoint Keeper", false},
    {"UserDesktop9x", kUserDesktop, true},
    {"UserStartMenu9x", "C:\\WINDOWS\\Start Menu", true},
    {"Personal", "D:\\My Documents", true},
    {"BelowPersonal", "D:\\My Documents\\WK", false},
    {"PersonalOtherCaseNotOnDisk", "d:\\MY DOCUMENTS", true},
    {"ProgramFilesThroughAMissingFolder", "C:\\Program Files\\Gone\\..", true},
    {"ExpandableValue", "E:\\Roaming", true},
    {"NotOnDiskWithDot", "E:\\Roaming\\.", true},
    {"NotOnDiskThroughDots", "D:\\My Documents\\Sub\\..", true},
    {"RecordedWK", "C:\\WK", true},
    {"RecordedWKOtherCase", "c:\\wk\\", true},
    {"SiblingWithLongerName", "C:\\WKX", false},
    {"SiblingWithShorterName", "C:\\W", false},
    {"BelowRecordedWK", "C:\\WK\\Sub", false},
    {"NotAFolderValueOfOtherType", "F:\\N", false},
    // Long paths: one that fits is judged, one that cannot be normalised is kept.
    {"LongButFits", PathOfLength("C:\\Program Files\\Kestrova", 259), false},
    {"TooLongToNormalise", PathOfLength("C:\\Program Files\\Kestrova", 300), true},
};

INSTANTIATE_TEST_SUITE_P(Folders, ProtectedFolderTest, ::testing::ValuesIn(kProtectedCases),
                         [](const ::testing::TestParamInfo<ProtectedCase>& info) {
                             return std::string(info.param.label);
                         });

// With nothing recorded, only the roots, relative paths and the folders that
// the system itself reports stay protected.
class BareMachineProtectionTest : public MachineTest {};

TEST_F(BareMachineProtectionTest, OnlyRootsRelativePathsAndTheWindowsFolders) {
    sim::SetEnvironment("USERPROFILE", "");
    sim::SetEnvironment("ALLUSERSPROFILE", "");
    sim::SetWindowsFolder("C:\\WIN98");
    sim::SetSystemFolder("C:\\WIN98\\SYSTEM");
    sim::MakeFolder("C:\\WIN98\\SYSTEM");
    const ProtectedCase cases[] = {
        {"root", "C:\\", true},
        {"relative", "WK", true},
        {"Windows folder", "C:\\WIN98", true},
        {"system folder", "C:\\WIN98\\SYSTEM", true},
        {"former Windows folder", "C:\\WINDOWS", false},
        {"Program Files, not recorded", "C:\\Program Files", false},
        {"profiles, not recorded", "C:\\Documents and Settings", false},
    };
    for (const ProtectedCase& c : cases) {
        EXPECT_EQ(c.isProtected, IsProtectedFolder(c.folder.c_str()) != FALSE) << c.label;
    }
    EXPECT_EQ(0, sim::OpenHandleCount());
}

}  // namespace
