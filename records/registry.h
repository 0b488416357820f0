// Installation records: every registry key and value the uninstaller touches.
//
// Each operation is self-contained: it opens the keys it needs, acts, closes
// every key it opened and returns; nothing survives from one call to the next.
// Registry operations return the Win32 status (ERROR_SUCCESS, 0, on success),
// except the two folder readers, which return TRUE when the text read is
// non-empty.
#pragma once

#include "platform/win32.h"

// The product's program folder and data folder, from the settings key
// HKLM\Software\Kestrova\Waypoint Keeper, into a MAX_PATH buffer. The output
// is always written: empty when the key or value is missing, when the value
// is no string (REG_SZ, or REG_EXPAND_SZ read unexpanded), and also when the
// value is longer than 259 characters (it is then not a usable path).
BOOL ReadInstallFolder(char* folder);
BOOL ReadDataFolder(char* folder);

// The desktop and the Programs folder of the Start menu: the user's own on
// Windows 95, 98 and Me (HKCU, "desktop" / "programs"), the ones shared by all
// users on the NT family (HKLM, "Common Desktop" / "Common Programs"). The
// output is emptied first and holds the folder only when the result is 0.
LONG ReadDesktopFolder(char* folder, DWORD size);
LONG ReadProgramsFolder(char* folder, DWORD size);

// Takes the product's entry out of Add/Remove Programs: its values first, so
// that a key that cannot be deleted at least names no program any more, then
// the key. The status of deleting the entry key (or of opening the uninstall
// key when that failed).
LONG RemoveUninstallEntry();

// Deletes the vendor subkey "WaypointKeeper", then "DataFolder" and, last,
// "InstallFolder" from the settings key (which stays). The status of opening
// the vendor key.
LONG RemoveProductSettings();

// Deletes the product's value "WaypointKeeper" under the Run key.
LONG RemoveRunEntry();

// Writes a REG_SZ value under the RunOnce key, creating the key when missing.
LONG WriteRunOnceValue(const char* name, const char* data);

// Deletes a value under the RunOnce key (a run that finished without a restart
// takes back the command it had left for the next start-up).
LONG RemoveRunOnceValue(const char* name);

// Whether this run may change the product's records under HKLM: each key that
// an uninstall changes is opened with the access the change will need, and
// closed again; nothing is written. ERROR_SUCCESS when every key that exists
// grants it (a missing key is no refusal), otherwise the first refusal's
// status (ERROR_ACCESS_DENIED for a user who is not an administrator).
LONG CheckProductRecordAccess();

// For the protected-folder rule: the folders that Windows itself records,
// such as "ProgramFilesDir" or "CommonFilesDir" under HKLM's current-version
// key, read in the view this program sees (`view` 0) or, under WOW64 only,
// in the 64-bit one (`view` KEY_WOW64_64KEY: "ProgramW6432Dir",
// "CommonW6432Dir"); Windows 2000 refuses that flag and 9x ignores it.
LONG ReadWindowsFolderValue(const char* name, char* folder, DWORD size, REGSAM view);
// Calls `visit` with each folder that the Shell Folders key under `root`
// names, until `visit` returns TRUE; returns TRUE when it did.
typedef BOOL (*ShellFolderVisitor)(const char* folder, void* context);
BOOL AnyShellFolder(HKEY root, ShellFolderVisitor visit, void* context);
