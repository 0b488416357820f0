// Shared set-up of the native tests: a fresh simulated machine and a fresh
// AppState for every test, and the sample installation's records.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/app_state.h"
#include "platform/sim/sim.h"
#include "texts/language.h"

// Every native test derives from this: the machine is new, with the dialog
// template and the icon of the resource script; AppState is zero, Instance is
// the simulated executable; LanguageModule is NULL until a test or
// LoadLanguageModule sets it.
class MachineTest : public ::testing::Test {
   protected:
    void SetUp() override;
    void TearDown() override;
    // The registry and the files as they are now, for Unchanged() to compare.
    void Snapshot();
    // TRUE when the registry and the files are as at the last Snapshot().
    bool Unchanged() const;

   private:
    std::string registry_;
    std::string tree_;
};

// The product's records as its installer leaves them: settings key values,
// vendor subkey, Add/Remove Programs entry, Run value.
void RecordProduct(const std::string& installFolder, const std::string& dataFolder);
// The Add/Remove Programs entry alone: DisplayName, UninstallString and
// QuietUninstallString.
void RecordUninstallEntry();

// The folders Windows records beside the Shell Folders: ProgramFilesDir
// (C:\Program Files) and CommonFilesDir (C:\Program Files\Common Files) in
// the registry, USERPROFILE (C:\Documents and Settings\Ann) and
// ALLUSERSPROFILE (C:\Documents and Settings\All Users) in the environment.
void RecordSystemFolders();

// The Shell Folders values of both families (NT: HKLM "Common Desktop",
// "Common Programs"; 9x: HKCU "desktop", "programs") and the folders themselves.
void RecordShellFolders();

// Journal lines whose text contains `part`.
std::vector<std::string> JournalContaining(const std::string& part);

// Index of the first journal entry that starts with `head`, or -1.
int JournalIndex(const std::string& head);

// Index of the first (or last) journal entry of `call` that contains `part`,
// or kNoEntry.
constexpr size_t kNoEntry = static_cast<size_t>(-1);
size_t FirstEntry(const std::string& call, const std::string& part = "");
size_t LastEntry(const std::string& call, const std::string& part = "");

extern const char kSettingsKey[];  // Software\Kestrova\Waypoint Keeper
extern const char kVendorKey[];    // Software\Kestrova
extern const char kEntryKey[];     // ...\uninstall\Waypoint Keeper
extern const char kRunKey[];       // software\microsoft\windows\currentversion\run
extern const char kRunOnceKey[];   // software\microsoft\windows\currentversion\runonce
extern const char kShellFoldersKey[];
extern const char kCommonDesktop[];   // C:\Documents and Settings\All Users\Desktop
extern const char kCommonPrograms[];  // C:\Documents and Settings\All Users\Start Menu\Programs
extern const char kUserDesktop[];     // C:\WINDOWS\Desktop (9x)
extern const char kUserPrograms[];    // C:\WINDOWS\Start Menu\Programs (9x)

// ---- Texts and a whole installed product (interactive-mode tests) ----------

// The executable's string table, dialog template and icon come from its
// resource script; tests that show texts pass ExecutableStringTable() to
// sim::SetExecutableStrings.
#include "tests/native/resource_script.h"

// The registry key of the hook library's COM class; the simulated registration
// tool removes it when it is run with "-u -s" on an existing library.
extern const char kHookClassKey[];
// The registration tool as the system folder of a fresh machine holds it.
extern const char kRegistrationTool[];  // C:\WINDOWS\SYSTEM32\REGSVR32.EXE

// The product as its installer leaves it, around RecordProduct and
// RecordShellFolders:
//  - program folder: WKHOOK.DLL (in use: the running scheduler keeps it
//    loaded), WKSCHED.EXE (a program; with "/KILL" it ends the scheduler,
//    which releases WKHOOK.DLL), WKUI.DLL, README.TXT;
//  - data folder: First\Day1\CP1.DAT, Latest\CP2.DAT, Preserved\CP0.DAT,
//    WK\STATE.DAT, WKLOG.TXT;
//  - shortcuts of both families: "Waypoint Keeper.LNK" on the desktop and the
//    program group "Waypoint Keeper" (Waypoint Keeper.lnk, Uninstall.lnk);
//  - the hook library's COM class key and the registration tool;
//  - bystanders that no uninstall may touch (PlantBystanders).
void PlantInstalledProduct(const std::string& installFolder, const std::string& dataFolder);

// Other programs' files and records: C:\Program Files\Other\OTHER.EXE, an
// "Other.LNK" on both desktops, an "Other.lnk" in both Programs folders, the
// RunOnce value "OtherSetup" and the Run value "OtherTool".
void PlantBystanders();
// TRUE when every bystander of PlantBystanders is still in place.
bool BystandersIntact();

// ---- Long paths and call arguments (folder, cleanup and protection tests) --

// A Windows path of exactly `length` characters: `base`, then folders of 'd'
// characters separated by backslashes ("C:\dddd...\dddd"), with no final
// backslash; no folder name longer than 65 characters.
std::string PathOfLength(const std::string& base, size_t length);

// The first argument of a journal entry: "FindFirstFileA(C:\WK\*.*, {...}) = h1"
// gives "C:\WK\*.*".
std::string FirstArgument(const std::string& entry);
// The first argument of every journal entry of the calls named `name`, in order.
std::vector<std::string> FirstArguments(const std::string& name);

// A plain, hidden top-level window of this program (class "WKTestOwner"), to
// own dialogs and message boxes where the main window is not made: the
// simulated MessageBoxA and DialogBoxParamA refuse an owner that is no window.
HWND MakeTestWindow();

// A table row's label as a test name: its letters and digits, each word
// capitalised ("drive root, 9x" gives "DriveRoot9x"), so that ctest names
// every row of a TEST_P table by what it tries.
std::string CaseName(const std::string& label);
// A test name for a command line: letters as they are, "/" as Slash, "-" as
// Dash, anything else as "_"; "Empty" for no text.
std::string CommandLineCaseName(const char* commandLine);
