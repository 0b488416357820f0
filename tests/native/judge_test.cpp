// The program folder and the data folder judged by where their links lead:
// a link on the path (the folder itself or one above it), to a protected
// folder or to a plain one, made by this user, by an administrator or by
// another user, on a system with GetFinalPathNameByHandleA (Vista-like) and
// without (XP-like), in interactive, quiet and cleanup mode. For each: what
// is deleted, what is started, what is pruned, and that no hold stays open.
#include <ostream>
#include <string>
#include <vector>

#include "app/winmain.h"
#include "base/app_state.h"
#include "base/events.h"
#include "files/hold.h"
#include "files/judge.h"
#include "tests/native/test_support.h"

namespace {

const char kRecordedProgram[] = "C:\\Program Files\\Kestrova\\Waypoint Keeper";
const char kRecordedData[] = "C:\\WK\\Data";
const char kThisUser[] = "S-1-5-21-0-0-0-1000";  // the simulated token's user
const char kAdministrators[] = "S-1-5-32-544";
const char kOtherUser[] = "S-1-5-21-0-0-0-1001";

enum class Mode { Interactive, Quiet, Cleanup };
enum class System { XpLike, VistaLike };

// Where a link lies and where it leads; `recorded` is the folder as the
// registry names it, `resolved` where its files really lie.
struct Layout {
    const char* name;
    bool program;  // the program folder (else the data folder)
    const char* recorded;
    const char* link;
    const char* target;
    const char* resolved;
    bool protectedTarget;
};

const Layout kLayouts[] = {
    {"ProgramFolderIsLinkToPlainFolder", true, kRecordedProgram, kRecordedProgram,
     "C:\\Moved\\Waypoint Keeper", "C:\\Moved\\Waypoint Keeper", false},
    {"ProgramFolderIsLinkToWindowsFolder", true, kRecordedProgram, kRecordedProgram, "C:\\WINDOWS",
     "C:\\WINDOWS", true},
    {"ProgramFolderBelowLinkToPlainFolder", true, kRecordedProgram, "C:\\Program Files\\Kestrova",
     "C:\\Moved", "C:\\Moved\\Waypoint Keeper", false},
    {"ProgramFolderBelowLinkToWindowsFolder", true, "C:\\Program Files\\Kestrova\\SYSTEM32",
     "C:\\Program Files\\Kestrova", "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM32", true},
    {"DataFolderIsLinkToPlainFolder", false, kRecordedData, kRecordedData, "C:\\Moved\\Data",
     "C:\\Moved\\Data", false},
    {"DataFolderIsLinkToSharedDesktop", false, kRecordedData, kRecordedData, kCommonDesktop,
     kCommonDesktop, true},
    {"DataFolderBelowLinkToPlainFolder", false, kRecordedData, "C:\\WK", "C:\\Moved",
     "C:\\Moved\\Data", false},
    {"DataFolderBelowLinkToAllUsersProfile", false, "C:\\WK\\Desktop", "C:\\WK",
     "C:\\Documents and Settings\\All Users", kCommonDesktop, true},
};

struct Owner {
    const char* name;
    const char* sid;
    bool trusted;
};

const Owner kOwners[] = {
    {"ThisUser", kThisUser, true},
    {"Administrators", kAdministrators, true},
    {"OtherUser", kOtherUser, false},
};

struct JudgeCase {
    Layout layout;
    Owner owner;
    System system;
    Mode mode;
};

void PrintTo(const JudgeCase& c, std::ostream* out) {
    *out << c.layout.name << ", " << c.owner.name;
}

std::string In(const std::string& folder, const std::string& name) {
    return folder + "\\" + name;
}

// The files the product's installer leaves in a program folder, and those
// of a data folder; in a protected target they are another program's decoys.
const std::vector<std::string> kProgramFiles = {"README.TXT", "WKUI.DLL", "WKSCHED.EXE",
                                                "WKHOOK.DLL"};
const std::vector<std::string> kDataFiles = {"First\\Day1\\CP1.DAT", "Latest\\CP2.DAT",
                                             "Preserved\\CP0.DAT", "WK\\STATE.DAT", "WKLOG.TXT"};

class JudgeTest : public MachineTest, public ::testing::WithParamInterface<JudgeCase> {
   protected:
    void SetUp() override {
        MachineTest::SetUp();
        const JudgeCase& c = GetParam();
        sim::SetWindowsVistaOrLater(c.system == System::VistaLike);
        sim::SetExecutableStrings(ExecutableStringTable());
        sim::MakeFile("C:\\WINDOWS\\WKUNINSTALL.EXE", "uninstaller");
        sim::MakeFile("C:\\WINDOWS\\NOTEPAD.EXE", "another program");
        RecordSystemFolders();
        const Layout& l = c.layout;
        std::string program = l.program ? l.resolved : kRecordedProgram;
        std::string data = l.program ? kRecordedData : l.resolved;
        PlantInstalledProduct(program, data);
        if (c.mode == Mode::Cleanup) {
            // After the uninstall and the restart only the hook library is left.
            for (const char* file : {"README.TXT", "WKUI.DLL", "WKSCHED.EXE"}) {
                sim::RemovePath(In(program, file));
            }
            sim::SetInUse(In(program, "WKHOOK.DLL"), false);
        }
        sim::MakeLink(l.link, l.target);
        sim::SetOwner(l.link, c.owner.sid);
        RecordProduct(l.program ? l.recorded : kRecordedProgram,
                      l.program ? kRecordedData : l.recorded);
        ResetAppState();
        sim::ScriptMessageBoxAnswers({IDCANCEL});  // no restart
        sim::ClearJournal();
    }

    static void Run(Mode mode) {
        std::string arguments = mode == Mode::Quiet ? "/Q" : mode == Mode::Cleanup ? "/C" : "";
        arguments.push_back('\0');
        WinMain(sim::ExecutableModule(), NULL, &arguments[0], SW_SHOW);
    }

    // The product is followed through its link when the system names where
    // it leads, the link's owner is trusted and it leads to no protected folder.
    static bool Followed() {
        const JudgeCase& c = GetParam();
        return c.system == System::VistaLike && c.owner.trusted && !c.layout.protectedTarget;
    }
};

TEST_P(JudgeTest, ALinkIsFollowedOnlyToAFolderOfItsOwnAndNeverToAnotherProgramsFolder) {
    const JudgeCase& c = GetParam();
    const Layout& l = c.layout;
    Run(c.mode);

    std::vector<std::string> files = l.program ? kProgramFiles : kDataFiles;
    if (c.mode == Mode::Cleanup) {
        files = l.program ? std::vector<std::string>{"WKHOOK.DLL"} : kDataFiles;
    }
    // What goes when the link is followed, and what stays when it is not.
    bool gone = Followed() && (l.program || c.mode != Mode::Cleanup);
    for (const std::string& file : files) {
        EXPECT_EQ(!gone, sim::Exists(In(l.resolved, file))) << file;
    }
    // Pruned with the data: the folder the link leads to, when followed.
    EXPECT_EQ(gone, !sim::Exists(l.resolved));
    EXPECT_TRUE(sim::Exists("C:\\WINDOWS\\NOTEPAD.EXE"));
    EXPECT_TRUE(sim::IsFolder("C:\\WINDOWS\\SYSTEM32"));
    EXPECT_TRUE(sim::IsFolder(kCommonDesktop));
    EXPECT_TRUE(BystandersIntact());
    // What is started: from the followed program folder only, never from
    // another program's folder.
    if (l.program && c.mode != Mode::Cleanup) {
        bool started = false;
        for (const std::string& line : sim::StartedCommandLines()) {
            started = started || line.find(l.resolved) != std::string::npos;
            EXPECT_EQ(std::string::npos, line.find(l.recorded)) << line;
        }
        EXPECT_EQ(Followed(), started);
    }
    // The link stays: it is the user's, or another program's doing.
    EXPECT_EQ(0x410u, sim::Attributes(l.link));
    if (c.mode == Mode::Interactive) {
        // The dialog shows the folders as recorded.
        EXPECT_EQ(l.program ? l.recorded : kRecordedProgram, sim::LastDialog().texts.at(1001));
        EXPECT_EQ(l.program ? kRecordedData : l.recorded, sim::LastDialog().texts.at(1003));
    }
    EXPECT_EQ(0, sim::OpenHandleCount());
}

std::vector<JudgeCase> JudgeCases() {
    std::vector<JudgeCase> cases;
    for (const Layout& layout : kLayouts) {
        for (const Owner& owner : kOwners) {
            for (System system : {System::XpLike, System::VistaLike}) {
                for (Mode mode : {Mode::Interactive, Mode::Quiet, Mode::Cleanup}) {
                    if (mode == Mode::Cleanup && !layout.program) {
                        continue;  // cleanup mode never touches the data folder
                    }
                    cases.push_back({layout, owner, system, mode});
                }
            }
        }
    }
    return cases;
}

std::string JudgeCaseName(const ::testing::TestParamInfo<JudgeCase>& info) {
    const JudgeCase& c = info.param;
    const char* modes[] = {"Interactive", "Quiet", "Cleanup"};
    return std::string(c.layout.name) + "_" + c.owner.name +
           (c.system == System::VistaLike ? "_VistaLike_" : "_XpLike_") +
           modes[static_cast<int>(c.mode)];
}

INSTANTIATE_TEST_SUITE_P(Links, JudgeTest, ::testing::ValuesIn(JudgeCases()), JudgeCaseName);

// ---- The judgement itself ---------------------------------------------------------

class JudgeFolderTest : public MachineTest {
   protected:
    void SetUp() override {
        MachineTest::SetUp();
        RecordSystemFolders();
        RecordShellFolders();
        ResetAppState();
    }
    static void Judge(const std::string& path) {
        lstrcpyA(AppState.InstallFolder, path.c_str());
        JudgeFolder(AppState.InstallFolder, &AppState.Program);
    }
};

// Every folder from the drive root down is held, in that order, without
// FILE_SHARE_DELETE, and the recorded text is whole again afterwards.
TEST_F(JudgeFolderTest, HoldsEveryFolderFromTheDriveRootDown) {
    sim::MakeFolder(kRecordedProgram);
    sim::ClearJournal();
    Judge(std::string(kRecordedProgram) + "\\");
    EXPECT_EQ(std::string(kRecordedProgram) + "\\", AppState.InstallFolder);
    // The holds come first; after them only the protected folders' identities
    // are read, each opened for its attributes alone, sharing everything.
    std::vector<std::string> opened = FirstArguments("CreateFileA");
    opened.resize(4);
    EXPECT_EQ((std::vector<std::string>{"C:\\", "C:\\Program Files", "C:\\Program Files\\Kestrova",
                                        kRecordedProgram}),
              opened);
    std::vector<std::string> opens = sim::JournalOf("CreateFileA");
    for (size_t i = 0; i < opens.size(); ++i) {
        const char* flags = i < 4 ? ", 0x120001, 0x3, NULL, 3, 0x2200000, NULL)"
                                  : ", 0x80, 0x7, NULL, 3, 0x2000000, NULL)";
        EXPECT_NE(std::string::npos, opens[i].find(flags)) << opens[i];
    }
    EXPECT_EQ(4, AppState.Program.HeldCount);
    EXPECT_FALSE(AppState.Program.Protected);
    EXPECT_EQ(std::string(kRecordedProgram) + "\\", AppState.Program.Path);
    for (const char* folder :
         {"C:\\Program Files", "C:\\Program Files\\Kestrova", kRecordedProgram}) {
        EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION),
                  sim::SwapFolderForLink(folder, "C:\\Away", "C:\\WINDOWS"))
            << folder;
    }
    ReleaseFolders();
    EXPECT_EQ(0, sim::OpenHandleCount());
    EXPECT_EQ(0u, sim::SwapFolderForLink(kRecordedProgram, "C:\\Away", "C:\\WINDOWS"));
}

// A doubled separator names no folder of its own; a folder that is not
// there cannot be held and is left alone, with the reason told.
TEST_F(JudgeFolderTest, AFolderThatCannotBeHeldIsLeftAlone) {
    sim::MakeFolder("C:\\WK");
    Judge("C:\\WK\\\\Gone");
    EXPECT_EQ((std::vector<std::string>{"C:\\", "C:\\WK", "C:\\WK\\\\Gone"}),
              FirstArguments("CreateFileA"));
    EXPECT_STREQ("", AppState.Program.Path);
    EXPECT_TRUE(AppState.Program.Protected);
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), AppState.Program.NotHeldError);
    EXPECT_EQ(0, AppState.Program.HeldCount);
    EXPECT_EQ(0, sim::OpenHandleCount());
}

// On Vista and later the judged path is where the link leads, held in turn;
// the recorded path is no longer held then.
TEST_F(JudgeFolderTest, ALinkOfThisUserIsExchangedForTheFolderItLeadsTo) {
    sim::SetWindowsVistaOrLater(true);
    sim::MakeFolder("C:\\Moved\\WK");
    sim::MakeLink("C:\\WK", "C:\\Moved\\WK");
    Judge("C:\\WK");
    EXPECT_STREQ("C:\\Moved\\WK", AppState.Program.Path);
    EXPECT_FALSE(AppState.Program.Protected);
    EXPECT_EQ(3, AppState.Program.HeldCount);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION),
              sim::SwapFolderForLink("C:\\Moved", "C:\\Away", "C:\\WINDOWS"));
    ReleaseFolders();
    EXPECT_EQ(0, sim::OpenHandleCount());
}

// A folder whose text is protected is worked in as today (a drive root's
// hook library and scheduler), but never emptied.
TEST_F(JudgeFolderTest, AProtectedRecordedFolderKeepsItsPathAndIsProtected) {
    Judge("C:\\");
    EXPECT_STREQ("C:\\", AppState.Program.Path);
    EXPECT_TRUE(AppState.Program.Protected);
    EXPECT_EQ(1, AppState.Program.HeldCount);
    ReleaseFolders();
}

// Windows 95, 98 and Me have no links and cannot open folders: nothing is
// held and nothing newer is asked for.
TEST_F(JudgeFolderTest, OnWindows9xTheRecordedFolderIsTakenAsItIs) {
    sim::SetWindows9x(true);
    sim::MakeFolder(kRecordedProgram);
    sim::ClearJournal();
    Judge(kRecordedProgram);
    EXPECT_STREQ(kRecordedProgram, AppState.Program.Path);
    EXPECT_FALSE(AppState.Program.Protected);
    EXPECT_TRUE(sim::JournalOf("CreateFileA").empty());
    EXPECT_TRUE(sim::JournalOf("GetProcAddress").empty());
    EXPECT_EQ(0, AppState.Program.HeldCount);
}

// ---- What the listeners hear ----------------------------------------------------

struct Left {
    std::string path;
    int reason;
    DWORD error;
};
std::vector<Left> heard;

void HearLeft(const char* path, LeftReason reason, DWORD error) {
    heard.push_back({path, reason, error});
}

struct LeftCase {
    const char* name;
    bool vista;
    const char* owner;  // of the link C:\WK, when there is one
    const char* target;
    const char* folder;  // the recorded folder
    int reason;
    DWORD error;
    const char* inUse;  // a folder of the path that another program holds, or null
};

void PrintTo(const LeftCase& c, std::ostream* out) {
    *out << c.name;
}

const LeftCase kLeftCases[] = {
    {"LinkOnXp", false, kThisUser, "C:\\Moved", "C:\\WK\\Data", kLeftLink, 0, nullptr},
    {"LinkOfAnotherUser", true, kOtherUser, "C:\\Moved", "C:\\WK\\Data", kLeftLink, 0, nullptr},
    {"LinkToTheWindowsFolder", true, kThisUser, "C:\\WINDOWS", "C:\\WK", kLeftProtectedFolder, 0,
     nullptr},
    {"FolderHeldByAnother", true, nullptr, nullptr, "C:\\Moved\\Data", kLeftNotHeld,
     ERROR_SHARING_VIOLATION, "C:\\Moved"},
    {"ProtectedText", false, nullptr, nullptr, "C:\\WINDOWS", kLeftProtectedFolder, 0, nullptr},
};

class LeftTest : public JudgeFolderTest, public ::testing::WithParamInterface<LeftCase> {};

// Each folder left alone is told once, by its recorded text, with the reason
// and the error, so that the log can show it; a folder that is followed is
// not told.
TEST_P(LeftTest, AFolderLeftAloneIsToldWithItsReason) {
    const LeftCase& c = GetParam();
    sim::SetWindowsVistaOrLater(c.vista);
    sim::MakeFolder("C:\\Moved\\Data");
    sim::MakeFolder("C:\\Gone");
    if (c.target != nullptr) {
        sim::MakeLink("C:\\WK", c.target);
        sim::SetOwner("C:\\WK", c.owner);
    }
    if (c.inUse != nullptr) {
        sim::SetInUse(c.inUse);
    }
    static const RunListener listener = {NULL, NULL, NULL, HearLeft, NULL, NULL};
    heard.clear();
    AddRunListener(&listener);
    Judge(c.folder);
    RemoveRunListeners();
    ASSERT_EQ(1u, heard.size());
    EXPECT_EQ(c.folder, heard[0].path);
    EXPECT_EQ(c.reason, heard[0].reason);
    EXPECT_EQ(c.error, heard[0].error);
    ReleaseFolders();
    EXPECT_EQ(0, sim::OpenHandleCount());
}

INSTANTIATE_TEST_SUITE_P(Reasons, LeftTest, ::testing::ValuesIn(kLeftCases),
                         [](const ::testing::TestParamInfo<LeftCase>& info) {
                             return std::string(info.param.name);
                         });

// A folder that is not there is left nowhere: nothing is told of it, and
// nothing is held.
TEST_F(JudgeFolderTest, AFolderThatIsGoneIsNotTold) {
    static const RunListener listener = {NULL, NULL, NULL, HearLeft, NULL, NULL};
    heard.clear();
    AddRunListener(&listener);
    Judge("C:\\Gone\\Data");
    RemoveRunListeners();
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), AppState.Program.NotHeldError);
    ReleaseFolders();
    EXPECT_EQ(0, sim::OpenHandleCount());
}

TEST_F(JudgeFolderTest, AFollowedLinkIsNotTold) {
    sim::SetWindowsVistaOrLater(true);
    sim::MakeFolder("C:\\Moved\\Data");
    sim::MakeLink("C:\\WK", "C:\\Moved");
    static const RunListener listener = {NULL, NULL, NULL, HearLeft, NULL, NULL};
    heard.clear();
    AddRunListener(&listener);
    Judge("C:\\WK\\Data");
    RemoveRunListeners();
    EXPECT_TRUE(heard.empty());
    EXPECT_STREQ("C:\\Moved\\Data", AppState.Program.Path);
    ReleaseFolders();
}

// ---- While the dialog is open ---------------------------------------------------

// Another program tries to rename each folder of both paths while the
// confirmation dialog waits, to put a link to C:\Archive in its place: every
// rename fails, and after OK C:\Archive is whole.
TEST_F(MachineTest, NothingOnEitherPathCanBeSwappedWhileTheDialogIsOpen) {
    sim::SetWindowsVistaOrLater(true);
    sim::SetExecutableStrings(ExecutableStringTable());
    sim::MakeFile("C:\\WINDOWS\\WKUNINSTALL.EXE", "uninstaller");
    PlantInstalledProduct(kRecordedProgram, kRecordedData);
    sim::MakeFile("C:\\Archive\\First\\OLD.DAT", "archive");
    sim::MakeFile("C:\\Archive\\README.TXT", "archive");
    std::vector<DWORD> errors;
    sim::DialogScript script;
    script.action = [&errors](HWND) {
        for (const char* folder : {"C:\\Program Files", "C:\\Program Files\\Kestrova",
                                   kRecordedProgram, "C:\\WK", kRecordedData}) {
            errors.push_back(sim::SwapFolderForLink(folder, "C:\\Away", "C:\\Archive"));
        }
    };
    sim::ScriptDialog(script);
    sim::ScriptMessageBoxAnswers({IDCANCEL});
    ResetAppState();
    WinMain(sim::ExecutableModule(), NULL, const_cast<LPSTR>(""), SW_SHOW);
    EXPECT_EQ(std::vector<DWORD>(5, ERROR_SHARING_VIOLATION), errors);
    EXPECT_EQ("archive", sim::Content("C:\\Archive\\First\\OLD.DAT"));
    EXPECT_EQ("archive", sim::Content("C:\\Archive\\README.TXT"));
    EXPECT_FALSE(sim::Exists(kRecordedData));
    EXPECT_FALSE(sim::Exists("C:\\Program Files\\Kestrova"));
    EXPECT_EQ(0, sim::OpenHandleCount());
}

// Cancel releases every hold too.
TEST_F(MachineTest, CancelReleasesEveryHold) {
    sim::SetExecutableStrings(ExecutableStringTable());
    PlantInstalledProduct(kRecordedProgram, kRecordedData);
    sim::DialogScript script;
    script.command = IDCANCEL;
    sim::ScriptDialog(script);
    ResetAppState();
    WinMain(sim::ExecutableModule(), NULL, const_cast<LPSTR>(""), SW_SHOW);
    EXPECT_FALSE(sim::JournalOf("CreateFileA").empty());
    EXPECT_TRUE(sim::Exists(In(kRecordedProgram, "README.TXT")));
    EXPECT_EQ(0, sim::OpenHandleCount());
    EXPECT_EQ(0u, sim::SwapFolderForLink(kRecordedData, "C:\\Away", "C:\\WINDOWS"));
}

}  // namespace
