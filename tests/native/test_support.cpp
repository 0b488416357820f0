#include "tests/native/test_support.h"

const char kSettingsKey[] = "Software\\Kestrova\\Waypoint Keeper";
const char kVendorKey[] = "Software\\Kestrova";
const char kEntryKey[] = "software\\microsoft\\windows\\currentversion\\uninstall\\Waypoint Keeper";
const char kRunKey[] = "software\\microsoft\\windows\\currentversion\\run";
const char kRunOnceKey[] = "software\\microsoft\\windows\\currentversion\\runonce";
const char kShellFoldersKey[] = "software\\microsoft\\windows\\currentversion\\explorer\\shell folders";
const char kCommonDesktop[] = "C:\\Documents and Settings\\All Users\\Desktop";
const char kCommonPrograms[] = "C:\\Documents and Settings\\All Users\\Start Menu\\Programs";
const char kUserDesktop[] = "C:\\WINDOWS\\Desktop";
const char kUserPrograms[] = "C:\\WINDOWS\\Start Menu\\Programs";

void MachineTest::SetUp() {
    sim::Reset();
    ResetAppState();
    AppState.Instance = sim::ExecutableModule();
}

void MachineTest::TearDown() {
    ResetAppState();
}

void RecordProduct(const std::string& installFolder, const std::string& dataFolder) {
    sim::RegSetText(HKEY_LOCAL_MACHINE, kSettingsKey, "InstallFolder", installFolder);
    sim::RegSetText(HKEY_LOCAL_MACHINE, kSettingsKey, "DataFolder", dataFolder);
    sim::RegCreateKey(HKEY_LOCAL_MACHINE, std::string(kVendorKey) + "\\WaypointKeeper");
    sim::RegSetText(HKEY_LOCAL_MACHINE, kEntryKey, "DisplayName", "Waypoint Keeper");
    sim::RegSetText(HKEY_LOCAL_MACHINE, kEntryKey, "UninstallString",
                    "\"C:\\WINDOWS\\WKUNINSTALL.EXE\"");
    sim::RegSetText(HKEY_LOCAL_MACHINE, kRunKey, "WaypointKeeper", installFolder + "\\WKSCHED.EXE");
}

void RecordShellFolders() {
    sim::RegSetText(HKEY_LOCAL_MACHINE, kShellFoldersKey, "Common Desktop", kCommonDesktop);
    sim::RegSetText(HKEY_LOCAL_MACHINE, kShellFoldersKey, "Common Programs", kCommonPrograms);
    sim::RegSetText(HKEY_CURRENT_USER, kShellFoldersKey, "desktop", kUserDesktop);
    sim::RegSetText(HKEY_CURRENT_USER, kShellFoldersKey, "programs", kUserPrograms);
    sim::MakeFolder(kCommonDesktop);
    sim::MakeFolder(kCommonPrograms);
    sim::MakeFolder(kUserDesktop);
    sim::MakeFolder(kUserPrograms);
}

std::vector<std::string> JournalContaining(const std::string& part) {
    std::vector<std::string> lines;
    for (const std::string& line : sim::Journal()) {
        if (line.find(part) != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}
