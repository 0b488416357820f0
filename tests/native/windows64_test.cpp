// The uninstaller on a 64-bit Windows, as this 32-bit program sees it under
// WOW64: the folders only that Windows has are protected in every spelling
// (the text, the administrative share, \\?\ forms, 8.3 names, links), in
// every mode; the registry's 64-bit view is asked for only there; and a
// folder value that is not a string names no folder on any Windows.
#include <algorithm>
#include <string>
#include <vector>

#include "app/winmain.h"
#include "files/protected.h"
#include "tests/native/test_support.h"

namespace {

const char kCurrentVersion[] = "software\\microsoft\\windows\\currentversion";
const char kData[] = "C:\\WKData";
const char kShare[] = "\\\\localhost\\C$";

enum class Mode { Interactive, Quiet, Cleanup };
// Windows XP (no final path); Vista and later as Wine names a folder reached
// through a share (by its drive); as Windows names it (by the share).
enum class System { XpLike, VistaLike, VistaLikeUncFinalPath };

// A 64-bit Windows: both system folders, both Program Files with their
// Common Files, the 32-bit view naming the (x86) ones and the 64-bit view
// the others, and the administrative share of C:. With `environment`, the
// W6432 variables name the 64-bit Program Files too; without, only the
// registry's 64-bit view does.
void MakeWindows64(bool environment) {
    sim::SetWindows64(true);
    sim::ShareDrive(kShare, 'C');
    for (const char* folder :
         {"C:\\Program Files\\Common Files", "C:\\Program Files (x86)\\Common Files"}) {
        sim::MakeFolder(folder);
    }
    sim::RegSetText(HKEY_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir",
                    "C:\\Program Files (x86)");
    sim::RegSetText(HKEY_LOCAL_MACHINE, kCurrentVersion, "CommonFilesDir",
                    "C:\\Program Files (x86)\\Common Files");
    std::string view64 = std::string(sim::k64BitView) + "\\" + kCurrentVersion;
    sim::RegSetText(HKEY_LOCAL_MACHINE, view64, "ProgramFilesDir", "C:\\Program Files");
    sim::RegSetText(HKEY_LOCAL_MACHINE, view64, "ProgramW6432Dir", "C:\\Program Files");
    sim::RegSetText(HKEY_LOCAL_MACHINE, view64, "CommonW6432Dir",
                    "C:\\Program Files\\Common Files");
    sim::SetEnvironment("ProgramFiles", "C:\\Program Files (x86)");
    if (environment) {
        sim::SetEnvironment("ProgramW6432", "C:\\Program Files");
        sim::SetEnvironment("CommonProgramW6432", "C:\\Program Files\\Common Files");
    }
    sim::SetEnvironment("USERPROFILE", "C:\\Documents and Settings\\Ann");
    sim::SetEnvironment("ALLUSERSPROFILE", "C:\\Documents and Settings\\All Users");
    // The registration tool that GetSystemDirectoryA names, as redirected.
    sim::MakeProgram("C:\\WINDOWS\\SysWOW64\\REGSVR32.EXE", sim::Program());
}

void RunIn(Mode mode) {
    ResetAppState();
    ForgetProtectedFolders();  // every run is a new process
    std::string arguments = mode == Mode::Quiet ? "/Q" : mode == Mode::Cleanup ? "/C" : "";
    arguments.push_back('\0');
    WinMain(sim::ExecutableModule(), NULL, &arguments[0], SW_SHOW);
}

// The files directly in `folder` and below it, as Tree() lists them.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> files;
    std::string head = folder + "\\";
    for (const std::string& line : sim::Tree()) {
        if (line.size() > head.size() && line.compare(0, head.size(), head) == 0) {
            files.push_back(line);
        }
    }
    return files;
}

// ---- Every spelling of every folder only a 64-bit Windows has ------------------

struct Spelling {
    const char* name;
    std::string recorded;  // InstallFolder as the registry holds it
    std::string folder;    // where it really is, as Tree() spells it
    // Protected by its text, so that the product's own named files in it
    // are still used there (the scheduler stopped, the hook library
    // unregistered and, after the restart, deleted); a folder protected
    // only by what it is is left alone entirely.
    bool byText;
};

// The short names are the machine's: made when the folders are.
std::vector<Spelling> Spellings() {
    return {
        {"SysWOW64", "C:\\WINDOWS\\SysWOW64", "C:\\WINDOWS\\SysWOW64", true},
        {"SysWOW64OtherCase", "c:\\windows\\syswow64\\", "C:\\WINDOWS\\SysWOW64", true},
        {"Sysnative", "C:\\WINDOWS\\Sysnative", "C:\\WINDOWS\\SYSTEM32", true},
        {"ProgramFiles64", "C:\\Program Files", "C:\\Program Files", true},
        {"CommonFiles64", "C:\\Program Files\\Common Files", "C:\\Program Files\\Common Files",
         true},
        {"ProgramFiles32", "C:\\Program Files (x86)", "C:\\Program Files (x86)", true},
        {"ShortNameOfProgramFiles64", "C:\\PROGRA~1", "C:\\Program Files", true},
        // A "\\?\" form holds a character no folder text may hold.
        {"ExtendedPrefix", "\\\\?\\C:\\WINDOWS\\SysWOW64", "C:\\WINDOWS\\SysWOW64", false},
        {"ShareOfWindows", "\\\\localhost\\C$\\WINDOWS", "C:\\WINDOWS", false},
        {"ShareOfWindowsOtherCase", "\\\\LOCALHOST\\c$\\windows\\", "C:\\WINDOWS", false},
        {"ShareOfSysWOW64", "\\\\localhost\\C$\\WINDOWS\\SysWOW64", "C:\\WINDOWS\\SysWOW64", false},
        // Through the share there is no redirection: system32 is the real one.
        {"ShareOfSystem32", "\\\\localhost\\C$\\WINDOWS\\system32", "C:\\WINDOWS\\SYSTEM32", false},
        {"ShareOfProgramFiles64", "\\\\localhost\\C$\\Program Files", "C:\\Program Files", false},
        {"ShareOfCommonFiles64", "\\\\localhost\\C$\\Program Files\\Common Files",
         "C:\\Program Files\\Common Files", false},
        {"ExtendedShare", "\\\\?\\UNC\\localhost\\C$\\Program Files", "C:\\Program Files", false},
        // Links, judged by where they lead (followed only where Windows names it).
        {"LinkToSysWOW64", "C:\\Links\\Sys32", "C:\\WINDOWS\\SysWOW64", false},
        {"LinkToSystem64", "C:\\Links\\Sys64", "C:\\WINDOWS\\SYSTEM32", false},
        {"LinkToProgramFiles64", "C:\\Links\\Programs", "C:\\Program Files", false},
        {"LinkToCommonFiles64", "C:\\Links\\Common", "C:\\Program Files\\Common Files", false},
    };
}

struct Windows64Case {
    Spelling spelling;
    Mode mode;
    System system;
    bool environment;
};

class Windows64Test : public MachineTest, public ::testing::WithParamInterface<Windows64Case> {
   protected:
    void SetUp() override {
        MachineTest::SetUp();
        const Windows64Case& c = GetParam();
        sim::SetWindowsVistaOrLater(c.system != System::XpLike);
        sim::SetSharesNamedAsWindowsDoes(c.system == System::VistaLikeUncFinalPath);
        sim::SetExecutableStrings(ExecutableStringTable());
        sim::MakeFile("C:\\WINDOWS\\WKUNINSTALL.EXE", "uninstaller");
        MakeWindows64(c.environment);
        const std::string& folder = c.spelling.folder;
        PlantInstalledProduct(folder, kData);
        if (c.mode == Mode::Cleanup) {
            // After the uninstall and the restart only the hook library is left.
            for (const char* file : {"README.TXT", "WKUI.DLL", "WKSCHED.EXE"}) {
                sim::RemovePath(folder + "\\" + file);
            }
            sim::SetInUse(folder + "\\WKHOOK.DLL", false);
        }
        // Other programs' files, directly in the folder and below it.
        sim::MakeFile(folder + "\\setx.exe", "another program");
        sim::MakeFile(folder + "\\Other Vendor\\tool.dll", "another library");
        sim::MakeLink("C:\\Links\\Sys32", "C:\\WINDOWS\\SysWOW64");
        sim::MakeLink("C:\\Links\\Sys64", "C:\\WINDOWS\\SYSTEM32");
        sim::MakeLink("C:\\Links\\Programs", "C:\\Program Files");
        sim::MakeLink("C:\\Links\\Common", "C:\\Program Files\\Common Files");
        sim::RegSetText(HKEY_LOCAL_MACHINE, kSettingsKey, "InstallFolder", c.spelling.recorded);
        sim::ScriptMessageBoxAnswers({IDCANCEL});  // no restart
        sim::ClearJournal();
    }
};

TEST_P(Windows64Test, NothingOfAnotherProgramGoesAndTheProductsFilesOnlyWhereTheTextSaysSo) {
    const Windows64Case& c = GetParam();
    const std::string& folder = c.spelling.folder;
    const std::vector<std::string> before = FilesIn(folder);
    RunIn(c.mode);

    // 1. Nothing of another program goes, before or after the restart.
    sim::RestartMachine();
    const std::vector<std::string> after = sim::Tree();
    for (const std::string& entry : before) {
        const std::string name = entry.substr(folder.size() + 1);
        if (name.compare(0, 2, "WK") != 0) {
            EXPECT_NE(std::find(after.begin(), after.end(), entry), after.end()) << entry;
        }
    }
    EXPECT_TRUE(sim::Exists(folder + "\\setx.exe"));
    EXPECT_TRUE(sim::Exists(folder + "\\README.TXT") || c.mode == Mode::Cleanup);
    EXPECT_TRUE(BystandersIntact());

    // 2. The product's named files there are used only when the folder is
    //    protected by its text; otherwise nothing is started from it.
    bool started = false;
    for (const std::string& line : sim::StartedCommandLines()) {
        started = started || line.find("WKSCHED.EXE\" /KILL") != std::string::npos;
    }
    if (c.mode != Mode::Cleanup) {
        EXPECT_EQ(c.spelling.byText, started);
    } else {
        EXPECT_FALSE(started);
        EXPECT_EQ(!c.spelling.byText, sim::Exists(folder + "\\WKHOOK.DLL"));
    }

    // 3. The other steps still run: the product is no longer listed.
    EXPECT_FALSE(sim::RegHasKey(HKEY_LOCAL_MACHINE, kEntryKey));
    EXPECT_EQ(0, sim::OpenHandleCount());
}

std::vector<Windows64Case> Windows64Cases() {
    std::vector<Windows64Case> cases;
    for (const Spelling& spelling : Spellings()) {
        for (Mode mode : {Mode::Interactive, Mode::Quiet, Mode::Cleanup}) {
            for (System system :
                 {System::XpLike, System::VistaLike, System::VistaLikeUncFinalPath}) {
                for (bool environment : {true, false}) {
                    cases.push_back({spelling, mode, system, environment});
                }
            }
        }
    }
    return cases;
}

std::string Windows64CaseName(const ::testing::TestParamInfo<Windows64Case>& info) {
    const Windows64Case& c = info.param;
    const char* modes[] = {"Interactive", "Quiet", "Cleanup"};
    const char* systems[] = {"_XpLike", "_VistaLike", "_VistaLikeUncFinalPath"};
    return std::string(c.spelling.name) + "_" + modes[static_cast<int>(c.mode)] +
           systems[static_cast<int>(c.system)] + (c.environment ? "_Environment" : "_RegistryOnly");
}

INSTANTIATE_TEST_SUITE_P(Spellings, Windows64Test, ::testing::ValuesIn(Windows64Cases()),
                         Windows64CaseName);

// ---- The list of protected folders --------------------------------------------------

class Windows64ListTest : public MachineTest {};

// The text rule alone, without any folder held: the folders only a 64-bit
// Windows has, from the environment or, without it, the 64-bit view.
TEST_F(Windows64ListTest, TheFoldersOnlyA64BitWindowsHasAreProtectedByTheirText) {
    for (bool environment : {true, false}) {
        SCOPED_TRACE(environment ? "environment" : "registry only");
        sim::Reset();
        ForgetProtectedFolders();
        MakeWindows64(environment);
        const std::pair<const char*, bool> cases[] = {
            {"C:\\WINDOWS\\SysWOW64", true},
            {"C:\\WINDOWS\\Sysnative", true},
            {"C:\\Program Files", true},
            {"C:\\Program Files\\Common Files", true},
            {"C:\\Program Files (x86)", true},
            {"C:\\Program Files (x86)\\Common Files", true},
            {"C:\\Program Files\\Kestrova\\Waypoint Keeper", false},
            {"C:\\Program Files (x86)\\Kestrova", false},
            {"C:\\WINDOWS\\SysWOW64\\WK", false},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(c.second, IsProtectedFolder(c.first) != FALSE) << c.first;
        }
        EXPECT_EQ(0, sim::OpenHandleCount());
    }
}

// On a 32-bit Windows nothing changes: the 64-bit view is never asked for
// (the flag is refused before XP), nor the 32-bit system folder, and a
// Sysnative that someone made is a folder below Windows like any other.
TEST_F(Windows64ListTest, A32BitWindowsAsksForNothingOf64BitWindows) {
    RecordSystemFolders();
    sim::MakeFolder("C:\\WINDOWS\\Sysnative");
    sim::MakeFolder("C:\\WINDOWS\\SysWOW64");
    EXPECT_FALSE(IsProtectedFolder("C:\\WINDOWS\\Sysnative"));
    EXPECT_FALSE(IsProtectedFolder("C:\\WINDOWS\\SysWOW64"));
    EXPECT_TRUE(sim::JournalOf("GetSystemWow64DirectoryA").empty());
    for (const std::string& open : sim::JournalOf("RegOpenKeyExA")) {
        EXPECT_EQ(std::string::npos, open.find(", 0x101)")) << open;
    }
}

// Under WOW64 the 64-bit view is asked for with KEY_WOW64_64KEY, and the
// list is gathered once in a whole run of every mode, however many folders
// are judged (quiet mode judges the program folder again for its cleanup).
TEST_F(Windows64ListTest, TheListIsGatheredOncePerRunInEveryMode) {
    for (Mode mode : {Mode::Interactive, Mode::Quiet, Mode::Cleanup}) {
        SCOPED_TRACE(static_cast<int>(mode));
        sim::Reset();
        UseExecutableResources();
        sim::SetExecutableStrings(ExecutableStringTable());
        MakeWindows64(true);
        sim::SetWindowsVistaOrLater(true);
        PlantInstalledProduct("C:\\Program Files (x86)\\Kestrova\\Waypoint Keeper", kData);
        sim::ScriptMessageBoxAnswers({IDCANCEL});
        sim::ClearJournal();
        RunIn(mode);
        EXPECT_EQ(1u, sim::JournalOf("GetSystemWow64DirectoryA").size());
        size_t views64 = 0;
        size_t shellFolders = 0;
        for (const std::string& open : sim::JournalOf("RegOpenKeyExA")) {
            views64 += open.find(", 0x101)") != std::string::npos;
            shellFolders += open.find("shell folders") != std::string::npos &&
                            open.find(", 0x1)") != std::string::npos;
        }
        EXPECT_EQ(2u, views64);  // ProgramW6432Dir and CommonW6432Dir
        // Once per key for the list; the shortcuts read their two values too.
        EXPECT_EQ(mode == Mode::Cleanup ? 2u : 4u, shellFolders);
    }
}

// A folder that is protected neither by its text nor by what it is, below
// the 64-bit Program Files reached through the share: emptied and pruned,
// but the pruning stops at Program Files, which it knows by what it is even
// when nothing else is left in it.
TEST_F(Windows64ListTest, ThePruningStopsAtAProtectedFolderInEverySpelling) {
    UseExecutableResources();
    sim::SetExecutableStrings(ExecutableStringTable());
    MakeWindows64(true);
    sim::RemovePath("C:\\Program Files\\Common Files");
    sim::SetEnvironment("CommonProgramW6432", "");
    sim::RegSetText(HKEY_LOCAL_MACHINE, std::string(sim::k64BitView) + "\\" + kCurrentVersion,
                    "CommonW6432Dir", "");
    const std::string program = "C:\\Program Files\\Kestrova\\Waypoint Keeper";
    PlantInstalledProduct(program, kData);
    sim::RemovePath("C:\\Program Files\\Other");
    sim::RegSetText(HKEY_LOCAL_MACHINE, kSettingsKey, "InstallFolder",
                    std::string(kShare) + "\\Program Files\\Kestrova\\Waypoint Keeper");
    sim::ScriptMessageBoxAnswers({IDCANCEL});
    RunIn(Mode::Quiet);
    EXPECT_FALSE(sim::Exists(program));
    EXPECT_FALSE(sim::Exists("C:\\Program Files\\Kestrova"));
    EXPECT_TRUE(sim::IsFolder("C:\\Program Files"));
    EXPECT_EQ(0, sim::OpenHandleCount());
}

// The log's first line says whether Windows is 64-bit, on either kind.
TEST_F(Windows64ListTest, TheLogSaysWhetherWindowsIs64Bit) {
    for (bool windows64 : {true, false}) {
        SCOPED_TRACE(windows64 ? "64-bit" : "32-bit");
        sim::Reset();
        UseExecutableResources();
        sim::SetWindows64(windows64);
        sim::MakeFolder("C:\\WINDOWS\\TEMP");
        sim::SetCommandLine("\"C:\\WINDOWS\\WKUNINSTALL.EXE\" /Q");
        RunIn(Mode::Quiet);  // nothing recorded: the entry goes, and the log tells it
        std::string log =
            sim::Content("C:\\WINDOWS\\TEMP\\Waypoint Keeper Uninstall 2026-12-21 18-04-05 #1.log");
        std::string first = log.substr(0, log.find('\r'));
        EXPECT_NE(std::string::npos, first.find(windows64 ? ", 64-bit yes" : ", 64-bit no"))
            << first;
    }
}

// ---- Only a string names a folder ---------------------------------------------------

struct ValueType {
    const char* name;
    DWORD type;
    std::string bytes;
    bool namesAFolder;
};

struct ValueTypeCase {
    ValueType value;
    Mode mode;
};

class ValueTypeTest : public MachineTest, public ::testing::WithParamInterface<ValueTypeCase> {};

// InstallFolder of each type, its bytes spelling C:\ or C:\WINDOWS: only a
// string is the product's folder. Any other type is a product whose folder
// is not recorded: nothing at the drive root or in C:\WINDOWS changes,
// nothing is started from there, and only the Add/Remove Programs entry
// goes (cleanup mode finds no product to finish).
TEST_P(ValueTypeTest, OnlyAStringNamesAFolder) {
    const ValueTypeCase& c = GetParam();
    sim::SetExecutableStrings(ExecutableStringTable());
    RecordSystemFolders();
    sim::MakeFile("C:\\WINDOWS\\WKUNINSTALL.EXE", "uninstaller");
    sim::MakeFile("C:\\WINDOWS\\NOTEPAD.EXE", "another program");
    PlantInstalledProduct("C:\\WINDOWS", kData);
    sim::RegSetBytes(HKEY_LOCAL_MACHINE, kSettingsKey, "InstallFolder", c.value.bytes,
                     c.value.type);
    sim::ScriptMessageBoxAnswers({IDCANCEL});
    const std::vector<std::string> windows = FilesIn("C:\\WINDOWS");
    RunIn(c.mode);
    EXPECT_TRUE(sim::Exists("C:\\WINDOWS\\NOTEPAD.EXE"));
    if (!c.value.namesAFolder) {
        EXPECT_EQ(windows, FilesIn("C:\\WINDOWS"));
        EXPECT_TRUE(sim::StartedCommandLines().empty());
        EXPECT_EQ(c.mode != Mode::Cleanup, !sim::RegHasKey(HKEY_LOCAL_MACHINE, kEntryKey));
        EXPECT_TRUE(sim::Exists(std::string(kData) + "\\WKLOG.TXT"));  // not uninstalled
    } else if (c.mode != Mode::Cleanup) {
        EXPECT_FALSE(sim::StartedCommandLines().empty());  // the product was found
    }
    EXPECT_EQ(0, sim::OpenHandleCount());
}

std::vector<ValueTypeCase> ValueTypeCases() {
    const std::string z(1, '\0');
    const ValueType values[] = {
        {"RegSz", REG_SZ, "C:\\WINDOWS" + z, true},
        {"RegExpandSz", REG_EXPAND_SZ, "C:\\WINDOWS" + z, true},
        {"RegDwordSpellingTheDriveRoot", REG_DWORD, std::string("C:\\") + z, false},
        {"RegBinary", REG_BINARY, "C:\\WINDOWS" + z, false},
        {"RegBinaryWithoutZero", REG_BINARY, "C:\\WINDOWS", false},
        {"RegMultiSz", REG_MULTI_SZ, "C:\\WINDOWS" + z + z, false},
        {"RegNone", REG_NONE, "C:\\WINDOWS" + z, false},
        {"RegQword", 11, "C:\\WIND", false},
    };
    std::vector<ValueTypeCase> cases;
    for (const ValueType& value : values) {
        for (Mode mode : {Mode::Interactive, Mode::Quiet, Mode::Cleanup}) {
            cases.push_back({value, mode});
        }
    }
    return cases;
}

std::string ValueTypeCaseName(const ::testing::TestParamInfo<ValueTypeCase>& info) {
    const char* modes[] = {"Interactive", "Quiet", "Cleanup"};
    return std::string(info.param.value.name) + "_" + modes[static_cast<int>(info.param.mode)];
}

INSTANTIATE_TEST_SUITE_P(Types, ValueTypeTest, ::testing::ValuesIn(ValueTypeCases()),
                         ValueTypeCaseName);

}  // namespace
