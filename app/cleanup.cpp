// Cleanup mode, run once after the restart, without any window, message box
// or language module.
//
// By now the system has deleted the files that were in use during the
// uninstall. The order matters: "InstallFolder" is read first, because it is
// the only record of where the program folder is; the product's settings are
// removed only after the folder has been pruned, so that an interrupted
// cleanup can run again. Each step is tried once and the sequence goes on
// whatever a step achieved.
#include "app/cleanup.h"

#include "base/app_state.h"
#include "base/paths.h"
#include "files/folders.h"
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

void RunPostRestartCleanup() {
    char path[MAX_PATH];  // first the hook library, then the information file
    if (!ReadInstallFolder(AppState.InstallFolder)) {
        return;
    }
    DeleteHookLibrary(path);
    PruneEmptyFolders(AppState.InstallFolder);  // stops at a protected folder
    RemoveProductSettings();
    DeleteInformationFile(path);
}
