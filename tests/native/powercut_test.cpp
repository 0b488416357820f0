// A power cut at every moment of a whole uninstall, interactive and quiet:
// the run is cut after each of its calls in turn (the racer throws, and the
// process ends with all it held), the machine restarts (the deletions at
// start-up, the scheduler started again by the Run value while it is there,
// then the RunOnce value's cleanup run). After that, either nothing of the
// product is left, or it is still listed in Add/Remove Programs and still
// installed: its settings name its folders, and the cleanup took none of the
// files that the cut left, the hook library included. Then one more run of
// the uninstall, as the entry starts it, and a restart leave the machine
// exactly as an uncut uninstall does, bystanders included.
#include <cstdio>
#include <string>
#include <vector>

#include "app/winmain.h"
#include "base/events.h"
#include "files/protected.h"
#include "tests/native/test_support.h"

namespace {

const std::string kVendorFolder = "C:\\Program Files\\Kestrova";
const std::string kInstall = kVendorFolder + "\\Waypoint Keeper";
const std::string kData = kInstall + "\\Data";
const std::string kHook = kInstall + "\\WKHOOK.DLL";
const std::string kScheduler = kInstall + "\\WKSCHED.EXE";
const char kUninstaller[] = "C:\\WINDOWS\\WKUNINSTALL.EXE";

struct Cut {};  // thrown by the racer: the power goes

struct CutMode {
    const char* name;
    bool quiet;
};

class PowerCutTest : public MachineTest, public ::testing::WithParamInterface<CutMode> {
   protected:
    // The installed product, as every cut finds it.
    static void Plant() {
        sim::Reset();
        UseExecutableResources();
        sim::SetExecutableStrings(ExecutableStringTable());
        sim::MakeFile(kUninstaller, "uninstaller");
        sim::MakeFile("C:\\WKINFO.TXT", "information");
        RecordSystemFolders();
        PlantInstalledProduct(kInstall, kData);
        sim::ClearJournal();
    }

    // One run as Add/Remove Programs starts it: interactive (OK with the box
    // ticked, Cancel at the restart question) or quiet.
    static void RunUninstall(bool quiet) {
        ResetAppState();
        ForgetProtectedFolders();  // a new process gathers them anew
        RemoveRunListeners();
        std::string arguments = quiet ? "/Q" : "";
        if (!quiet) {
            sim::ScriptDialog(sim::DialogScript());
            sim::ScriptMessageBoxAnswers({IDCANCEL});
        }
        arguments.push_back('\0');
        WinMain(sim::ExecutableModule(), NULL, &arguments[0], SW_SHOW);
    }

    // The process has ended; the machine starts again. The scheduler runs
    // at logon while its Run value and files are there, and holds the hook
    // library; the RunOnce value is taken out and its command run.
    static void Restart() {
        sim::EndProcess();
        sim::RestartMachine();
        if (sim::Exists(kHook)) {
            sim::SetInUse(kHook, sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunKey, "WaypointKeeper") &&
                                     sim::Exists(kScheduler));
        }
        if (sim::RegHasValue(HKEY_LOCAL_MACHINE, kRunOnceKey, "WKCleanup")) {
            EXPECT_EQ(sim::RegGetBytes(HKEY_LOCAL_MACHINE, kRunOnceKey, "WKCleanup"),
                      std::string("\"") + kUninstaller + "\" /C" + '\0');
            sim::RegRemoveKey(HKEY_LOCAL_MACHINE, kRunOnceKey);
            sim::RegSetText(HKEY_LOCAL_MACHINE, kRunOnceKey, "OtherSetup", "C:\\SETUP.EXE /finish");
            ResetAppState();
            ForgetProtectedFolders();
            std::string arguments = "/C";
            EXPECT_EQ(0, WinMain(sim::ExecutableModule(), NULL, &arguments[0], SW_SHOW));
        }
        sim::EndProcess();
        sim::ClearJournal();
    }

    // The machine as a snapshot: the registry and the files.
    static std::string State() {
        return sim::RegDump() + sim::TreeDump();
    }

    // The lines of `now` that `before` lacks (+) and those it lost (-).
    static std::string Difference(const std::string& before, const std::string& now) {
        std::string out;
        for (int pass = 0; pass < 2; ++pass) {
            const std::string& from = pass == 0 ? now : before;
            const std::string& in = pass == 0 ? before : now;
            size_t start = 0;
            while (start < from.size()) {
                size_t end = from.find('\n', start);
                end = end == std::string::npos ? from.size() : end;
                std::string line = from.substr(start, end - start);
                if (in.find(line) == std::string::npos) {
                    out += (pass == 0 ? "+ " : "- ") + line + "\n";
                }
                start = end + 1;
            }
        }
        return out;
    }

    // The program folder gone, and its parent still there without anything
    // in it.
    static bool IsEmptyVendorFolderLeft() {
        if (sim::Exists(kInstall) || !sim::IsFolder(kVendorFolder)) {
            return false;
        }
        for (const std::string& line : sim::Tree()) {
            if (line.compare(0, kVendorFolder.size() + 1, kVendorFolder + "\\") == 0 &&
                line.compare(0, kVendorFolder.size() + 2, kVendorFolder + "\\ ") != 0) {
                return false;
            }
        }
        return true;
    }

    // The files of the product's two folders, one tree line each.
    static std::vector<std::string> ProductFiles() {
        std::vector<std::string> files;
        for (const std::string& line : sim::Tree()) {
            if (line.compare(0, kInstall.size() + 1, kInstall + "\\") == 0) {
                files.push_back(line);
            }
        }
        return files;
    }
};

TEST_P(PowerCutTest, AfterACutAtAnyMomentTheProductIsGoneOrListedAndOneMoreRunFinishesIt) {
    const bool quiet = GetParam().quiet;

    // The uncut uninstall: how many calls it makes, and what it leaves.
    Plant();
    RunUninstall(quiet);
    const size_t calls = sim::Journal().size();
    const size_t programFolderGoes = FirstEntry("RemoveDirectoryA", kInstall + ")");
    const size_t vendorFolderGoes = FirstEntry("RemoveDirectoryA", kVendorFolder + ")");
    ASSERT_NE(vendorFolderGoes, kNoEntry);
    ASSERT_LT(programFolderGoes, vendorFolderGoes);
    Restart();
    const std::string gone = State();
    ASSERT_FALSE(sim::RegHasKey(HKEY_LOCAL_MACHINE, kEntryKey));
    ASSERT_FALSE(sim::Exists(kInstall));
    ASSERT_TRUE(BystandersIntact());
    ASSERT_GT(calls, 50u);

    int listed = 0;
    int emptyParents = 0;
    for (size_t cut = 0; cut < calls; ++cut) {
        SCOPED_TRACE("cut after call " + std::to_string(cut));
        Plant();
        sim::RunAfterJournalEntry(cut, [] { throw Cut(); });
        bool wasCut = false;
        try {
            RunUninstall(quiet);
        } catch (const Cut&) {
            wasCut = true;
        }
        ASSERT_TRUE(wasCut);
        const std::string atTheCut = sim::Journal()[cut];
        sim::EndProcess();
        const std::vector<std::string> filesAtTheCut = ProductFiles();
        const std::vector<std::string> pending = sim::PendingDeletes();
        Restart();
        EXPECT_TRUE(BystandersIntact()) << atTheCut;
        if (IsEmptyVendorFolderLeft() && cut >= programFolderGoes && cut < vendorFolderGoes) {
            // A cut between the prune's removal of the program folder and
            // that of its emptied parent leaves the parent, empty: a prune
            // stops at once at a folder that no longer exists, so no later
            // run takes it. The one known residue; the rest must be gone.
            ++emptyParents;
            sim::RemovePath(kVendorFolder);
        }
        if (State() == gone) {
            continue;  // nothing of the product is left
        }
        ++listed;
        // Not gone: still listed, and still installed as the cut left it.
        ASSERT_TRUE(sim::RegHasKey(HKEY_LOCAL_MACHINE, kEntryKey))
            << "neither gone nor listed after: " << atTheCut << "\n"
            << Difference(gone, State());
        EXPECT_EQ(sim::RegGetBytes(HKEY_LOCAL_MACHINE, kEntryKey, "UninstallString"),
                  std::string("\"") + kUninstaller + "\"" + '\0');
        EXPECT_EQ(sim::RegGetBytes(HKEY_LOCAL_MACHINE, kSettingsKey, "InstallFolder"),
                  kInstall + '\0');
        EXPECT_EQ(sim::RegGetBytes(HKEY_LOCAL_MACHINE, kSettingsKey, "DataFolder"), kData + '\0');
        EXPECT_TRUE(sim::Exists("C:\\WKINFO.TXT")) << atTheCut;
        if (pending.empty()) {
            EXPECT_EQ(ProductFiles(), filesAtTheCut)
                << "the cleanup took files after: " << atTheCut;
        }

        // The entry's uninstall, once more, and a restart finish it.
        RunUninstall(quiet);
        Restart();
        EXPECT_EQ(State(), gone) << "a second run left something after: " << atTheCut;
    }
    // Some cuts must have left the product listed, or this test shows nothing.
    EXPECT_GT(listed, 0);
    std::printf("[ cuts     ] %s: %zu cuts, %d left the product listed, %d an empty parent\n",
                GetParam().name, calls, listed, emptyParents);
}

INSTANTIATE_TEST_SUITE_P(Modes, PowerCutTest,
                         ::testing::Values(CutMode{"Interactive", false}, CutMode{"Quiet", true}),
                         [](const ::testing::TestParamInfo<CutMode>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
