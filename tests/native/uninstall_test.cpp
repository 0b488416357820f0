// The uninstall procedure: nine steps in a fixed order (the RunOnce value
// first, the Add/Remove Programs entry last), none stopping the others, and
// nothing deleted in a folder that must never be emptied.
#include <functional>
#include <string>
#include <vector>

#include "actions/uninstall.h"
#include "tests/native/test_support.h"

namespace {

// The data folder lies inside the program folder. The program folder can therefore only become
// empty, and be pruned, after the data folder has gone.
const char kInstall[] = "C:\\Program Files\\Kestrova\\Waypoint Keeper";
const char kData[] = "C:\\Program Files\\Kestrova\\Waypoint Keeper\\Data";

// Joins like InFolder of the test support, which is local to its own source: a folder that ends in
// a backslash, such as "C:\", gets no second one.
std::string In(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '\\') {
        return folder + name;
    }
    return folder + "\\" + name;
}

// How many times `pattern` was listed with FindFirstFileA.
size_t Listings(const std::string& pattern) {
    size_t count = 0;
    for (const std::string& entry : sim::JournalOf("FindFirstFileA")) {
        // The whole argument is compared, so listings of subfolders, whose patterns are longer,
        // are not counted.
        count += FirstArgument(entry) == pattern ? 1 : 0;
    }
    return count;
}

// Index of the first journal entry of `call` whose path argument is `path`.
size_t EntryOnPath(const std::string& call, const std::string& path) {
    const std::vector<std::string>& journal = sim::Journal();
    for (size_t i = 0; i < journal.size(); ++i) {
        // Compares the complete path, where FirstEntry would accept a part of it. That matters
        // here because kInstall is a prefix of kData: a search for kInstall by substring would
        // also find the removal of the data folder. The call's result is not looked at, so a
        // failed call counts too.
        if (journal[i].rfind(call + "(", 0) == 0 && FirstArgument(journal[i]) == path) {
            return i;
        }
    }
    return kNoEntry;
}

// TRUE when `path` is `folder` or lies below it (case-insensitive).
bool IsWithin(const std::string& path, const std::string& folder) {
    std::string p = path;
    std::string f = folder;
    for (char& c : p)
        c = static_cast<char>(tolower(c));
    for (char& c : f)
        c = static_cast<char>(tolower(c));
    // Final separators are cut off and exactly one is put back for the prefix test. "C:\" becomes
    // "c:" and then matches "c:\boot.ini", while "C:\WK" does not match "C:\WKDATA\A.DAT", because
    // "c:\wk\" is not its beginning.
    while (!f.empty() && f.back() == '\\')
        f.pop_back();
    return p == f || p.rfind(f + "\\", 0) == 0;
}

// Journal entries of calls that delete or remove, whose path lies in `folder`.
std::vector<std::string> RemovalsWithin(const std::string& folder) {
    // Moves and attribute changes count as well as deletions, since a folder that must stay
    // untouched may not have its files handed to the restart or their attributes altered either.
    // Failed attempts are included, as the result is not examined.
    std::vector<std::string> found;
    for (const std::string& entry : sim::Journal()) {
        for (const char* call :
             {"DeleteFileA(", "RemoveDirectoryA(", "MoveFileExA(", "SetFileAttributesA("}) {
            if (entry.rfind(call, 0) == 0 && IsWithin(FirstArgument(entry), folder)) {
                found.push_back(entry);
            }
        }
    }
    return found;
}

// The tree lines of everything below `folder` (the folder itself included).
std::vector<std::string> TreeWithin(const std::string& folder) {
    std::vector<std::string> lines;
    for (const std::string& line : sim::Tree()) {
        // "path attributes [size]", folders with a final backslash.
        std::string path = line.substr(0, line.find(" 0x"));
        // The length test keeps a drive root such as "C:\" whole, while "C:\WK\" becomes "C:\WK".
        if (path.size() > 3 && path.back() == '\\') {
            path.pop_back();
        }
        if (IsWithin(path, folder)) {
            // The full line is kept, with attributes and size, so comparing two lists also shows a
            // file that was changed and not only one that has gone.
            lines.push_back(line);
        }
    }
    return lines;
}

// The stored bytes of the cleanup command. A REG_SZ value carries its terminating zero in the
// data; one zero is dropped so that the rest compares equal to plain text.
std::string RunOnceData() {
    std::string bytes = sim::RegGetBytes(HKEY_LOCAL_MACHINE, kRunOnceKey, "WKCleanup");
    if (!bytes.empty() && bytes.back() == '\0') {
        bytes.pop_back();
    }
    return bytes;
}

// The exact command line expected for the registration tool. Its "-u -s" and quoted path are also
// what the simulated tool looks for before it removes the class key.
std::string RegistrationCommand(const std::string& hookPath) {
    return std::string("\"") + kRegistrationTool + "\" -u -s \"" + hookPath + "\"";
}

// The base of the uninstall tests. SetUp gives a machine with texts, an owner window, the
// uninstaller and the folders of Windows; Install or Choose then sets the two folders and the data
// choice that UninstallProduct reads from AppState.
class UninstallTest : public MachineTest {
   protected:
    void SetUp() override {
        // This must come first: it resets the simulation and AppState, and would undo everything
        // set below.
        MachineTest::SetUp();
        sim::SetExecutableStrings(ExecutableStringTable());
        // The texts are taken from the executable itself, so the warning can be compared with its
        // string table without a language library being loaded.
        LanguageModule = AppState.Instance;
        // The window owns the warning box; the simulated MessageBoxA refuses an owner that is no
        // window.
        AppState.MainWindow = MakeTestWindow();
        sim::MakeFile("C:\\WINDOWS\\WKUNINSTALL.EXE", "uninstaller");
        RecordSystemFolders();
        // This file and the one in Common Files put content into folders that are to stay, so that
        // a removal reaching too far has something to destroy.
        sim::MakeFile("C:\\Documents and Settings\\Ann\\NTUSER.DAT", "profile");
        sim::MakeFile("C:\\Program Files\\Common Files\\Shared.dll", "shared");
    }

    // Sets only AppState and leaves the registry alone, so a test can choose a folder spelled
    // differently from the one the product was planted in. lstrcpyA checks no length: both paths
    // must fit their AppState buffers.
    static void Choose(const std::string& install, const std::string& data, BOOL removeData) {
        lstrcpyA(AppState.InstallFolder, install.c_str());
        lstrcpyA(AppState.DataFolder, data.c_str());
        AppState.RemoveData = removeData;
    }

    // The sample installation at `install` and `data`, chosen with `removeData`.
    static void Install(const std::string& install, const std::string& data,
                        BOOL removeData = TRUE) {
        PlantInstalledProduct(install, data);
        Choose(install, data, removeData);
        // Planting is not part of the run under test. With an empty journal, the first entry of a
        // call is the first one UninstallProduct made, which the order tests rely on.
        sim::ClearJournal();
    }
};

// ---- The nine steps ----------------------------------------------------------

TEST_F(UninstallTest, TheNineStepsRunInOrderWithTheirArguments) {
    Install(kInstall, kData);

    UninstallProduct();

    // One journal index for each step, each taken from a call that only this step makes. Steps 3
    // and 9 ask for the result 0, so a registry deletion that failed does not count as the step.
    const size_t steps[] = {
        FirstEntry("RegSetValueExA", "WKCleanup"),                              // 1
        EntryOnPath("DeleteFileA", In(kCommonDesktop, "Waypoint Keeper.LNK")),  // 2
        FirstEntry("RegDeleteValueA", ", WaypointKeeper) = 0"),                 // 3
        FirstEntry("CreateProcessA", "REGSVR32.EXE"),                           // 4
        FirstEntry("CreateProcessA", "WKSCHED.EXE"),                            // 5
        EntryOnPath("RemoveDirectoryA", kData),                                 // 6
        EntryOnPath("DeleteFileA", In(kInstall, "README.TXT")),                 // 7
        EntryOnPath("RemoveDirectoryA", kInstall),                              // 8
        FirstEntry("RegDeleteKeyA", ", Waypoint Keeper) = 0"),                  // 9
    };
    for (size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1));
        // The assertion stops the test on a missing step. kNoEntry is the largest size_t, so the
        // comparison below would otherwise accept it as coming after the step before it.
        ASSERT_NE(steps[i], kNoEntry);
        if (i > 0) {
            EXPECT_GT(steps[i], steps[i - 1]);
        }
    }
    // The RunOnce value is the first change of all; the entry's values go
    // together with its key, after the last file.
    EXPECT_EQ(FirstEntry("RegSetValueExA"), steps[0]);
    // LastEntry covers all files of the run, so this holds for the shortcuts and the data files as
    // well as for the program folder.
    EXPECT_GT(FirstEntry("RegDeleteValueA", ", DisplayName)"), LastEntry("DeleteFileA"));
    EXPECT_GT(FirstEntry("RegDeleteValueA", ", DisplayName)"), LastEntry("RemoveDirectoryA"));
    // The data folder's contents go between the scheduler's stop and the
    // removal of the data folder itself.
    EXPECT_LT(EntryOnPath("RemoveDirectoryA", In(kData, "First")), steps[5]);
    // The scheduler must be stopped before the checkpoints go. Together with the check above, this
    // places the removal of First between steps 4 and 6 of the array, counted from zero as 4 and
    // 5.
    EXPECT_GT(EntryOnPath("RemoveDirectoryA", In(kData, "First")), steps[4]);

    // Comparing the whole list fixes the order, the quoting and the number of programs: the
    // registration tool first, while the library still exists, then the scheduler with its stop
    // switch.
    EXPECT_EQ(sim::StartedCommandLines(),
              (std::vector<std::string>{RegistrationCommand(In(kInstall, "WKHOOK.DLL")),
                                        "\"" + In(kInstall, "WKSCHED.EXE") + "\" /KILL"}));
    EXPECT_EQ(RunOnceData(), "\"C:\\WINDOWS\\WKUNINSTALL.EXE\" /C");
    EXPECT_EQ(sim::RegGetType(HKEY_LOCAL_MACHINE, kRunOnceKey, "WKCleanup"),
              static_cast<DWORD>(REG_SZ));
}

// Checks the state the run leaves and not its order: what is gone, what waits for the cleanup run,
// and what belongs to others and stays.
TEST_F(UninstallTest, AfterwardsTheProductIsGoneButItsSettingsWaitForTheCleanupRun) {
    Install(kInstall, kData);

    UninstallProduct();

    EXPECT_FALSE(sim::Exists(In(kCommonDesktop, "Waypoint Keeper.LNK")));
    EXPECT_FALSE(sim::Exists(In(kCommonPrograms, "Waypoint Keeper")));
    // The simulated machine is of the NT family here, so only the common shortcuts are removed.
    // Windows9xRemovesTheUsersOwnShortcuts checks the reverse.
    EXPECT_TRUE(sim::Exists(In(kUserDesktop, "Waypoint Keeper.LNK")));  // the 9x one
    EXPECT_FALSE(sim::RegHasKey(HKEY_LOCAL_MACHINE, kEntryKey));
    EXPECT_FALSE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunKey, "WaypointKeeper"));
    EXPECT_FALSE(sim::RegHasKey(HKEY_LOCAL_MACHINE, kHookClassKey));
    // The program folder is below the protected Program Files: it goes, with
    // its emptied parent, and Program Files stays.
    EXPECT_FALSE(sim::Exists(kInstall));
    EXPECT_FALSE(sim::Exists("C:\\Program Files\\Kestrova"));
    EXPECT_TRUE(sim::IsFolder("C:\\Program Files"));
    // Nothing is left for the restart, because the scheduler's "/KILL" released WKHOOK.DLL before
    // the program folder was emptied.
    EXPECT_TRUE(sim::PendingDeletes().empty());
    // Left for the cleanup run after the restart.
    EXPECT_TRUE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kSettingsKey, "InstallFolder"));
    EXPECT_TRUE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kSettingsKey, "DataFolder"));
    EXPECT_TRUE(sim::RegHasKey(HKEY_LOCAL_MACHINE, std::string(kVendorKey) + "\\WaypointKeeper"));
    EXPECT_TRUE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunOnceKey, "WKCleanup"));
    EXPECT_TRUE(BystandersIntact());
    EXPECT_TRUE(sim::Exists("C:\\WINDOWS\\WKUNINSTALL.EXE"));
    EXPECT_TRUE(sim::MessageBoxes().empty());
    // The two counts catch a folder handle or a heap block that the run did not give back.
    EXPECT_EQ(sim::OpenHandleCount(), 0);
    EXPECT_EQ(sim::OpenHeapBlocks(), 0);
}

// ---- Where the two folders lie ----------------------------------------------

// Both folders are held from the judgement to the end of the run, and the
// data folder goes before the program folder is pruned. Wherever the two lie,
// a hold of one never keeps the other's removal or pruning from a folder that
// is left empty, nothing above an emptied data folder is pruned for it, and no
// hold is left open.
struct FolderLayoutCase {
    const char* name;
    const char* install;
    const char* data;
    std::vector<std::string> gone;  // besides the two folders themselves
    std::vector<std::string> kept;
};

// Pruning climbs from the program folder only. In "a common folder further up", the emptied
// C:\Kestrova\Tools goes, but C:\Kestrova\Data stays although its only folder has gone, because it
// lies above the data folder. In "data beside the program folder", both lie in one parent, which
// is empty after the program folder goes and is pruned with it.
const FolderLayoutCase kBothFoldersGoWhereverTheyLieCases[] = {
    {"data inside the program folder",
     kInstall,
     kData,
     {"C:\\Program Files\\Kestrova"},
     {"C:\\Program Files"}},
    {"data beside the program folder",
     kInstall,
     "C:\\Program Files\\Kestrova\\Data",
     {"C:\\Program Files\\Kestrova"},
     {"C:\\Program Files"}},
    {"program inside the data folder",
     "C:\\Kestrova\\Data\\Waypoint Keeper",
     "C:\\Kestrova\\Data",
     {"C:\\Kestrova"},
     {}},
    {"one folder for both",
     "C:\\Kestrova\\Waypoint Keeper",
     "C:\\Kestrova\\Waypoint Keeper",
     {"C:\\Kestrova"},
     {}},
    {"a common folder further up",
     "C:\\Kestrova\\Tools\\Waypoint Keeper",
     "C:\\Kestrova\\Data\\Waypoint Keeper",
     {"C:\\Kestrova\\Tools"},
     {"C:\\Kestrova\\Data"}},
    {"data on its own",
     "C:\\Kestrova\\Waypoint Keeper",
     "C:\\Data\\Waypoint Keeper",
     {"C:\\Kestrova"},
     {"C:\\Data"}},
};

// Takes the machine of UninstallTest and adds the table row, so each row starts on a newly set up
// machine.
class BothFoldersGoWhereverTheyLieTest : public UninstallTest,
                                         public ::testing::WithParamInterface<FolderLayoutCase> {};

TEST_P(BothFoldersGoWhereverTheyLieTest, AndNoHoldIsLeftOpen) {
    const FolderLayoutCase& c = GetParam();
    Install(c.install, c.data);

    UninstallProduct();

    EXPECT_FALSE(sim::Exists(c.install));
    EXPECT_FALSE(sim::Exists(c.data));
    for (const std::string& folder : c.gone) {
        EXPECT_FALSE(sim::Exists(folder)) << folder;
    }
    for (const std::string& folder : c.kept) {
        // IsFolder is stricter than Exists: a file of the same name would not pass.
        EXPECT_TRUE(sim::IsFolder(folder)) << folder;
    }
    EXPECT_TRUE(BystandersIntact());
    EXPECT_EQ(sim::OpenHandleCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, BothFoldersGoWhereverTheyLieTest,
                         ::testing::ValuesIn(kBothFoldersGoWhereverTheyLieCases),
                         [](const ::testing::TestParamInfo<FolderLayoutCase>& info) {
                             return CaseName(info.param.name);
                         });

// An uninstall interrupted after the first deletion still finishes after the
// next restart only when the RunOnce value is already there.
TEST_F(UninstallTest, TheRunOnceValueIsWrittenBeforeAnyFileOfTheProductFoldersGoes) {
    Install(kInstall, kData);

    UninstallProduct();

    size_t runOnce = FirstEntry("RegSetValueExA", "WKCleanup");
    // The index is used to read the journal and to end the loop below, so a missing entry has to
    // stop the test here.
    ASSERT_NE(runOnce, kNoEntry);
    // The write must have succeeded; an attempt that was refused would not bring the uninstall
    // back after a restart.
    EXPECT_NE(sim::Journal()[runOnce].find(") = 0"), std::string::npos);
    // The list covers the data folder too, as kData lies below kInstall. It must not be empty, or
    // the loop below would compare nothing and pass.
    std::vector<std::string> removals = RemovalsWithin(kInstall);
    ASSERT_FALSE(removals.empty());
    const std::vector<std::string>& journal = sim::Journal();
    for (size_t i = 0; i < runOnce; ++i) {
        for (const std::string& removal : removals) {
            EXPECT_NE(journal[i], removal) << "before the RunOnce value: " << removal;
        }
    }
}

// ---- Failures passed over ----------------------------------------------------

struct FailureCase {
    // One way for a step to fail. `arrange` breaks the planted machine before the run and `check`
    // looks at the traces of that failure; the other fields hold what the shared test expects of
    // the remaining steps.
    const char* name;
    std::function<void()> arrange;
    std::function<void()> check;  // what the failure itself leaves
    size_t started;               // programs started
    bool runOnce;                 // the RunOnce value is written
};

// Two programs can start, the registration tool and the scheduler, so `started` is 1 in the rows
// where one of them is missing and 2 elsewhere. `runOnce` is false only where the RunOnce key
// itself refuses the write.
const FailureCase kEachFailingStepIsPassedOverAndTheOthersStillRunCases[] = {
    {"registration tool missing", [] { sim::RemovePath(kRegistrationTool); },
     [] {
         EXPECT_TRUE(sim::RegHasKey(HKEY_LOCAL_MACHINE, kHookClassKey));
         // The missing tool is the one failure here that is told to the user: a single warning
         // box.
         EXPECT_EQ(sim::MessageBoxes().size(), 1u);
     },
     1, true},
    {"scheduler missing", [] { sim::RemovePath(In(kInstall, "WKSCHED.EXE")); },
     [] {
         // Nobody ended the scheduler: its library is still in use.
         EXPECT_EQ(sim::PendingDeletes(), std::vector<std::string>{In(kInstall, "WKHOOK.DLL")});
         EXPECT_TRUE(sim::IsFolder(kInstall));
     },
     1, true},
    {"Add/Remove Programs key refused",
     [] {
         // Access is refused on the entry's key and on its parent, so the key cannot be removed
         // through either of them.
         sim::RegRefuseAccess(HKEY_LOCAL_MACHINE, kEntryKey, KEY_ALL_ACCESS);
         sim::RegRefuseAccess(HKEY_LOCAL_MACHINE,
                              "software\\microsoft\\windows\\currentversion\\uninstall",
                              KEY_ALL_ACCESS);
     },
     [] { EXPECT_TRUE(sim::RegHasKey(HKEY_LOCAL_MACHINE, kEntryKey)); }, 2, true},
    {"Run key refused", [] { sim::RegRefuseAccess(HKEY_LOCAL_MACHINE, kRunKey, KEY_SET_VALUE); },
     [] { EXPECT_TRUE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunKey, "WaypointKeeper")); }, 2, true},
    {"RunOnce key refused",
     [] { sim::RegRefuseAccess(HKEY_LOCAL_MACHINE, kRunOnceKey, KEY_SET_VALUE); },
     [] { EXPECT_FALSE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunOnceKey, "WKCleanup")); }, 2,
     false},
    {"Shell Folders unreadable",
     [] { sim::RegRefuseAccess(HKEY_LOCAL_MACHINE, kShellFoldersKey, KEY_QUERY_VALUE); },
     [] { EXPECT_TRUE(sim::Exists(In(kCommonDesktop, "Waypoint Keeper.LNK"))); }, 2, true},
    {"data folder already gone", [] { sim::RemovePath(kData); }, [] {}, 2, true},
};

class EachFailingStepIsPassedOverAndTheOthersStillRunTest
    : public UninstallTest,
      public ::testing::WithParamInterface<FailureCase> {};

TEST_P(EachFailingStepIsPassedOverAndTheOthersStillRunTest,
       EachFailingStepIsPassedOverAndTheOthersStillRun) {
    const FailureCase& c = GetParam();
    // Planted and chosen by hand instead of through Install, so that `arrange` can run before the
    // journal is cleared and leaves no entries that the counts below would include.
    PlantInstalledProduct(kInstall, kData);
    Choose(kInstall, kData, TRUE);
    c.arrange();
    sim::ClearJournal();

    UninstallProduct();

    c.check();
    // The journal holds attempts and StartedCommandLines holds successes. With the scheduler
    // missing there are 2 attempts and 1 start, which shows that the failure was met and passed
    // over.
    EXPECT_EQ(sim::JournalOf("CreateProcessA").size(), 2u) << "both programs are tried";
    EXPECT_EQ(sim::StartedCommandLines().size(), c.started);
    EXPECT_EQ(sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunOnceKey, "WKCleanup"), c.runOnce);
    EXPECT_FALSE(sim::Exists(In(kInstall, "README.TXT"))) << "step 7 ran";
    EXPECT_FALSE(sim::Exists(In(kInstall, "WKUI.DLL"))) << "step 7 ran";
    // The data folder goes in each row, including the one where `arrange` had already removed it.
    EXPECT_FALSE(sim::Exists(kData)) << "step 6 ran";
    // Steps 7 and 8 each list the program folder.
    EXPECT_EQ(Listings(In(kInstall, "*.*")), 2u) << "steps 7 and 8 ran";
    EXPECT_TRUE(BystandersIntact());
    EXPECT_EQ(sim::OpenHandleCount(), 0);
    EXPECT_EQ(sim::OpenHeapBlocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, EachFailingStepIsPassedOverAndTheOthersStillRunTest,
                         ::testing::ValuesIn(kEachFailingStepIsPassedOverAndTheOthersStillRunCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             return CaseName(info.param.name);
                         });

// The parameter is the value of AppState.Silent. It decides only whether the warning appears; the
// checks after the branch are the same for both values.
class TheWarningForAMissingToolComesBeforeTheRestUnlessSilentTest
    : public UninstallTest,
      public ::testing::WithParamInterface<BOOL> {};

TEST_P(TheWarningForAMissingToolComesBeforeTheRestUnlessSilentTest,
       TheWarningForAMissingToolComesBeforeTheRestUnlessSilent) {
    const BOOL& silent = GetParam();
    PlantInstalledProduct(kInstall, kData);
    Choose(kInstall, kData, TRUE);
    AppState.Silent = silent;
    sim::RemovePath(kRegistrationTool);
    sim::ClearJournal();

    UninstallProduct();

    if (silent) {
        EXPECT_TRUE(sim::MessageBoxes().empty());
    } else {
        // The assertion guards the access to element 0 below.
        ASSERT_EQ(sim::MessageBoxes().size(), 1u);
        const sim::MessageBoxRecord& box = sim::MessageBoxes()[0];
        EXPECT_EQ(box.owner, AppState.MainWindow);
        // The text carries the path of the tool that could not be started, so the user learns
        // which one it was.
        EXPECT_EQ(box.text, ExecutableTextWith(1033, kRegistrationTool));
        EXPECT_EQ(box.caption, ExecutableText(1024));
        EXPECT_EQ(box.type, 0x30u);
        // The box comes before the scheduler is stopped, at the point of the failing step, and not
        // as a summary after the run.
        EXPECT_LT(FirstEntry("MessageBoxA"), FirstEntry("CreateProcessA", "WKSCHED.EXE"));
    }
    EXPECT_TRUE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunOnceKey, "WKCleanup"));
    EXPECT_EQ(sim::StartedCommandLines(),
              std::vector<std::string>{"\"" + In(kInstall, "WKSCHED.EXE") + "\" /KILL"});
    EXPECT_FALSE(sim::Exists(kInstall));
}

// The rows are named by index: Row0 is FALSE, with the warning, and Row1 is TRUE, silent.
INSTANTIATE_TEST_SUITE_P(Cases, TheWarningForAMissingToolComesBeforeTheRestUnlessSilentTest,
                         ::testing::ValuesIn({FALSE, TRUE}),
                         [](const ::testing::TestParamInfo<BOOL>& info) {
                             return "Row" + std::to_string(info.index);
                         });

// ---- The user's choice --------------------------------------------------------

TEST_F(UninstallTest, WithoutRemoveDataTheDataFolderIsNotTouchedAndNothingIsPruned) {
    Install(kInstall, kData, FALSE);
    // Taken after Install, as the lines to compare with after the run. They include attributes and
    // sizes, so a data file that was rewritten with another size would show up too.
    std::vector<std::string> dataBefore = TreeWithin(kData);

    UninstallProduct();

    EXPECT_EQ(TreeWithin(kData), dataBefore);
    EXPECT_TRUE(RemovalsWithin(kData).empty());
    // The emptied program group is the only folder the run may try to remove. An attempt on any
    // other fails here, even if the attempt itself had no effect.
    for (const std::string& entry : sim::JournalOf("RemoveDirectoryA")) {
        EXPECT_EQ(FirstArgument(entry), In(kCommonPrograms, "Waypoint Keeper"));  // step 2 only
    }
    EXPECT_EQ(Listings(In(kInstall, "*.*")), 1u) << "step 7 only: no pruning";
    EXPECT_EQ(EntryOnPath("RemoveDirectoryA", kInstall), kNoEntry);
    // The program folder still holds the data folder, so it has to stay, although its own files
    // are gone.
    EXPECT_TRUE(sim::IsFolder(kInstall));
    EXPECT_FALSE(sim::Exists(In(kInstall, "README.TXT")));
    EXPECT_FALSE(sim::Exists(In(kInstall, "WKHOOK.DLL")));
    EXPECT_TRUE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunOnceKey, "WKCleanup"));
}

TEST_F(UninstallTest, AFileInUseIsHandedToTheRestartAndKeepsTheFolder) {
    Install(kInstall, kData);
    // A default Program has no onRun, so the "/KILL" command starts and ends but WKHOOK.DLL stays
    // in use. It replaces the scheduler that Install planted.
    sim::Program stubborn;  // a scheduler that ends without releasing the library
    sim::MakeProgram(In(kInstall, "WKSCHED.EXE"), stubborn);
    const std::string hook = In(kInstall, "WKHOOK.DLL");

    UninstallProduct();

    EXPECT_TRUE(sim::Exists(hook));
    EXPECT_EQ(sim::PendingDeletes(), std::vector<std::string>{hook});
    std::vector<std::string> moves = sim::JournalOf("MoveFileExA");
    // Exactly one move: the other files could be deleted at once and must not be handed to the
    // restart as well.
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].rfind("MoveFileExA(" + hook + ", NULL, 0x4)", 0), 0u) << moves[0];
    EXPECT_TRUE(sim::IsFolder(kInstall));  // not empty, so not pruned
    EXPECT_FALSE(sim::Exists(In(kInstall, "README.TXT")));
    // A library that stays behind does not hold up the data folder, which lies in the same program
    // folder.
    EXPECT_FALSE(sim::Exists(kData));
}

// An uninstaller kept inside the program folder is in use while it runs: it
// is handed to the restart like any other file, and its RunOnce value names it.
TEST_F(UninstallTest, AnUninstallerInsideTheProgramFolderIsHandedToTheRestart) {
    // The path is set before the run because the cleanup command is built from the running
    // program's own path.
    const std::string own = In(kInstall, "WKUNINSTALL.EXE");
    sim::SetExecutablePath(own);
    sim::MakeFile(own, "uninstaller");
    Install(kInstall, kData);

    UninstallProduct();

    EXPECT_EQ(RunOnceData(), "\"" + own + "\" /C");
    // Only the uninstaller is left over. WKHOOK.DLL is not in the list, since the scheduler of
    // this installation releases it.
    EXPECT_EQ(sim::PendingDeletes(), std::vector<std::string>{own});
    EXPECT_TRUE(sim::IsFolder(kInstall));
}

TEST_F(UninstallTest, Windows9xRemovesTheUsersOwnShortcuts) {
    // The switch is made before planting and running. Both families of shortcuts are planted all
    // the same, so the common ones can be seen to stay.
    sim::SetWindows9x(true);
    Install(kInstall, kData);

    UninstallProduct();

    EXPECT_FALSE(sim::Exists(In(kUserDesktop, "Waypoint Keeper.LNK")));
    EXPECT_FALSE(sim::Exists(In(kUserPrograms, "Waypoint Keeper")));
    EXPECT_TRUE(sim::Exists(In(kCommonDesktop, "Waypoint Keeper.LNK")));
    EXPECT_FALSE(sim::Exists(kInstall));
    EXPECT_TRUE(BystandersIntact());
}

// ---- The cleanup command -----------------------------------------------------

class CleanupCommandTest : public UninstallTest,
                           public ::testing::WithParamInterface<std::string> {};

// The command is the quoted own path and " /C". The longest row makes 1 + 259 + 4 = 264
// characters, more than MAX_PATH, so the command needs more room than the path it is built from.
TEST_P(CleanupCommandTest, TheCleanupCommandQuotesTheOwnPath) {
    const std::string& own = GetParam();
    // MAX_PATH is 260 with the terminating zero, so a path may have at most 259 characters. Longer
    // ones belong to the next test.
    ASSERT_LT(own.size(), static_cast<size_t>(MAX_PATH));
    sim::SetExecutablePath(own);
    Install(kInstall, kData);

    UninstallProduct();

    EXPECT_EQ(RunOnceData(), "\"" + own + "\" /C");
}

// "C:\" has 3 characters and "\WKUNINSTALL.EXE" 16, so 240 more make 259. The middle row has
// spaces in its path, where the quotes matter. Rows are named by length, as OwnPath26, so two
// paths of equal length would clash.
INSTANTIATE_TEST_SUITE_P(
    Cases, CleanupCommandTest,
    ::testing::Values(std::string("C:\\WINDOWS\\WKUNINSTALL.EXE"),
                      std::string("C:\\Program Files\\Kestrova\\Uninstall Tools\\WKUNINSTALL.EXE"),
                      // the longest: 259 characters
                      "C:\\" + std::string(240, 'u') + "\\WKUNINSTALL.EXE"),
    [](const ::testing::TestParamInfo<std::string>& info) {
        return "OwnPath" + std::to_string(info.param.size());
    });

TEST_F(UninstallTest, AnOwnPathThatDoesNotFitWritesNoCleanupCommandAndGoesOn) {
    // 3 + 270 + 16 makes 289 characters, well past the 259 that fit.
    sim::SetExecutablePath("C:\\" + std::string(270, 'u') + "\\WKUNINSTALL.EXE");
    Install(kInstall, kData);

    UninstallProduct();

    EXPECT_FALSE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunOnceKey, "WKCleanup"));
    // Looks for a write of any value, so a shortened command under another name would be found as
    // well.
    EXPECT_EQ(FirstEntry("RegSetValueExA"), kNoEntry) << "no cut-off path is written";
    EXPECT_EQ(sim::StartedCommandLines().size(), 2u);
    EXPECT_FALSE(sim::Exists(kInstall));
}

// ---- Folders that must never be emptied ---------------------------------------

TEST_F(UninstallTest, ADriveRootProgramFolderFormsItsPathsWithoutADoubledSeparator) {
    // With the root as program folder, the product's files lie directly in "C:\", beside files
    // such as BOOT.INI that are not the product's.
    Install("C:\\", "C:\\WKDATA");
    sim::MakeFile("C:\\BOOT.INI", "boot");
    std::vector<std::string> rootBefore;
    for (const std::string& line : sim::Tree()) {
        // Keeps the files that lie directly in the root. A folder line such as "C:\WKDATA\" has a
        // second backslash after position 3 and is left out, so the expected removal of the data
        // folder does not spoil the comparison.
        if (line.rfind("C:\\", 0) == 0 && line.find('\\', 3) == std::string::npos) {
            rootBefore.push_back(line);
        }
    }

    UninstallProduct();

    // The programs in a drive root are still run; only the emptying and pruning are held back. A
    // doubled separator would show here as "C:\\WKHOOK.DLL".
    EXPECT_EQ(sim::StartedCommandLines(),
              (std::vector<std::string>{RegistrationCommand("C:\\WKHOOK.DLL"),
                                        "\"C:\\WKSCHED.EXE\" /KILL"}));
    for (const char* file :
         {"C:\\WKHOOK.DLL", "C:\\WKSCHED.EXE", "C:\\WKUI.DLL", "C:\\README.TXT", "C:\\BOOT.INI"}) {
        EXPECT_TRUE(sim::Exists(file)) << file;
    }
    std::vector<std::string> rootAfter;
    for (const std::string& line : sim::Tree()) {
        if (line.rfind("C:\\", 0) == 0 && line.find('\\', 3) == std::string::npos) {
            rootAfter.push_back(line);
        }
    }
    EXPECT_EQ(rootAfter, rootBefore);
    // The root is not even listed, so neither the emptying nor the pruning step has looked into
    // it.
    EXPECT_EQ(FirstEntry("FindFirstFileA", "C:\\*.*"), kNoEntry);
    // The data folder is an ordinary one: it goes.
    EXPECT_FALSE(sim::Exists("C:\\WKDATA"));
    EXPECT_TRUE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunOnceKey, "WKCleanup"));
}

// A folder that must not be emptied, in the spelling the uninstall is given and in the full form
// the test needs to plant files and check them. The two differ only where the spelling is part of
// the case.
struct ProtectedCase {
    const char* name;
    const char* folder;
    const char* resolved;  // where its files lie (a relative folder's full path)
};

// Used for both the program folder and the data folder. The rows cover the protected folders
// themselves, one above them (the folder holding the profiles), a spelling with other case and a
// final separator, and paths that are not fully qualified. The relative "WK" stands for C:\WK on
// the machine that SetUp leaves.
const ProtectedCase kProtectedFolders[] = {
    {"drive root", "C:\\", "C:\\"},
    {"other drive root", "D:\\", "D:\\"},
    {"Windows folder", "C:\\WINDOWS", "C:\\WINDOWS"},
    {"system folder", "C:\\WINDOWS\\SYSTEM32", "C:\\WINDOWS\\SYSTEM32"},
    {"system folder, other case, final separator", "c:\\windows\\system32\\",
     "C:\\WINDOWS\\SYSTEM32"},
    {"Program Files", "C:\\Program Files", "C:\\Program Files"},
    {"Common Files", "C:\\Program Files\\Common Files", "C:\\Program Files\\Common Files"},
    {"the desktop", kCommonDesktop, kCommonDesktop},
    {"the Programs folder", kCommonPrograms, kCommonPrograms},
    {"the user's 9x desktop", kUserDesktop, kUserDesktop},
    {"the user's profile", "C:\\Documents and Settings\\Ann", "C:\\Documents and Settings\\Ann"},
    {"a folder holding the profiles", "C:\\Documents and Settings", "C:\\Documents and Settings"},
    {"a relative path", "WK", "C:\\WK"},
    {"a path relative to the drive", "\\WK", "C:\\WK"},
};

class AProtectedProgramFolderLosesNothingAndTheOtherStepsStillRunTest
    : public UninstallTest,
      public ::testing::WithParamInterface<ProtectedCase> {};

TEST_P(AProtectedProgramFolderLosesNothingAndTheOtherStepsStillRunTest,
       AProtectedProgramFolderLosesNothingAndTheOtherStepsStillRun) {
    const ProtectedCase& c = GetParam();
    // The files go to the resolved folder, while Choose hands over the row's own spelling, so the
    // protection has to recognise the folder from that spelling.
    PlantInstalledProduct(c.resolved, "C:\\WKDATA");
    Choose(c.folder, "C:\\WKDATA", TRUE);
    sim::MakeFile(In(c.resolved, "VICTIM.TXT"), "precious");
    // The second file lies one folder down, to catch a removal that spares the top level but still
    // goes into subfolders.
    sim::MakeFile(In(c.resolved, "Sub\\VICTIM2.TXT"), "precious");
    sim::ClearJournal();

    UninstallProduct();

    EXPECT_EQ(sim::Content(In(c.resolved, "VICTIM.TXT")), "precious");
    EXPECT_EQ(sim::Content(In(c.resolved, "Sub\\VICTIM2.TXT")), "precious");
    for (const char* file : {"README.TXT", "WKUI.DLL", "WKSCHED.EXE"}) {
        EXPECT_TRUE(sim::Exists(In(c.resolved, file))) << file;
    }
    // Looks at the attempts and not only at the result, so a deletion that was tried and failed is
    // also reported.
    for (const std::string& entry : RemovalsWithin(c.resolved)) {
        // Step 2 may take the product's own shortcut from a shell folder,
        // and step 6 the data folder, which lies in the drive root.
        bool allowed = entry.find("Waypoint Keeper") != std::string::npos ||
                       IsWithin(FirstArgument(entry), "C:\\WKDATA");
        EXPECT_TRUE(allowed) << entry;
    }
    EXPECT_TRUE(sim::IsFolder(c.resolved));
    EXPECT_TRUE(BystandersIntact());
    // The other steps: registry records, cleanup command, data folder.
    EXPECT_FALSE(sim::RegHasKey(HKEY_LOCAL_MACHINE, kEntryKey));
    EXPECT_FALSE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunKey, "WaypointKeeper"));
    EXPECT_TRUE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunOnceKey, "WKCleanup"));
    // The data folder is an ordinary one and goes, although the program folder beside or above it
    // is protected.
    EXPECT_FALSE(sim::Exists("C:\\WKDATA"));
    EXPECT_EQ(sim::OpenHandleCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, AProtectedProgramFolderLosesNothingAndTheOtherStepsStillRunTest,
                         ::testing::ValuesIn(kProtectedFolders),
                         [](const ::testing::TestParamInfo<ProtectedCase>& info) {
                             return CaseName(info.param.name);
                         });

// A relative program folder would name files in whatever the current folder
// is: nothing in it is started either.
class RelativeProgramFolderTest : public UninstallTest,
                                  public ::testing::WithParamInterface<const char*> {};

TEST_P(RelativeProgramFolderTest, ARelativeProgramFolderStartsNoProgram) {
    const char* folder = GetParam();
    sim::SetCurrentFolder("C:\\Temp");
    // The product is planted in both places the paths could lead to. From C:\Temp, "WK" means
    // C:\Temp\WK, while "\WK" and "..\WK" mean C:\WK, so a program started by mistake would be
    // found and recorded.
    PlantInstalledProduct("C:\\Temp\\WK", "C:\\WKDATA");
    PlantInstalledProduct("C:\\WK", "C:\\WKDATA");
    Choose(folder, "C:\\WKDATA", TRUE);
    sim::ClearJournal();

    UninstallProduct();

    EXPECT_TRUE(sim::StartedCommandLines().empty());
    // Not even an attempt is allowed, and no warning is shown for the registration tool, unlike
    // the case where it is missing.
    EXPECT_TRUE(sim::JournalOf("CreateProcessA").empty());
    EXPECT_TRUE(sim::MessageBoxes().empty());
    EXPECT_TRUE(sim::Exists("C:\\Temp\\WK\\README.TXT"));
    EXPECT_TRUE(sim::Exists("C:\\WK\\README.TXT"));
    EXPECT_TRUE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunOnceKey, "WKCleanup"));
}

INSTANTIATE_TEST_SUITE_P(Cases, RelativeProgramFolderTest,
                         ::testing::Values("WK", "\\WK", "..\\WK"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Named by index, because the backslashes and dots of the folders are
                             // not allowed in a test name.
                             return "Folder" + std::to_string(info.index);
                         });

// The tree below `folder`, leaving out the product's own shortcuts (step 2
// may take them from a shell folder) and the program folder `program`.
std::vector<std::string> TreeWithinExcept(const std::string& folder, const std::string& program) {
    std::vector<std::string> lines;
    for (const std::string& line : TreeWithin(folder)) {
        std::string path = line.substr(0, line.find(" 0x"));
        // C:\Apps is left out as well as the program folder, since it is the parent that pruning
        // removes once it is empty. This matters when `folder` is "C:\", which contains both.
        if (line.find("Waypoint Keeper") == std::string::npos && !IsWithin(path, program) &&
            !IsWithin(path, "C:\\Apps")) {
            lines.push_back(line);
        }
    }
    return lines;
}

class AProtectedDataFolderLosesNothingTest : public UninstallTest,
                                             public ::testing::WithParamInterface<ProtectedCase> {};

TEST_P(AProtectedDataFolderLosesNothingTest, AProtectedDataFolderLosesNothing) {
    const ProtectedCase& c = GetParam();
    // An ordinary folder with a parent of its own, so that the full removal and pruning of the
    // program can be checked beside a data folder that stays.
    const std::string program = "C:\\Apps\\WKPROG";
    PlantInstalledProduct(program, c.resolved);
    Choose(program, c.folder, TRUE);
    sim::MakeFile(In(c.resolved, "VICTIM.TXT"), "precious");
    // Taken after the victim file is planted and before the run, so the comparison covers the
    // product's data, the victim file and the folder's other content.
    std::vector<std::string> before = TreeWithinExcept(c.resolved, program);
    sim::ClearJournal();

    UninstallProduct();

    EXPECT_EQ(TreeWithinExcept(c.resolved, program), before);
    // The user asked for the data to be removed, yet the protection of the folder outweighs that
    // choice, even for the product's own files.
    EXPECT_EQ(sim::Content(In(c.resolved, "WKLOG.TXT")), "log");
    EXPECT_EQ(sim::Content(In(c.resolved, "First\\Day1\\CP1.DAT")), "checkpoint 1");
    // EntryOnPath compares the text as written, so the folder is looked up in the spelling given
    // to Choose.
    EXPECT_EQ(EntryOnPath("RemoveDirectoryA", c.folder), kNoEntry);
    // The program folder is an ordinary one: emptied and pruned.
    EXPECT_FALSE(sim::Exists("C:\\Apps"));
    EXPECT_TRUE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunOnceKey, "WKCleanup"));
}

INSTANTIATE_TEST_SUITE_P(Cases, AProtectedDataFolderLosesNothingTest,
                         ::testing::ValuesIn(kProtectedFolders),
                         [](const ::testing::TestParamInfo<ProtectedCase>& info) {
                             return CaseName(info.param.name);
                         });

// ---- Long program folders ------------------------------------------------------

struct LongFolderCase {
    size_t length;      // of the program folder
    bool registration;  // the registration tool is started
    bool warning;       // the warning is shown instead
    bool scheduler;     // the scheduler is started
};

// "-u -s " and the quoted library path must fit 260 characters with the zero,
// and the scheduler's path 260: what would not fit is not started, and the
// registration tool's is warned about as a tool that cannot be started.
const LongFolderCase kProgramsWhosePathsWouldNotFitAreNotStartedCases[] = {
    {240, true, false, true},  // "-u -s " + quoted 251-character path: 259
    {241, false, true, true},
    {247, false, true, true},  // scheduler path 259
    {248, false, true, false},
};

class ProgramsWhosePathsWouldNotFitAreNotStartedTest
    : public UninstallTest,
      public ::testing::WithParamInterface<LongFolderCase> {};

TEST_P(ProgramsWhosePathsWouldNotFitAreNotStartedTest, ProgramsWhosePathsWouldNotFitAreNotStarted) {
    const LongFolderCase& c = GetParam();
    // "C:\" takes 3 characters, so the name gets c.length - 3 and the folder has exactly the row's
    // length, with no final separator.
    std::string folder = "C:\\" + std::string(c.length - 3, 'p');
    PlantInstalledProduct(folder, "C:\\WKDATA");
    Choose(folder, "C:\\WKDATA", TRUE);
    sim::ClearJournal();

    UninstallProduct();

    bool registration = false;
    bool scheduler = false;
    for (const std::string& line : sim::StartedCommandLines()) {
        registration = registration || line.find("REGSVR32.EXE") != std::string::npos;
        scheduler = scheduler || line.find("WKSCHED.EXE\" /KILL") != std::string::npos;
        // A program that was started must have been given the whole folder, so a path cut to fit
        // is caught even when the number of starts is right.
        EXPECT_NE(line.find(folder), std::string::npos) << line;
    }
    EXPECT_EQ(registration, c.registration);
    EXPECT_EQ(scheduler, c.scheduler);
    // The warning stands for the registration tool alone. In the row of 248 the scheduler is not
    // started either, yet there is still one box.
    EXPECT_EQ(sim::MessageBoxes().size(), c.warning ? 1u : 0u);
    // The cleanup command holds the uninstaller's own path and not the program folder, so the
    // folder's length does not affect it.
    EXPECT_TRUE(sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunOnceKey, "WKCleanup"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramsWhosePathsWouldNotFitAreNotStartedTest,
                         ::testing::ValuesIn(kProgramsWhosePathsWouldNotFitAreNotStartedCases),
                         [](const ::testing::TestParamInfo<LongFolderCase>& info) {
                             return "Row" + std::to_string(info.index);
                         });

}  // namespace
