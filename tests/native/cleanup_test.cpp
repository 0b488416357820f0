// Cleanup mode, started as the RunOnce value starts it after the restart:
// WinMain with "/C". What it deletes, in which order, what it leaves, and that
// it changes nothing at all when no program folder is recorded.
#include <string>
#include <vector>

#include "app/winmain.h"
#include "tests/native/test_support.h"

namespace {

using Paths = std::vector<std::string>;

const char kProgramFolder[] = "C:\\Program Files\\Kestrova\\Waypoint Keeper";

class CleanupTest : public MachineTest {
   protected:
    // Runs WKUNINSTALL.EXE /C and checks the exit code.
    void RunCleanup() {
        std::string arguments = "/C";
        EXPECT_EQ(0, WinMain(sim::ExecutableModule(), NULL, &arguments[0], 0));
    }
    // The product is gone: its settings, and the Add/Remove Programs entry
    // that RecordProduct wrote (a cut before the uninstall's last step).
    void ExpectSettingsRemoved() {
        EXPECT_FALSE(sim::RegHasKey(HKEY_LOCAL_MACHINE, kEntryKey));
        EXPECT_FALSE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kSettingsKey, "InstallFolder"));
        EXPECT_FALSE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kSettingsKey, "DataFolder"));
        EXPECT_FALSE(
            sim::RegHasKey(HKEY_LOCAL_MACHINE, std::string(kVendorKey) + "\\WaypointKeeper"));
    }
    void ExpectRecordKept() {
        EXPECT_TRUE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kSettingsKey, "InstallFolder"));
        EXPECT_TRUE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kSettingsKey, "DataFolder"));
        EXPECT_TRUE(
            sim::RegHasKey(HKEY_LOCAL_MACHINE, std::string(kVendorKey) + "\\WaypointKeeper"));
    }
};

TEST_F(CleanupTest, RemovesTheHookLibraryTheFolderChainTheSettingsAndTheInformationFile) {
    RecordProduct(kProgramFolder, "C:\\WK Data");
    sim::MakeFile(std::string(kProgramFolder) + "\\WKHOOK.DLL", "hook");
    sim::MakeFile("C:\\Program Files\\Other\\OTHER.EXE", "other");
    sim::MakeFile("C:\\WKINFO.TXT", "info");
    sim::ClearJournal();
    RunCleanup();

    EXPECT_FALSE(sim::Exists(kProgramFolder));
    EXPECT_FALSE(sim::Exists("C:\\Program Files\\Kestrova"));
    EXPECT_TRUE(sim::Exists("C:\\Program Files\\Other\\OTHER.EXE"));
    EXPECT_FALSE(sim::Exists("C:\\WKINFO.TXT"));
    ExpectSettingsRemoved();
    EXPECT_TRUE(sim::RegHasKey(HKEY_LOCAL_MACHINE, kSettingsKey));
    // An Add/Remove Programs entry that a cut left behind goes with the
    // settings; the Run value is not cleanup's to remove.
    EXPECT_FALSE(sim::RegHasKey(HKEY_LOCAL_MACHINE, kEntryKey));
    EXPECT_TRUE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunKey, "WaypointKeeper"));
    EXPECT_EQ((Paths{std::string(kProgramFolder) + "\\WKHOOK.DLL", "C:\\WKINFO.TXT"}),
              FirstArguments("DeleteFileA"));
    EXPECT_EQ((Paths{kProgramFolder, "C:\\Program Files\\Kestrova"}),
              FirstArguments("RemoveDirectoryA"));

    // The order: the folder is read first; only after the prune go the
    // information file, then the settings, and the Add/Remove Programs entry
    // last.
    int read = JournalIndex("RegOpenKeyExA(HKLM, " + std::string(kSettingsKey) + ", 0, 0x1)");
    int hook = JournalIndex("DeleteFileA(" + std::string(kProgramFolder) + "\\WKHOOK.DLL)");
    int pruned = JournalIndex("RemoveDirectoryA(C:\\Program Files\\Kestrova)");
    int settings = JournalIndex("RegOpenKeyExA(HKLM, " + std::string(kSettingsKey) + ", 0, 0x2)");
    int info = JournalIndex("DeleteFileA(C:\\WKINFO.TXT)");
    int entry = static_cast<int>(FirstEntry("RegDeleteKeyA", ", Waypoint Keeper) = 0"));
    ASSERT_GE(read, 0);
    EXPECT_LT(read, hook);
    EXPECT_LT(hook, pruned);
    EXPECT_LT(pruned, info);
    EXPECT_LT(info, settings);
    EXPECT_LT(settings, entry);

    // No window, message box or language module.
    EXPECT_TRUE(sim::JournalOf("CreateWindowExA").empty());
    EXPECT_TRUE(sim::JournalOf("RegisterClassA").empty());
    EXPECT_TRUE(sim::JournalOf("LoadLibraryExA").empty());
    EXPECT_TRUE(sim::MessageBoxes().empty());
    EXPECT_FALSE(sim::LastDialog().opened);
    EXPECT_TRUE(sim::PendingDeletes().empty());
    EXPECT_EQ(0, sim::OpenHandleCount());
}

struct CleanupCase {
    const char* label;
    std::string installFolder;
    std::string windowsFolder;
    Paths files;        // planted before the run
    Paths deleted;      // DeleteFileA arguments, in order
    Paths removed;      // RemoveDirectoryA arguments, in order
    Paths staying;      // still there afterwards
    std::string inUse;  // a file that DeleteFileA refuses
    bool recordKept;    // the program folder is still there: settings and WKINFO.TXT stay
};

class CleanupCaseTest : public CleanupTest, public ::testing::WithParamInterface<CleanupCase> {};

TEST_P(CleanupCaseTest, DeletesAndKeeps) {
    const CleanupCase& c = GetParam();
    RecordProduct(c.installFolder, "C:\\WK Data");
    RecordShellFolders();
    sim::SetCurrentFolder("C:\\");
    if (!c.windowsFolder.empty()) {
        sim::SetWindowsFolder(c.windowsFolder);
        sim::SetSystemFolder(c.windowsFolder + "\\SYSTEM32");
        sim::MakeFolder(c.windowsFolder + "\\SYSTEM32");
    }
    for (const std::string& file : c.files) {
        sim::MakeFile(file, "x");
    }
    if (!c.inUse.empty()) {
        sim::SetInUse(c.inUse);
    }
    sim::ClearJournal();
    RunCleanup();
    EXPECT_EQ(c.deleted, FirstArguments("DeleteFileA"));
    EXPECT_EQ(c.removed, FirstArguments("RemoveDirectoryA"));
    for (const std::string& path : c.deleted) {
        EXPECT_EQ(path == c.inUse, sim::Exists(path)) << path;
    }
    for (const std::string& path : c.removed) {
        EXPECT_FALSE(sim::Exists(path)) << path;
    }
    for (const std::string& path : c.staying) {
        EXPECT_TRUE(sim::Exists(path)) << path;
    }
    if (c.recordKept) {
        ExpectRecordKept();
    } else {
        ExpectSettingsRemoved();
    }
    EXPECT_TRUE(sim::PendingDeletes().empty());  // nothing is scheduled after the restart
    EXPECT_EQ(0, sim::OpenHandleCount());
}

const std::string kPrograms = kCommonPrograms;

const CleanupCase kCleanupCases[] = {
    {"ProgramFolderInTheRoot",
     "C:\\WK",
     "",
     {"C:\\WK\\WKHOOK.DLL", "C:\\WKINFO.TXT"},
     {"C:\\WK\\WKHOOK.DLL", "C:\\WKINFO.TXT"},
     {"C:\\WK"},
     {"C:\\WINDOWS"},
     "",
     false},
    {"FinalBackslashIsNotDoubled",
     "C:\\WK\\",
     "",
     {"C:\\WK\\WKHOOK.DLL"},
     {"C:\\WK\\WKHOOK.DLL", "C:\\WKINFO.TXT"},
     {"C:\\WK"},
     {},
     "",
     false},
    {"FolderStillHoldingFilesKeepsTheHookLibraryAndTheRecord",
     "C:\\WK",
     "",
     {"C:\\WK\\WKHOOK.DLL", "C:\\WK\\README.TXT", "C:\\WKINFO.TXT"},
     {},
     {},
     {"C:\\WK\\WKHOOK.DLL", "C:\\WK\\README.TXT", "C:\\WKINFO.TXT"},
     "",
     true},
    {"HookLibraryStillInUseKeepsTheRecord",
     "C:\\WK",
     "",
     {"C:\\WK\\WKHOOK.DLL", "C:\\WKINFO.TXT"},
     {"C:\\WK\\WKHOOK.DLL"},
     {},
     {"C:\\WK\\WKHOOK.DLL", "C:\\WKINFO.TXT"},
     "C:\\WK\\WKHOOK.DLL",
     true},
    {"DriveRootProgramFolder",
     "D:\\",
     "",
     {"D:\\WKHOOK.DLL", "D:\\OTHER.TXT"},
     {"D:\\WKHOOK.DLL", "C:\\WKINFO.TXT"},
     {},
     {"D:\\OTHER.TXT"},
     "",
     false},
    {"DriveRootAloneOnItsDrive",
     "D:\\",
     "",
     {"D:\\WKHOOK.DLL"},
     {"D:\\WKHOOK.DLL", "C:\\WKINFO.TXT"},
     {},
     {"D:\\"},
     "",
     false},
    {"SystemDriveRoot",
     "C:\\",
     "",
     {"C:\\WKHOOK.DLL"},
     {"C:\\WKHOOK.DLL", "C:\\WKINFO.TXT"},
     {},
     {"C:\\WINDOWS"},
     "",
     false},
    // The program folder C:\WK is not there: it cannot be held, so nothing
    // is tried in it, not even the hook library.
    {"WindowsFolderWinnt",
     "C:\\WK",
     "C:\\WINNT",
     {"C:\\WKINFO.TXT", "C:\\WINNT\\WKINFO.TXT"},
     {"C:\\WKINFO.TXT"},
     {},
     {"C:\\WINNT\\WKINFO.TXT"},
     "",
     false},
    {"WindowsOnAnotherDrive",
     "C:\\WK",
     "D:\\WINDOWS",
     {"C:\\WKINFO.TXT", "D:\\WKINFO.TXT"},
     {"D:\\WKINFO.TXT"},
     {},
     {"C:\\WKINFO.TXT"},
     "",
     false},
    {"ProtectedDesktop",
     kCommonDesktop,
     "",
     {std::string(kCommonDesktop) + "\\WKHOOK.DLL"},
     {std::string(kCommonDesktop) + "\\WKHOOK.DLL", "C:\\WKINFO.TXT"},
     {},
     {kCommonDesktop},
     "",
     false},
    {"ProtectedWindowsFolder",
     "C:\\WINDOWS",
     "",
     {"C:\\WINDOWS\\WKHOOK.DLL"},
     {"C:\\WINDOWS\\WKHOOK.DLL", "C:\\WKINFO.TXT"},
     {},
     {"C:\\WINDOWS"},
     "",
     false},
    {"RelativeFolderDeletesNoHookLibrary",
     "WK",
     "",
     {"C:\\WK\\WKHOOK.DLL"},
     {"C:\\WKINFO.TXT"},
     {},
     {"C:\\WK\\WKHOOK.DLL"},
     "",
     false},
    {"ClimbStopsAtAnEmptyProgramsFolder",
     kPrograms + "\\Waypoint Keeper",
     "",
     {kPrograms + "\\Waypoint Keeper\\WKHOOK.DLL"},
     {kPrograms + "\\Waypoint Keeper\\WKHOOK.DLL", "C:\\WKINFO.TXT"},
     {kPrograms + "\\Waypoint Keeper"},
     {kPrograms},
     "",
     false},
};

INSTANTIATE_TEST_SUITE_P(Folders, CleanupCaseTest, ::testing::ValuesIn(kCleanupCases),
                         [](const ::testing::TestParamInfo<CleanupCase>& info) {
                             return std::string(info.param.label);
                         });

// The states a power cut can leave behind for the cleanup run after the
// restart, at any moment of an uninstall: the record of the product (its
// settings) and the information file stay as long as the program folder
// exists, so that the uninstaller started again can still find and finish
// the product; a protected program folder is never pruned and counts as gone.
struct CutState {
    const char* label;
    std::string installFolder;
    std::string dataFolder;
    Paths files;    // planted before the run
    Paths folders;  // empty folders planted before the run
    Paths going;    // gone afterwards
    Paths staying;  // still there afterwards (beside the bystanders)
    bool recordKept;
};

class CutStateTest : public CleanupTest, public ::testing::WithParamInterface<CutState> {};

const std::string kProduct = kProgramFolder;
const std::string kVendorFolder = "C:\\Program Files\\Kestrova";
const std::string kDataInside = kProduct + "\\Data";
const std::string kDataElsewhere = "C:\\WK Data";
const std::string kInfo = "C:\\WKINFO.TXT";
const std::string kHook = kProduct + "\\WKHOOK.DLL";
const Paths kProgramFiles = {kProduct + "\\WAYPOINT.EXE", kProduct + "\\WKSCHED.EXE",
                             kProduct + "\\README.TXT"};
const Paths kDataFiles = {kDataInside + "\\First\\CHECKPT.001", kDataInside + "\\WKLOG.TXT"};

Paths Plus(Paths a, const Paths& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_P(CutStateTest, KeepsTheRecordWhileTheProgramFolderHoldsTheProduct) {
    const CutState& c = GetParam();
    RecordProduct(c.installFolder, c.dataFolder);
    RecordShellFolders();
    RecordSystemFolders();
    sim::MakeFile("C:\\Program Files\\Other\\OTHER.EXE", "other");
    sim::MakeFile(kInfo, "info");
    for (const std::string& file : c.files) {
        sim::MakeFile(file, "x");
    }
    for (const std::string& folder : c.folders) {
        sim::MakeFolder(folder);
    }
    const std::string registry = sim::RegDump();
    RunCleanup();
    for (const std::string& path : c.going) {
        EXPECT_FALSE(sim::Exists(path)) << path;
    }
    for (const std::string& path : c.staying) {
        EXPECT_TRUE(sim::Exists(path)) << path;
    }
    EXPECT_TRUE(sim::Exists("C:\\Program Files\\Other\\OTHER.EXE"));
    EXPECT_EQ(c.recordKept, sim::Exists(kInfo));
    if (c.recordKept) {
        EXPECT_EQ(registry, sim::RegDump());  // not one key or value less
    } else {
        ExpectSettingsRemoved();
        EXPECT_TRUE(sim::RegHasKey(HKEY_LOCAL_MACHINE, kSettingsKey));
    }
    EXPECT_TRUE(sim::PendingDeletes().empty());
    EXPECT_EQ(0, sim::OpenHandleCount());
}

const CutState kCutStates[] = {
    // Cut after the uninstall emptied and pruned, before the restart.
    {"FolderEmptyNoData",
     kProduct,
     kDataInside,
     {},
     {kProduct},
     {kProduct, kVendorFolder},
     {"C:\\Program Files"},
     false},
    {"FolderWithOnlyTheHookLibrary",
     kProduct,
     kDataInside,
     {kHook},
     {},
     {kHook, kProduct, kVendorFolder},
     {},
     false},
    // The data was kept, outside the program folder.
    {"FolderEmptyDataElsewhere",
     kProduct,
     kDataElsewhere,
     {kDataElsewhere + "\\WKLOG.TXT"},
     {kProduct},
     {kProduct, kVendorFolder},
     {kDataElsewhere + "\\WKLOG.TXT"},
     false},
    // Cut before or while the program folder's files were deleted.
    // The product is still installed: even its hook library stays.
    {"FolderHoldingFilesNoData",
     kProduct,
     kDataInside,
     Plus({kHook}, kProgramFiles),
     {},
     {},
     Plus({kHook}, kProgramFiles),
     true},
    {"FolderHoldingFilesAndData",
     kProduct,
     kDataInside,
     Plus(Plus({kHook}, kProgramFiles), kDataFiles),
     {},
     {},
     Plus(Plus({kHook}, kProgramFiles), kDataFiles),
     true},
    {"FolderHoldingTheHookLibraryAndOneMoreFile",
     kProduct,
     kDataElsewhere,
     {kHook, kProduct + "\\WKSCHED.EXE"},
     {},
     {},
     {kHook, kProduct + "\\WKSCHED.EXE"},
     true},
    {"FolderHoldingFilesDataElsewhere",
     kProduct,
     kDataElsewhere,
     Plus(kProgramFiles, {kDataElsewhere + "\\WKLOG.TXT"}),
     {},
     {},
     Plus(kProgramFiles, {kDataElsewhere + "\\WKLOG.TXT"}),
     true},
    // The data inside the program folder was kept, or a subfolder or a
    // dot-file that the uninstall never deletes is left: the program's own
    // files are gone, so the record goes; otherwise it would stay for ever.
    {"FolderHoldingOnlyTheKeptDataFolder",
     kProduct,
     kDataInside,
     Plus({kHook}, kDataFiles),
     {},
     {kHook},
     kDataFiles,
     false},
    {"FolderHoldingOnlyAnEmptySubfolder",
     kProduct,
     kDataInside,
     {},
     {kDataInside},
     {},
     {kDataInside},
     false},
    {"FolderHoldingOnlyADotFile",
     kProduct,
     kDataInside,
     {kHook, kProduct + "\\.settings"},
     {},
     {kHook},
     {kProduct + "\\.settings"},
     false},
    // Cut during an earlier cleanup run, after the prune, before the settings went.
    {"FolderMissingNoData", kProduct, kDataInside, {}, {}, {kVendorFolder}, {}, false},
    {"FolderMissingDataElsewhere",
     kProduct,
     kDataElsewhere,
     {kDataElsewhere + "\\WKLOG.TXT"},
     {},
     {kVendorFolder},
     {kDataElsewhere + "\\WKLOG.TXT"},
     false},
    {"VendorFolderLeftEmpty",
     kProduct,
     kDataInside,
     {},
     {kVendorFolder},
     {},
     {kVendorFolder},
     false},
    // Protected program folders are never pruned: their product files were all
    // that could go.
    {"ProtectedProgramFilesHoldingFiles",
     "C:\\Program Files",
     kDataElsewhere,
     {"C:\\Program Files\\WKHOOK.DLL", "C:\\Program Files\\WAYPOINT.EXE"},
     {},
     {"C:\\Program Files\\WKHOOK.DLL"},
     {"C:\\Program Files\\WAYPOINT.EXE"},
     false},
    {"ProtectedDriveRootWithData",
     "D:\\",
     "D:\\Data",
     {"D:\\WKHOOK.DLL", "D:\\Data\\WKLOG.TXT"},
     {},
     {"D:\\WKHOOK.DLL"},
     {"D:\\", "D:\\Data\\WKLOG.TXT"},
     false},
};

INSTANTIATE_TEST_SUITE_P(Cuts, CutStateTest, ::testing::ValuesIn(kCutStates),
                         [](const ::testing::TestParamInfo<CutState>& info) {
                             return std::string(info.param.label);
                         });

// A file that the listing gives under no name of its own ("?" for a
// character the code page lacks, and no short name) is never deleted by the
// uninstall, so it does not hold the record either: the settings go.
TEST_F(CleanupTest, AFileUnderNoNameOfItsOwnDoesNotHoldTheRecord) {
    const std::string unnamed = kProduct + u8"\\\u6587.WKC";  // 文.WKC, "?.WKC" under 1252
    RecordProduct(kProduct, kDataInside);
    sim::MakeFile(unnamed, "x");
    sim::SetShortName(unnamed, "");
    sim::MakeFile(kInfo, "info");
    RunCleanup();
    EXPECT_TRUE(sim::Exists(unnamed));
    EXPECT_FALSE(sim::Exists(kInfo));
    ExpectSettingsRemoved();
    EXPECT_TRUE(sim::PendingDeletes().empty());
}

// A program folder that cannot be examined (a drive that is not ready, a
// folder whose access is denied) may still hold the product: the record and
// the information file stay, and nothing on the disk changes.
struct UnreachableCase {
    const char* label;
    const char* unreachable;
    const char* installFolder;
    DWORD error;
};

const DWORD kErrorNotReady = 21;
const UnreachableCase kUnreachableCases[] = {
    {"drive not ready", "D:\\", "D:\\WK", kErrorNotReady},
    {"program folder denied", "C:\\WK", "C:\\WK", ERROR_ACCESS_DENIED},
    {"parent folder denied", "C:\\Apps", "C:\\Apps\\WK", ERROR_ACCESS_DENIED},
};

class UnreachableProgramFolderTest : public CleanupTest,
                                     public ::testing::WithParamInterface<UnreachableCase> {};

TEST_P(UnreachableProgramFolderTest, AProgramFolderThatCannotBeExaminedKeepsTheRecord) {
    const UnreachableCase& c = GetParam();
    RecordProduct(c.installFolder, "C:\\WK Data");
    sim::MakeFile(std::string(c.installFolder) + "\\WAYPOINT.EXE");
    sim::MakeFile(kInfo);
    sim::SetUnreachable(c.unreachable, c.error);
    const std::string registry = sim::RegDump();
    const std::string tree = sim::TreeDump();
    RunCleanup();
    EXPECT_EQ(registry, sim::RegDump());
    EXPECT_EQ(tree, sim::TreeDump());
    EXPECT_EQ(0, sim::OpenHandleCount());
}

INSTANTIATE_TEST_SUITE_P(Folders, UnreachableProgramFolderTest,
                         ::testing::ValuesIn(kUnreachableCases),
                         [](const ::testing::TestParamInfo<UnreachableCase>& info) {
                             return CaseName(info.param.label);
                         });

// Without a usable recorded program folder, cleanup mode changes nothing at
// all: not even the information file goes, and the registry stays as it was.
struct NoFolderCase {
    const char* label;
    bool settingsKey;
    bool value;
    std::string bytes;  // the InstallFolder value's bytes, its zero included
};

const std::string kZero(1, '\0');
const NoFolderCase kNoFolderCases[] = {
    {"no settings key", false, false, ""},
    {"no InstallFolder value", true, false, ""},
    {"empty InstallFolder", true, true, kZero},
    {"InstallFolder of 260 characters", true, true, PathOfLength("C:\\WK", 260) + kZero},
    {"InstallFolder far too long", true, true, PathOfLength("C:\\WK", 600) + kZero},
};

class NoRecordedFolderTest : public CleanupTest,
                             public ::testing::WithParamInterface<NoFolderCase> {};

TEST_P(NoRecordedFolderTest, NoRecordedProgramFolderChangesNothing) {
    const NoFolderCase& c = GetParam();
    if (c.settingsKey) {
        sim::RegSetText(HKEY_LOCAL_MACHINE, kSettingsKey, "DataFolder", "C:\\WK Data");
        sim::RegCreateKey(HKEY_LOCAL_MACHINE, std::string(kVendorKey) + "\\WaypointKeeper");
    }
    if (c.value) {
        sim::RegSetBytes(HKEY_LOCAL_MACHINE, kSettingsKey, "InstallFolder", c.bytes, REG_SZ);
    }
    sim::MakeFile("C:\\WK\\WKHOOK.DLL");
    sim::MakeFile("C:\\WKINFO.TXT");
    const std::string registry = sim::RegDump();
    const std::string tree = sim::TreeDump();
    RunCleanup();
    EXPECT_EQ(registry, sim::RegDump());
    EXPECT_EQ(tree, sim::TreeDump());
    EXPECT_TRUE(sim::JournalOf("DeleteFileA").empty());
    EXPECT_TRUE(sim::JournalOf("RemoveDirectoryA").empty());
    EXPECT_EQ(0, sim::OpenHandleCount());
}

INSTANTIATE_TEST_SUITE_P(Values, NoRecordedFolderTest, ::testing::ValuesIn(kNoFolderCases),
                         [](const ::testing::TestParamInfo<NoFolderCase>& info) {
                             return CaseName(info.param.label);
                         });

// A finished cleanup removed "InstallFolder", so a second run stops at once.
TEST_F(CleanupTest, SecondRunChangesNothing) {
    RecordProduct("C:\\WK", "C:\\WK Data");
    sim::MakeFile("C:\\WK\\WKHOOK.DLL");
    RunCleanup();
    sim::MakeFile("C:\\WKINFO.TXT");  // as if written again
    const std::string registry = sim::RegDump();
    const std::string tree = sim::TreeDump();
    sim::ClearJournal();
    RunCleanup();
    EXPECT_EQ(registry, sim::RegDump());
    EXPECT_EQ(tree, sim::TreeDump());
}

// Program folders of 245 to 259 characters: the hook library goes only when
// its path fits in the one path buffer (up to 248 characters of folder); no
// path longer than a buffer is ever handed over. A folder whose hook library
// could not go is still there, so its record stays.
class LongProgramFolderTest : public CleanupTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(LongProgramFolderTest, NeverOverrunsThePathBuffer) {
    const size_t length = GetParam();
    const std::string folder = PathOfLength("C:\\WK", length);
    RecordProduct(folder, "C:\\WK Data");
    sim::MakeFile(folder + "\\WKHOOK.DLL");
    sim::MakeFile("C:\\WKINFO.TXT");
    sim::ClearJournal();
    RunCleanup();
    const bool hookFits = length + 11 < MAX_PATH;
    EXPECT_EQ(!hookFits, sim::Exists(folder + "\\WKHOOK.DLL"));
    EXPECT_EQ(!hookFits, sim::Exists(folder));
    EXPECT_EQ(!hookFits, sim::Exists("C:\\WK"));
    EXPECT_EQ(hookFits ? 2u : 0u, sim::JournalOf("DeleteFileA").size());
    for (const char* call : {"DeleteFileA", "FindFirstFileA", "RemoveDirectoryA"}) {
        for (const std::string& path : FirstArguments(call)) {
            EXPECT_LT(path.size(), static_cast<size_t>(MAX_PATH)) << call;
        }
    }
    // A hook library out of reach keeps the folder, and so the record.
    EXPECT_EQ(!hookFits, sim::Exists("C:\\WKINFO.TXT"));
    if (hookFits) {
        ExpectSettingsRemoved();
    } else {
        ExpectRecordKept();
    }
    EXPECT_EQ(0, sim::OpenHandleCount());
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongProgramFolderTest, ::testing::Range<size_t>(245, MAX_PATH),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return "Length" + std::to_string(info.param);
                         });

}  // namespace
