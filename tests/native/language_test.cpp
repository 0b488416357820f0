// Choosing, loading and freeing the language module.
#include <string>
#include <vector>

#include "tests/native/test_support.h"
#include "texts/language.h"
#include "texts/messages.h"

namespace {

// Runs LoadLanguageModule and FreeLanguageModule on a simulated machine and judges them by the
// journal of Windows calls, the list of loaded modules and the global LanguageModule. A test sets
// the executable path, the locale abbreviation or the library files first, then loads, then
// compares. LanguageModule equal to AppState.Instance means that no separate module was found and
// texts come from the executable. A test that frees the module itself must point LanguageModule
// back at AppState.Instance, or TearDown would free the same handle again.
const char kExecutable[] = "D:\\Tools\\WKUNINSTALL.EXE";
const char kOwnFolder[] = "D:\\Tools";
// Expected paths are built from these two, so they have to match the system and Windows folders
// that the simulated machine reports.
const char kSystemFolder[] = "C:\\WINDOWS\\SYSTEM32";
const char kWindowsFolder[] = "C:\\WINDOWS";

class LanguageTest : public MachineTest {
   protected:
    // The base set-up comes first; the string table and the path are then laid over the machine it
    // prepared.
    void SetUp() override {
        MachineTest::SetUp();
        sim::SetExecutableStrings(ExecutableStringTable());
        // Beside the Windows folder, so that the three folders are told apart.
        sim::SetExecutablePath(kExecutable);
    }
    void TearDown() override {
        // AppState.Instance is the executable's own handle, not a library the test loaded, so it
        // is left alone here.
        if (LanguageModule != NULL && LanguageModule != AppState.Instance) {
            FreeLibrary(LanguageModule);
        }
        MachineTest::TearDown();
    }
};

// Puts exactly one backslash between the parts, so the folder must not end in one. A drive root
// does, which is why the drive root test writes its path out.
std::string In(const std::string& folder, const std::string& name) {
    return folder + "\\" + name;
}

// The paths LoadLibraryExA was given, in order.
std::vector<std::string> LoadAttempts() {
    return FirstArguments("LoadLibraryExA");
}

// The name is the outer order and the folder the inner one: the first name is tried in three
// folders before the second is tried anywhere. Comparing a whole journal with this list checks
// order, count and repeats at once.
std::vector<std::string> SearchFor(const std::string& first, const std::string& second) {
    return {In(kOwnFolder, first),  In(kSystemFolder, first),  In(kWindowsFolder, first),
            In(kOwnFolder, second), In(kSystemFolder, second), In(kWindowsFolder, second)};
}

TEST_F(LanguageTest, TriesBothNamesByFullPathInTheOwnSystemAndWindowsFoldersAsDataOnly) {
    LoadLanguageModule();

    // With no library on disk no load succeeds, so the search runs through its six paths.
    EXPECT_EQ(LoadAttempts(), SearchFor("ENUWK32.dll", "ENAWK32.dll"));
    for (const std::string& entry : sim::JournalOf("LoadLibraryExA")) {
        // 0x2 is LOAD_LIBRARY_AS_DATAFILE, and "= NULL" is the failed result.
        EXPECT_NE(entry.find(", NULL, 0x2) = NULL"), std::string::npos) << entry;
    }
    EXPECT_TRUE(sim::JournalOf("LoadLibraryA").empty());
    EXPECT_EQ(LanguageModule, AppState.Instance);
    EXPECT_TRUE(sim::LoadedModules().empty());
}

// attempts is the one-based place of loaded in the search order: 1 to 3 for the ENU name in the
// own, system and Windows folders, 4 to 6 for the ENA name in the same folders.
struct PlacementCase {
    const char* name;
    std::vector<std::string> files;  // language module files on disk
    std::string loaded;              // the one loaded
    size_t attempts;                 // LoadLibraryExA calls until then
};

// These strings are built at start-up in the order they are defined, so they must stay above the
// table that copies them.
const std::string kEnuOwn = In(kOwnFolder, "ENUWK32.dll");
const std::string kEnuSystem = In(kSystemFolder, "ENUWK32.dll");
const std::string kEnuWindows = In(kWindowsFolder, "ENUWK32.dll");
const std::string kEnaOwn = In(kOwnFolder, "ENAWK32.dll");
const std::string kEnaSystem = In(kSystemFolder, "ENAWK32.dll");
const std::string kEnaWindows = In(kWindowsFolder, "ENAWK32.dll");
// Rows list files that come later in the order beside the expected one, so a wrong order loads a
// different file. In the third row the ENU name in the Windows folder (3) must win over the ENA
// name beside the executable (4).
const PlacementCase kTheFirstFileFoundInSearchOrderIsLoadedCases[] = {
    {"beside the executable", {kEnuOwn, kEnuSystem, kEnuWindows}, kEnuOwn, 1},
    {"system folder", {kEnuSystem, kEnuWindows, kEnaOwn}, kEnuSystem, 2},
    {"Windows folder, before the A name anywhere", {kEnuWindows, kEnaOwn}, kEnuWindows, 3},
    {"A name beside the executable", {kEnaOwn, kEnaSystem}, kEnaOwn, 4},
    {"A name in the system folder", {kEnaSystem, kEnaWindows}, kEnaSystem, 5},
    {"A name in the Windows folder", {kEnaWindows}, kEnaWindows, 6},
};

class TheFirstFileFoundInSearchOrderIsLoadedTest
    : public LanguageTest,
      public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(TheFirstFileFoundInSearchOrderIsLoadedTest, TheFirstFileFoundInSearchOrderIsLoaded) {
    const PlacementCase& c = GetParam();
    sim::SetExecutableStrings(ExecutableStringTable());
    sim::SetExecutablePath(kExecutable);
    ResetAppState();
    // Set after ResetAppState so that the reset cannot undo it; the fallback comparison below
    // depends on this handle.
    AppState.Instance = sim::ExecutableModule();
    for (const std::string& file : c.files) {
        // The text names its own file, so the message box further down shows which library the
        // string was read from.
        sim::MakeLibrary(file, {{1029, "from " + file}});
    }

    LoadLanguageModule();

    EXPECT_NE(LanguageModule, AppState.Instance);
    EXPECT_EQ(sim::LoadedModules(), std::vector<std::string>{c.loaded});
    // The count also proves that the search stops at the first hit: for "system folder" it is 2,
    // although a third and a fourth path hold files too.
    EXPECT_EQ(LoadAttempts().size(), c.attempts);
    EXPECT_EQ(LoadAttempts().back(), c.loaded);
    EXPECT_TRUE(sim::EntryPointsRun().empty());
    ShowMessage(NULL, 1029, 0, MB_OK);
    ASSERT_EQ(sim::MessageBoxes().size(), 1u);
    EXPECT_EQ(sim::MessageBoxes()[0].text, "from " + c.loaded);

    FreeLanguageModule();
    EXPECT_TRUE(sim::LoadedModules().empty());
    // The handle has just been freed, and TearDown would pass it to FreeLibrary again if it stayed
    // here.
    LanguageModule = AppState.Instance;
}

INSTANTIATE_TEST_SUITE_P(Cases, TheFirstFileFoundInSearchOrderIsLoadedTest,
                         ::testing::ValuesIn(kTheFirstFileFoundInSearchOrderIsLoadedCases),
                         [](const ::testing::TestParamInfo<PlacementCase>& info) {
                             // Googletest takes only letters, digits and underscores in these
                             // names, while the rows have spaces and a comma, so they go through
                             // CaseName.
                             return CaseName(info.param.name);
                         });

// A library of the locale's name that anyone may plant in the current folder
// or on PATH is never loaded, not even as data.
TEST_F(LanguageTest, LibrariesInTheCurrentFolderOrOnPathAreNeverLoaded) {
    const std::string downloads = "C:\\Users\\Mallory\\Downloads";
    const std::string tools = "C:\\PathTools";
    sim::SetCurrentFolder(downloads);
    sim::SetEnvironment("PATH", tools + ";C:\\WINDOWS\\SYSTEM32");
    for (const std::string& folder : {downloads, tools}) {
        // Both candidate names exist in both folders, so a search that strayed into either would
        // have a file to find.
        sim::MakeLibrary(In(folder, "ENUWK32.dll"), {{1029, "planted"}});
        sim::MakeLibrary(In(folder, "ENAWK32.dll"), {{1029, "planted"}});
    }

    LoadLanguageModule();

    EXPECT_EQ(LanguageModule, AppState.Instance);
    EXPECT_TRUE(sim::LoadedModules().empty());
    EXPECT_TRUE(sim::EntryPointsRun().empty());
    for (const std::string& path : LoadAttempts()) {
        EXPECT_EQ(path.find("Mallory"), std::string::npos) << path;
        EXPECT_EQ(path.find("PathTools"), std::string::npos) << path;
    }
}

// Loaded as data, the library beside the executable runs no code, and its
// file stays deletable.
TEST_F(LanguageTest, ALibraryBesideTheExecutableIsLoadedOnlyAsData) {
    const std::string beside = In(kOwnFolder, "ENUWK32.dll");
    sim::MakeLibrary(beside, {{1029, "beside"}});

    LoadLanguageModule();

    EXPECT_EQ(sim::LoadedModules(), std::vector<std::string>{beside});
    EXPECT_TRUE(sim::EntryPointsRun().empty());
    ASSERT_EQ(sim::JournalOf("LoadLibraryExA").size(), 1u);
    // "LoadLibraryExA(" is 15 characters long, so a match at 15 means the full path is the very
    // first argument. The closing "= h" stands for a handle, not NULL.
    EXPECT_EQ(sim::JournalOf("LoadLibraryExA")[0].find(beside + ", NULL, 0x2) = h"), 15u)
        << sim::JournalOf("LoadLibraryExA")[0];
}

struct LocaleCase {
    const char* abbreviation;  // "" makes GetLocaleInfoA fail
    const char* first;
    const char* second;
};

// The first name is three letters plus WK32.dll, and the second has its third letter replaced by
// A: ENGB is cut to ENG, then becomes ENA. For FRA both names are equal and the three folders are
// still tried twice, giving six attempts.
const LocaleCase kTheNameFollowsTheFirstThreeLettersOfTheLocaleCases[] = {
    {"ENU", "ENUWK32.dll", "ENAWK32.dll"},
    {"DEU", "DEUWK32.dll", "DEAWK32.dll"},
    {"FRA", "FRAWK32.dll", "FRAWK32.dll"},  // third letter already "A": same name twice
    {"ENGB", "ENGWK32.dll", "ENAWK32.dll"},
    {"", "ENUWK32.dll", "ENAWK32.dll"},  // unreadable: ENU stands in
};

class TheNameFollowsTheFirstThreeLettersOfTheLocaleTest
    : public LanguageTest,
      public ::testing::WithParamInterface<LocaleCase> {};

TEST_P(TheNameFollowsTheFirstThreeLettersOfTheLocaleTest,
       TheNameFollowsTheFirstThreeLettersOfTheLocale) {
    const LocaleCase& c = GetParam();
    sim::SetExecutablePath(kExecutable);
    sim::SetLanguageAbbreviation(c.abbreviation);

    LoadLanguageModule();

    EXPECT_EQ(LoadAttempts(), SearchFor(c.first, c.second));
    EXPECT_EQ(LanguageModule, AppState.Instance);
}

INSTANTIATE_TEST_SUITE_P(Cases, TheNameFollowsTheFirstThreeLettersOfTheLocaleTest,
                         ::testing::ValuesIn(kTheNameFollowsTheFirstThreeLettersOfTheLocaleCases),
                         [](const ::testing::TestParamInfo<LocaleCase>& info) {
                             // One abbreviation is empty and could not serve as a test name, so
                             // rows are numbered from Row0.
                             return "Row" + std::to_string(info.index);
                         });

TEST_F(LanguageTest, AnUnreadableLocaleStillFindsTheEnglishModule) {
    sim::SetLanguageAbbreviation("");
    const std::string module = In(kSystemFolder, "ENUWK32.dll");
    sim::MakeLibrary(module, {{1029, "english module"}});

    LoadLanguageModule();

    EXPECT_EQ(sim::LoadedModules(), std::vector<std::string>{module});
}

TEST_F(LanguageTest, WithoutAModuleTextsComeFromTheExecutableAndNothingIsFreed) {
    LoadLanguageModule();
    ASSERT_EQ(LanguageModule, AppState.Instance);

    ShowMessage(NULL, 1029, 0, MB_OKCANCEL | MB_ICONQUESTION);
    ASSERT_EQ(sim::MessageBoxes().size(), 1u);
    EXPECT_EQ(sim::MessageBoxes()[0].text, ExecutableStringTable().at(1029));
    EXPECT_EQ(sim::MessageBoxes()[0].caption, ExecutableText(1024));

    // Drops the calls made so far, so that the check below sees just what FreeLanguageModule does.
    sim::ClearJournal();
    FreeLanguageModule();
    EXPECT_TRUE(sim::JournalOf("FreeLibrary").empty());
}

TEST_F(LanguageTest, AModuleThatWasLoadedIsFreedOnce) {
    sim::MakeLibrary(In(kSystemFolder, "ENUWK32.dll"), {{1029, "x"}});
    LoadLanguageModule();
    ASSERT_NE(LanguageModule, AppState.Instance);

    sim::ClearJournal();
    FreeLanguageModule();

    EXPECT_EQ(sim::JournalOf("FreeLibrary").size(), 1u);
    EXPECT_TRUE(sim::LoadedModules().empty());
    LanguageModule = AppState.Instance;  // freed already
}

// The error mode is SEM_NOOPENFILEERRORBOX alone while the loads run, and the
// mode from before comes back afterwards.
class ErrorModeTest : public LanguageTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ErrorModeTest, IsSetAroundTheLoadsAndRestored) {
    const bool found = GetParam();
    if (found) {
        // The Windows folder with the ENA name is the last place searched, so the error mode has
        // to hold through six attempts in this case as well.
        sim::MakeLibrary(In(kWindowsFolder, "ENAWK32.dll"), {{1029, "x"}});
    }
    // A mode other than 0 tells a true restore from a plain reset to 0. The journal is cleared
    // next, so this call is not counted among the two expected ones.
    SetErrorMode(SEM_FAILCRITICALERRORS);
    sim::ClearJournal();

    LoadLanguageModule();

    const std::vector<std::string>& journal = sim::Journal();
    std::vector<size_t> modes;
    std::vector<size_t> loads;
    for (size_t i = 0; i < journal.size(); ++i) {
        // rfind with position 0 matches only at the start of the entry. Indexes from the one
        // journal can then be compared to show which call came first.
        if (journal[i].rfind("SetErrorMode(", 0) == 0) {
            modes.push_back(i);
        }
        if (journal[i].rfind("LoadLibraryExA(", 0) == 0) {
            loads.push_back(i);
        }
    }
    ASSERT_EQ(modes.size(), 2u);
    ASSERT_FALSE(loads.empty());
    // The result is the mode from before, 0x1. The argument is 0x8000 and not 0x8001, so the old
    // flag is replaced rather than added to.
    EXPECT_EQ(journal[modes[0]], "SetErrorMode(0x8000) = 0x1");
    EXPECT_EQ(journal[modes[1]], "SetErrorMode(0x1) = 0x8000");
    EXPECT_LT(modes[0], loads.front());
    EXPECT_GT(modes[1], loads.back());
    // SetErrorMode returns the previous mode, so setting 0 is a way to read the current one.
    EXPECT_EQ(SetErrorMode(0), static_cast<UINT>(SEM_FAILCRITICALERRORS));
    FreeLanguageModule();
    LanguageModule = AppState.Instance;
}

INSTANTIATE_TEST_SUITE_P(Modules, ErrorModeTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ModuleFound" : "NoModule");
                         });

// An own path too long for MAX_PATH names no folder to look in; the system
// and Windows folders are still searched.
TEST_F(LanguageTest, AnOwnPathThatDoesNotFitSkipsOnlyTheOwnFolder) {
    // 3 + 270 + 16 characters make 289, beyond the 260 of MAX_PATH.
    sim::SetExecutablePath("D:\\" + std::string(270, 'L') + "\\WKUNINSTALL.EXE");

    LoadLanguageModule();

    EXPECT_EQ(LoadAttempts(), (std::vector<std::string>{
                                  In(kSystemFolder, "ENUWK32.dll"),
                                  In(kWindowsFolder, "ENUWK32.dll"),
                                  In(kSystemFolder, "ENAWK32.dll"),
                                  In(kWindowsFolder, "ENAWK32.dll"),
                              }));
}

TEST_F(LanguageTest, AnExecutableAtADriveRootLooksInThatRootWithOneSeparator) {
    sim::SetExecutablePath("D:\\WKUNINSTALL.EXE");
    sim::MakeLibrary("D:\\ENUWK32.dll", {{1029, "root"}});

    LoadLanguageModule();

    // The root already ends in a backslash, so adding another would give "D:\\" with two
    // separators before the name and fail this comparison.
    EXPECT_EQ(LoadAttempts(), std::vector<std::string>{"D:\\ENUWK32.dll"});
    EXPECT_EQ(sim::LoadedModules(), std::vector<std::string>{"D:\\ENUWK32.dll"});
}

}  // namespace
