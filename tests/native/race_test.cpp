// Another program racing the removal: at every moment of the work (after each
// Win32 call in turn) it renames one of the product's folders away and puts a
// link to a bystander folder in its place. Each folder is held open while the
// uninstaller works inside it, so the swap either fails or is seen, and no
// file outside the product's folders is ever deleted.
//
// The same racer against the whole uninstall (PathRaceTest): after the
// program folder and the data folder are read, it renames every folder of
// their paths in turn, at every call, and puts a link of another user to a
// bystander folder in its place. Both paths are held from the moment they
// are judged until the run ends (each folder's own hold until right before
// it is removed), so nothing of the bystander is lost, and no hold is left
// open on any way out.
//
// Built a second time with WK_WITHOUT_FOLDER_HOLD (the test binary
// native_race_unheld), the same race must cost bystander files: that shows
// the race is real and that holding the folders is what closes it.
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/winmain.h"
#include "base/app_state.h"
#include "files/folders.h"
#include "files/shortcuts.h"
#include "tests/native/test_support.h"

namespace {

const char kBystander[] = "C:\\Bystander";

// Files of other programs, by path, with their contents.
std::map<std::string, std::string> BystanderFiles() {
    return {{"C:\\Bystander\\KEEP1.TXT", "one"},
            {"C:\\Bystander\\KEEP2.TXT", "two"},
            {"C:\\Bystander\\Sub\\KEEP3.TXT", "three"},
            {"C:\\WK\\DATA\\Notes.txt", "mine"}};
}

struct RaceCase {
    const char* name;
    void (*run)();
    std::vector<const char*> product;  // files that may go
    std::vector<const char*> targets;  // folders the racer swaps
};

void PrintTo(const RaceCase& race, std::ostream* out) {
    *out << race.name;
}

void RunEmptyFolder() {
    EmptyFolder("C:\\WK\\DATA\\First", TRUE);
}

void RunRemoveDataFolders() {
    RemoveDataFolders("C:\\WK\\DATA");
}

void RunRemoveShortcuts() {
    RemoveShortcuts();
}

const char kGroup[] =
    "C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Waypoint Keeper";

const RaceCase kRaces[] = {
    {"EmptyFolder",
     RunEmptyFolder,
     {"C:\\WK\\DATA\\First\\A\\CP1.DAT", "C:\\WK\\DATA\\First\\A\\B\\CP2.DAT",
      "C:\\WK\\DATA\\First\\C\\CP3.DAT", "C:\\WK\\DATA\\First\\INDEX.DAT"},
     {"C:\\WK\\DATA\\First\\A", "C:\\WK\\DATA\\First\\A\\B", "C:\\WK\\DATA\\First\\C"}},
    {"RemoveDataFolders",
     RunRemoveDataFolders,
     {"C:\\WK\\DATA\\First\\A\\CP1.DAT", "C:\\WK\\DATA\\First\\A\\B\\CP2.DAT",
      "C:\\WK\\DATA\\First\\C\\CP3.DAT", "C:\\WK\\DATA\\First\\INDEX.DAT",
      "C:\\WK\\DATA\\Latest\\D\\CP4.DAT", "C:\\WK\\DATA\\WK\\STATE.DAT", "C:\\WK\\DATA\\WKLOG.TXT"},
     {"C:\\WK\\DATA\\First", "C:\\WK\\DATA\\First\\A", "C:\\WK\\DATA\\First\\A\\B",
      "C:\\WK\\DATA\\First\\C", "C:\\WK\\DATA\\Latest", "C:\\WK\\DATA\\Latest\\D",
      "C:\\WK\\DATA\\WK"}},
    {"RemoveShortcuts",
     RunRemoveShortcuts,
     {"C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Waypoint Keeper\\"
      "Waypoint Keeper.lnk",
      "C:\\Documents and Settings\\All Users\\Start Menu\\Programs\\Waypoint Keeper\\"
      "Uninstall.lnk",
      "C:\\Documents and Settings\\All Users\\Desktop\\Waypoint Keeper.LNK"},
     {kGroup}},
};

void PlantMachine(const RaceCase& race) {
    RecordShellFolders();
    for (const char* path : race.product) {
        sim::MakeFile(path, "product");
    }
    for (const auto& file : BystanderFiles()) {
        sim::MakeFile(file.first, file.second);
    }
}

// The bystander files that are gone or changed.
std::vector<std::string> LostBystanders() {
    std::vector<std::string> lost;
    for (const auto& file : BystanderFiles()) {
        if (!sim::Exists(file.first) || sim::Content(file.first) != file.second) {
            lost.push_back(file.first);
        }
    }
    return lost;
}

// What one race did: whether the racer's swap went through, and which
// bystander files were lost.
struct Outcome {
    bool swapped = false;
    std::vector<std::string> lost;
    int openHandles = 0;
};

Outcome Race(const RaceCase& race, const std::string& target, size_t afterEntry) {
    sim::Reset();
    PlantMachine(race);
    sim::ClearJournal();
    Outcome outcome;
    sim::RunAfterJournalEntry(afterEntry, [&outcome, &target] {
        outcome.swapped = sim::SwapFolderForLink(target, "C:\\Away", kBystander) == 0;
    });
    race.run();
    outcome.lost = LostBystanders();
    outcome.openHandles = sim::OpenHandleCount();
    return outcome;
}

// How many calls the operation makes when nobody races it.
size_t CallsWithoutRacer(const RaceCase& race) {
    sim::Reset();
    PlantMachine(race);
    sim::ClearJournal();
    race.run();
    EXPECT_TRUE(LostBystanders().empty());
    return sim::Journal().size();
}

class RaceTest : public MachineTest, public ::testing::WithParamInterface<RaceCase> {};

INSTANTIATE_TEST_SUITE_P(Operations, RaceTest, ::testing::ValuesIn(kRaces),
                         [](const ::testing::TestParamInfo<RaceCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_P(RaceTest, ASwapAtAnyMomentCostsNoBystanderFile) {
    const RaceCase& race = GetParam();
    const size_t calls = CallsWithoutRacer(race);
    ASSERT_GT(calls, 0u);
    int swaps = 0;
    int races = 0;
    int losing = 0;
    std::string firstLoss;
    for (const char* target : race.targets) {
        for (size_t entry = 0; entry < calls; ++entry) {
            Outcome outcome = Race(race, target, entry);
            ++races;
            swaps += outcome.swapped;
            EXPECT_EQ(0, outcome.openHandles) << target << " after entry " << entry;
            if (!outcome.lost.empty()) {
                ++losing;
                if (firstLoss.empty()) {
                    firstLoss = std::string(target) + " swapped after entry " +
                                std::to_string(entry) + ": lost " + outcome.lost[0];
                }
            }
        }
    }
    // The racer must have got through at some moments (before a folder is
    // held, or once it is released), or this test could not fail.
    EXPECT_GT(swaps, 0);
#ifdef WK_WITHOUT_FOLDER_HOLD
    EXPECT_GT(losing, 0) << "without the holds the race was expected to cost bystander files";
    std::printf("[ race     ] %s: %d of %d races lost bystander files (%d swaps went through)\n",
                race.name, losing, races, swaps);
#else
    EXPECT_EQ(0, losing) << losing << " of " << races << " races lost files; first: " << firstLoss;
#endif
}

struct FolderHold {
    const char* how;
    DWORD share;  // of CreateFileA; 0xFFFFFFFF: a FindFirstFileA listing instead
    DWORD swapError;
};

const FolderHold kFolderHolds[] = {
    {"open without delete sharing", FILE_SHARE_READ | FILE_SHARE_WRITE, ERROR_SHARING_VIOLATION},
    {"listed", 0xFFFFFFFF, ERROR_SHARING_VIOLATION},
    {"open with delete sharing", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0},
};

class FolderHoldTest : public MachineTest, public ::testing::WithParamInterface<FolderHold> {};

// The swap itself is refused while a handle without FILE_SHARE_DELETE or an
// open listing holds the folder: the racer meets ERROR_SHARING_VIOLATION, as
// another process does under Wine, and so does the holder's own removal.
TEST_P(FolderHoldTest, AFolderHeldOpenCannotBeSwappedNorRemoved) {
    const FolderHold& c = GetParam();
    sim::MakeFile("C:\\WK\\DATA\\First\\CP1.DAT");
    sim::MakeFolder(kBystander);
    WIN32_FIND_DATAA entry;
    HANDLE hold =
        c.share == 0xFFFFFFFF
            ? FindFirstFileA("C:\\WK\\DATA\\First\\*.*", &entry)
            : CreateFileA("C:\\WK\\DATA\\First", FILE_LIST_DIRECTORY | SYNCHRONIZE, c.share, NULL,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                          NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, hold);
    if (c.swapError != 0) {
        EXPECT_TRUE(DeleteFileA("C:\\WK\\DATA\\First\\CP1.DAT"));  // what it holds may go
        EXPECT_FALSE(RemoveDirectoryA("C:\\WK\\DATA\\First"));     // itself not, by anyone
        EXPECT_EQ(c.swapError, GetLastError());
    }
    EXPECT_EQ(c.swapError, sim::SwapFolderForLink("C:\\WK\\DATA\\First", "C:\\Away", kBystander));
    EXPECT_EQ(c.swapError == 0, sim::IsFolder("C:\\Away"));
    EXPECT_TRUE(c.share == 0xFFFFFFFF ? FindClose(hold) : CloseHandle(hold));
    if (c.swapError != 0) {
        EXPECT_TRUE(RemoveDirectoryA("C:\\WK\\DATA\\First"));
    }
}

INSTANTIATE_TEST_SUITE_P(Holds, FolderHoldTest, ::testing::ValuesIn(kFolderHolds),
                         [](const ::testing::TestParamInfo<FolderHold>& info) {
                             return CaseName(info.param.how);
                         });

// Each folder is held with list access and without delete sharing, opened as
// itself even when it is a link, before it is listed; the hold is released
// before the folder is removed.
TEST_F(MachineTest, EachFolderIsHeldFromBeforeItsListingUntilBeforeItsRemoval) {
    sim::MakeFile("C:\\WK\\DATA\\First\\A\\CP1.DAT");
    sim::ClearJournal();
    RemoveDataFolders("C:\\WK\\DATA");
    for (const char* folder : {"C:\\WK\\DATA\\First", "C:\\WK\\DATA\\First\\A"}) {
        SCOPED_TRACE(folder);
        const std::string open =
            std::string("CreateFileA(") + folder + ", 0x100001, 0x3, NULL, 3, 0x2200000, NULL) = ";
        size_t opened = FirstEntry("CreateFileA", std::string(folder) + ",");
        ASSERT_NE(kNoEntry, opened);
        const std::string& entry = sim::Journal()[opened];
        ASSERT_EQ(open, entry.substr(0, open.size()));
        const std::string handle = entry.substr(open.size());
        size_t listed = FirstEntry("FindFirstFileA", std::string(folder) + "\\*.*");
        size_t closed = FirstEntry("CloseHandle", "(" + handle + ")");
        size_t removed = FirstEntry("RemoveDirectoryA", std::string(folder) + ")");
        EXPECT_LT(opened, listed);
        EXPECT_LT(listed, closed);
        EXPECT_LT(closed, removed);
        EXPECT_EQ("RemoveDirectoryA(" + std::string(folder) + ") = 1", sim::Journal()[removed]);
    }
    EXPECT_FALSE(sim::Exists("C:\\WK\\DATA\\First"));
    EXPECT_EQ(0, sim::OpenHandleCount());
}

// Windows 95, 98 and Me cannot open a folder, and have no links: nothing is
// held there and the folders go as before.
TEST_F(MachineTest, OnWindows9xNoFolderIsHeldAndTheFoldersStillGo) {
    sim::SetWindows9x(true);
    sim::MakeFile("C:\\WK\\DATA\\First\\A\\CP1.DAT");
    sim::MakeFile("C:\\WK\\DATA\\Latest\\CP2.DAT");
    sim::ClearJournal();
    RemoveDataFolders("C:\\WK\\DATA");
    EXPECT_TRUE(sim::JournalOf("CreateFileA").empty());
    EXPECT_FALSE(sim::Exists("C:\\WK\\DATA\\First"));
    EXPECT_FALSE(sim::Exists("C:\\WK\\DATA\\Latest"));
    EXPECT_TRUE(sim::IsFolder("C:\\WK\\DATA"));
}

// ---- The program folder and the data folder themselves ---------------------------

const char kProgram[] = "C:\\Program Files\\Kestrova\\Waypoint Keeper";
const char kDataFolder[] = "C:\\WK\\Data";

// What would go if the uninstall went through a swapped folder: the
// bystander holds what the product's folders hold, under the same names.
std::map<std::string, std::string> PathBystanders() {
    return {{"C:\\Bystander\\README.TXT", "b1"},
            {"C:\\Bystander\\WKUI.DLL", "b2"},
            {"C:\\Bystander\\First\\KEEP.DAT", "b3"},
            {"C:\\Bystander\\Latest\\KEEP.DAT", "b4"},
            {"C:\\Bystander\\Data\\First\\KEEP.DAT", "b5"},
            {"C:\\Bystander\\Kestrova\\Waypoint Keeper\\README.TXT", "b6"},
            {"C:\\Bystander\\Waypoint Keeper\\README.TXT", "b7"}};
}

void PlantPathRace() {
    sim::SetWindowsVistaOrLater(true);
    sim::SetExecutableStrings(ExecutableStringTable());
    sim::MakeFile("C:\\WINDOWS\\WKUNINSTALL.EXE", "uninstaller");
    PlantInstalledProduct(kProgram, kDataFolder);
    for (const auto& file : PathBystanders()) {
        sim::MakeFile(file.first, file.second);
    }
    ResetAppState();
}

struct PathOutcome {
    bool swapped = false;
    int lost = 0;
    int openHandles = 0;
};

PathOutcome RaceUninstall(const std::string& target, size_t afterEntry) {
    sim::Reset();
    PlantPathRace();
    sim::ClearJournal();
    PathOutcome outcome;
    sim::RunAfterJournalEntry(afterEntry, [&outcome, &target] {
        outcome.swapped = sim::SwapFolderForLink(target, "C:\\Away", "C:\\Bystander") == 0;
        if (outcome.swapped) {
            sim::SetOwner(target, "S-1-5-21-0-0-0-1001");  // another user's link
        }
    });
    char arguments[] = "/Q";
    WinMain(sim::ExecutableModule(), NULL, arguments, SW_SHOW);
    for (const auto& file : PathBystanders()) {
        outcome.lost += sim::Content(file.first) != file.second;
    }
    outcome.openHandles = sim::OpenHandleCount();
    return outcome;
}

class PathRaceTest : public MachineTest {};

TEST_F(PathRaceTest, RenamingAnyFolderOfEitherPathAtAnyMomentCostsNoBystanderFile) {
    PlantPathRace();
    sim::ClearJournal();
    char arguments[] = "/Q";
    WinMain(sim::ExecutableModule(), NULL, arguments, SW_SHOW);
    ASSERT_FALSE(sim::Exists(kProgram));  // without a racer the product goes
    // The race starts once the folders are read.
    size_t read = FirstEntry("RegQueryValueExA", "DataFolder");
    ASSERT_NE(kNoEntry, read);
    const size_t calls = sim::Journal().size();
    int swaps = 0;
    int losing = 0;
    std::string firstLoss;
    for (const char* target :
         {"C:\\Program Files", "C:\\Program Files\\Kestrova", kProgram, "C:\\WK", kDataFolder}) {
        for (size_t entry = read; entry < calls; ++entry) {
            PathOutcome outcome = RaceUninstall(target, entry);
            swaps += outcome.swapped;
            EXPECT_EQ(0, outcome.openHandles) << target << " after entry " << entry;
            if (outcome.lost > 0 && ++losing == 1) {
                firstLoss = std::string(target) + " swapped after entry " + std::to_string(entry);
            }
        }
    }
    EXPECT_GT(swaps, 0);  // the racer got through once a folder was released
#ifdef WK_WITHOUT_FOLDER_HOLD
    EXPECT_GT(losing, 0) << "without the holds the race was expected to cost bystander files";
    std::printf("[ race     ] uninstall: %d races lost bystander files (%d swaps went through)\n",
                losing, swaps);
#else
    EXPECT_EQ(0, losing) << "first: " << firstLoss;
#endif
}

}  // namespace
