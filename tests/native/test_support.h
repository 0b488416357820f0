// Shared set-up of the native tests: a fresh simulated machine and a fresh
// AppState for every test, and the sample installation's records.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "platform/sim/sim.h"

// Every native test derives from this: the machine is new, AppState is zero,
// Instance is the simulated executable.
class MachineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// The product's records as its installer leaves them: settings key values,
// vendor subkey, Add/Remove Programs entry, Run value.
void RecordProduct(const std::string& installFolder, const std::string& dataFolder);

// The Shell Folders values of both families (NT: HKLM "Common Desktop",
// "Common Programs"; 9x: HKCU "desktop", "programs") and the folders themselves.
void RecordShellFolders();

// Journal lines whose text contains `part`.
std::vector<std::string> JournalContaining(const std::string& part);

extern const char kSettingsKey[];   // Software\Kestrova\Waypoint Keeper
extern const char kVendorKey[];     // Software\Kestrova
extern const char kEntryKey[];      // ...\uninstall\Waypoint Keeper
extern const char kRunKey[];        // software\microsoft\windows\currentversion\run
extern const char kRunOnceKey[];    // software\microsoft\windows\currentversion\runonce
extern const char kShellFoldersKey[];
extern const char kCommonDesktop[];   // C:\Documents and Settings\All Users\Desktop
extern const char kCommonPrograms[];  // C:\Documents and Settings\All Users\Start Menu\Programs
extern const char kUserDesktop[];     // C:\WINDOWS\Desktop (9x)
extern const char kUserPrograms[];    // C:\WINDOWS\Start Menu\Programs (9x)
