// Cleanup mode, run once after the restart, without any window, message box
// or language module.
//
// By now the system has deleted the files that were in use during the
// uninstall. The order matters: "InstallFolder" is read first, because it is
// the only record of where the program folder is; the product's settings are
// removed only after the folder has been pruned, so that an interrupted
// cleanup can run again. That record is never removed while what it records
// still exists: when the prune stopped at the program folder because
// something is left in it (the power failed while the uninstall was emptying
// it, or a file stayed in use), the settings and the information file stay,
// so that the uninstaller started again finds the product and finishes the
// job. Each step is tried once and the sequence goes on whatever a step
// achieved.
#include "app/cleanup.h"

#include "app/app_state.h"
#include "files/folders.h"
#include "files/paths.h"
#include "files/protected.h"
#include "records/registry.h"

// The hook library is the one named file that goes even from a protected
// folder (a drive root holds D:\WKHOOK.DLL); a relative folder would name a
// file in whatever the current folder is, so nothing is deleted then.
static void DeleteHookLibrary(char* path) {
    if (IsAbsolutePath(AppState.InstallFolder) &&
        JoinFolderFile(path, AppState.InstallFolder, "WKHOOK.DLL")) {
        DeleteFileA(path);
    }
}

// The information file at the root of the Windows drive.
static void DeleteInformationFile(char* path) {
    UINT length = GetWindowsDirectoryA(path, MAX_PATH);
    if (length < 3 || length >= MAX_PATH) {
        return;
    }
    path[3] = '\0';
    lstrcatA(path, "WKINFO.TXT");
    DeleteFileA(path);
}

// The program folder is gone when the system says there is no such file or
// path. A folder that cannot be examined for another reason (access denied, a
// drive that is not ready, a share that does not answer) may still hold the
// product, so it is not gone. A protected folder counts as gone: it is never
// pruned, and the product's files in it, the hook library and what the
// uninstall emptied, were all that could go.
static BOOL IsProgramFolderGone(const char* folder) {
    if (IsProtectedFolder(folder)) {
        return TRUE;
    }
    if (GetFileAttributesA(folder) != INVALID_FILE_ATTRIBUTES) {
        return FALSE;
    }
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

void RunPostRestartCleanup() {
    char path[MAX_PATH];  // first the hook library, then the information file
    if (!ReadInstallFolder(AppState.InstallFolder)) {
        return;
    }
    DeleteHookLibrary(path);
    PruneEmptyFolders(AppState.InstallFolder);  // stops at a protected folder
    if (!IsProgramFolderGone(AppState.InstallFolder)) {
        return;
    }
    RemoveProductSettings();
    DeleteInformationFile(path);
}
