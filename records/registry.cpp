// Installation records: the settings key with the two folder values, the
// Add/Remove Programs entry, the Run value, the RunOnce value through which
// the uninstaller finishes after a restart, and the Shell Folders values.
//
// The order in which these records disappear is set by the callers and is
// relied on across the restart: the interactive run removes the
// Add/Remove Programs entry and the Run value and writes the RunOnce value,
// but never the settings; the cleanup run after the restart reads
// "InstallFolder" first and removes the settings last.
#include "records/registry.h"

#include "base/windows_version.h"

static const char kVendorKey[] = "Software\\Kestrova";
static const char kProductName[] = "Waypoint Keeper";
static const char kUninstallKey[] = "software\\microsoft\\windows\\currentversion\\uninstall";
static const char kRunKey[] = "software\\microsoft\\windows\\currentversion\\run";
static const char kRunOnceKey[] = "software\\microsoft\\windows\\currentversion\\runonce";
static const char kShellFoldersKey[] =
    "software\\microsoft\\windows\\currentversion\\explorer\\shell folders";
static const char kCurrentVersionKey[] = "software\\microsoft\\windows\\currentversion";

// Queries a value as text into `text` (room `size`), and its type into `type`. The registry
// delivers the bytes as stored: a value without a terminating zero is terminated here within the
// buffer, and a value that does not fit (or fills the buffer with no zero) reads as empty with
// ERROR_MORE_DATA, never as undefined bytes.
static LONG QueryText(HKEY key, const char* name, char* text, DWORD size, DWORD* type) {
    DWORD count = size;
    LONG status = RegQueryValueExA(key, name, NULL, type, reinterpret_cast<BYTE*>(text), &count);
    if (status != ERROR_SUCCESS) {
        text[0] = '\0';
        return status;
    }
    if (count < size) {
        text[count] = '\0';
    } else if (text[size - 1] != '\0') {
        text[0] = '\0';
        return ERROR_MORE_DATA;
    }
    return ERROR_SUCCESS;
}

// Reads the value `name` of the key `keyPath` of `root`, opened with
// `access`, as QueryText does: the status of opening the key when that
// fails, else of the query; `text` is empty unless the query succeeds.
static LONG ReadKeyText(HKEY root, const char* keyPath, REGSAM access, const char* name, char* text,
                        DWORD size, DWORD* type) {
    text[0] = '\0';
    HKEY key;
    LONG status = RegOpenKeyExA(root, keyPath, 0, access, &key);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    status = QueryText(key, name, text, size, type);
    RegCloseKey(key);
    return status;
}

static void ComposeSettingsKey(char* path) {
    wsprintfA(path, "%s\\%s", kVendorKey, kProductName);
}

// Only a string names a folder: a REG_DWORD whose bytes read "C:\" or a
// REG_BINARY holding the bytes of a path is no record of one, and reads as
// empty, as a missing value does. REG_EXPAND_SZ is taken as it stands.
static BOOL IsTextType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ;
}

static BOOL ReadSettingsFolder(const char* valueName, char* folder) {
    char settingsKey[MAX_PATH];
    char text[MAX_PATH];
    ComposeSettingsKey(settingsKey);
    DWORD type = REG_NONE;
    if (ReadKeyText(HKEY_LOCAL_MACHINE, settingsKey, KEY_QUERY_VALUE, valueName, text, sizeof(text),
                    &type) == ERROR_SUCCESS &&
        !IsTextType(type)) {
        text[0] = '\0';
    }
    lstrcpyA(folder, text);
    return folder[0] != '\0';
}

BOOL ReadInstallFolder(char* folder) {
    return ReadSettingsFolder("InstallFolder", folder);
}

BOOL ReadDataFolder(char* folder) {
    return ReadSettingsFolder("DataFolder", folder);
}

static LONG ReadShellFolder(const char* name9x, const char* nameNT, char* folder, DWORD size) {
    BOOL windows9x = IsWindows9x();
    HKEY root = windows9x ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    const char* name = windows9x ? name9x : nameNT;
    DWORD type;
    return ReadKeyText(root, kShellFoldersKey, KEY_QUERY_VALUE, name, folder, size, &type);
}

LONG ReadDesktopFolder(char* folder, DWORD size) {
    return ReadShellFolder("desktop", "Common Desktop", folder, size);
}

LONG ReadProgramsFolder(char* folder, DWORD size) {
    return ReadShellFolder("programs", "Common Programs", folder, size);
}

// RegDeleteKeyA (a subkey) or RegDeleteValueA (a value).
typedef LSTATUS(WINAPI* Deletion)(HKEY key, LPCSTR name);

// Deletes `name` in the HKLM key `keyPath`, opened with `access`, by
// `deletion`: the status of opening the key when that fails, else of the
// deletion.
static LONG DeleteInMachineKey(const char* keyPath, REGSAM access, Deletion deletion,
                               const char* name) {
    HKEY key;
    LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, access, &key);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    status = deletion(key, name);
    RegCloseKey(key);
    return status;
}

// Deletes the value `name` of the HKLM key `keyPath` (see DeleteInMachineKey).
static LONG DeleteMachineValue(const char* keyPath, const char* name) {
    return DeleteInMachineKey(keyPath, KEY_SET_VALUE, RegDeleteValueA, name);
}

// Deletes the values `names` of the HKLM key `keyPath`, in their order, when
// the key opens with `access`; what each deletion answers is not asked.
template <int Count>
static void DeleteMachineValues(const char* keyPath, REGSAM access,
                                const char* const (&names)[Count]) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, access, &key) == ERROR_SUCCESS) {
        for (int i = 0; i < Count; ++i) {
            RegDeleteValueA(key, names[i]);
        }
        RegCloseKey(key);
    }
}

LONG RemoveUninstallEntry() {
    static const char* const kEntryValues[] = {"DisplayName", "UninstallString",
                                               "QuietUninstallString"};
    char entryKey[MAX_PATH];
    wsprintfA(entryKey, "%s\\%s", kUninstallKey, kProductName);
    DeleteMachineValues(entryKey, KEY_ALL_ACCESS, kEntryValues);
    return DeleteInMachineKey(kUninstallKey, KEY_ALL_ACCESS, RegDeleteKeyA, kProductName);
}

LONG RemoveProductSettings() {
    char settingsKey[MAX_PATH];
    ComposeSettingsKey(settingsKey);
    // The vendor subkey is "WaypointKeeper", without a blank: not the settings
    // key "Waypoint Keeper", which stays, emptied of its two values.
    HKEY key;
    LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kVendorKey, 0, KEY_SET_VALUE, &key);
    if (status == ERROR_SUCCESS) {
        RegDeleteKeyA(key, "WaypointKeeper");
        RegCloseKey(key);
    }
    // "InstallFolder" goes last: while it is there, a cleanup run that a cut
    // interrupted here still finds the product and finishes.
    static const char* const kSettingsValues[] = {"DataFolder", "InstallFolder"};
    DeleteMachineValues(settingsKey, KEY_SET_VALUE, kSettingsValues);
    return status;
}

LONG RemoveRunEntry() {
    return DeleteMachineValue(kRunKey, "WaypointKeeper");
}

LONG WriteRunOnceValue(const char* name, const char* data) {
    HKEY key;
    DWORD disposition;
    LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRunOnceKey, 0, NULL, REG_OPTION_NON_VOLATILE,
                                  KEY_WRITE, NULL, &key, &disposition);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    status = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                            lstrlenA(data) + 1);
    RegCloseKey(key);
    return status;
}

LONG RemoveRunOnceValue(const char* name) {
    return DeleteMachineValue(kRunOnceKey, name);
}

// Opens `path` under HKLM with `access` and closes it at once. A key that
// does not exist is no refusal: the step that would change it has nothing to
// do.
static LONG CheckKeyAccess(const char* path, REGSAM access) {
    HKEY key;
    LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, access, &key);
    if (status == ERROR_SUCCESS) {
        RegCloseKey(key);
    }
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

LONG CheckProductRecordAccess() {
    char entryKey[MAX_PATH];
    char settingsKey[MAX_PATH];
    char vendorSubkey[MAX_PATH];
    wsprintfA(entryKey, "%s\\%s", kUninstallKey, kProductName);
    ComposeSettingsKey(settingsKey);
    wsprintfA(vendorSubkey, "%s\\WaypointKeeper", kVendorKey);
    // The access each removal opens its key with; RegDeleteKeyA needs DELETE
    // on the key it deletes, RegCreateKeyExA on RunOnce KEY_WRITE.
    struct KeyAccess {
        const char* path;
        REGSAM access;
    };
    const KeyAccess keys[] = {
        {entryKey, KEY_ALL_ACCESS},
        {kUninstallKey, KEY_ALL_ACCESS},
        {kRunKey, KEY_SET_VALUE},
        {kRunOnceKey, KEY_WRITE},
        {settingsKey, KEY_QUERY_VALUE | KEY_SET_VALUE},
        {kVendorKey, KEY_SET_VALUE},
        {vendorSubkey, DELETE},
    };
    for (const KeyAccess& key : keys) {
        LONG status = CheckKeyAccess(key.path, key.access);
        if (status != ERROR_SUCCESS) {
            return status;
        }
    }
    return ERROR_SUCCESS;
}

LONG ReadWindowsFolderValue(const char* name, char* folder, DWORD size, REGSAM view) {
    DWORD type;
    return ReadKeyText(HKEY_LOCAL_MACHINE, kCurrentVersionKey, KEY_QUERY_VALUE | view, name, folder,
                       size, &type);
}

BOOL AnyShellFolder(HKEY root, ShellFolderVisitor visit, void* context) {
    HKEY key;
    if (RegOpenKeyExA(root, kShellFoldersKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return FALSE;
    }
    BOOL found = FALSE;
    for (DWORD index = 0; !found; ++index) {
        char name[MAX_PATH];
        char folder[MAX_PATH];
        DWORD nameSize = sizeof(name);
        DWORD folderSize = sizeof(folder) - 1;
        DWORD type = 0;
        LONG status = RegEnumValueA(key, index, name, &nameSize, NULL, &type,
                                    reinterpret_cast<BYTE*>(folder), &folderSize);
        if (status == ERROR_NO_MORE_ITEMS) {
            break;
        }
        // A value too long for a path, or of another type, names no folder.
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
            continue;
        }
        folder[folderSize] = '\0';
        found = folder[0] != '\0' && visit(folder, context);
    }
    RegCloseKey(key);
    return found;
}
