// Cleanup mode, run once after the restart, without any window, message box
// or language module.
//
// By now the system has deleted the files that were in use during the
// uninstall. The order matters: "InstallFolder" is read first, because it is
// the only record of where the program folder is; the product's settings are
// removed only after the folder has been pruned, so that an interrupted
// cleanup can run again. That record is never removed while what it records
// still exists: when the program folder still holds the product's files (the
// power failed before or while the uninstall emptied it, or a file stayed in
// use), the settings and the information file stay, so that the uninstaller
// started again finds the product and finishes the job. Each step is tried once and the sequence
// goes on whatever a step achieved.
#include "app/cleanup.h"

#include "base/app_state.h"
#include "base/events.h"
#include "base/paths.h"
#include "files/folders.h"
#include "files/protected.h"
#include "records/registry.h"

// The hook library is the one named file that goes even from a protected
// folder (a drive root holds D:\WKHOOK.DLL); a relative folder would name a
// file in whatever the current folder is, and a folder text with a character
// no path may hold ("?", "*", ...) names no folder of the product, so nothing
// is deleted then.
static void DeleteHookLibrary(char* path) {
    if (IsWellFormedFolder(AppState.InstallFolder) &&
        JoinFolderFile(path, AppState.InstallFolder, "WKHOOK.DLL")) {
        TellRemoval(path, FALSE, DeleteFileA(path));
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
    TellRemoval(path, FALSE, DeleteFileA(path));
}

// The record of the product stays while its program folder still holds the
// product: the files that the uninstall deletes from it (a cut before or
// while the uninstall emptied it, a file that could not be deleted). What the
// uninstall never deletes there, subfolders such as a data folder the user
// kept and dot-files, does not hold the record, or it would stay for ever. A
// protected folder never holds it either: it is never emptied or pruned, so
// the product's files in it, the hook library and what the uninstall
// emptied, were all that could go.
static BOOL HoldsTheProduct(const char* folder) {
    return !IsProtectedFolder(folder) && HoldsFilesToRemove(folder);
}

void RunPostRestartCleanup() {
    char path[MAX_PATH];  // first the hook library, then the information file
    if (!ReadInstallFolder(AppState.InstallFolder)) {
        return;
    }
    TellStepBegins(kStepDeleteHookLibrary);
    DeleteHookLibrary(path);
    TellStepEnds(kStepDeleteHookLibrary);
    TellStepBegins(kStepPruneAfterRestart);
    PruneEmptyFolders(AppState.InstallFolder);  // stops at a protected folder
    TellStepEnds(kStepPruneAfterRestart);
    if (HoldsTheProduct(AppState.InstallFolder)) {
        TellEntryLeft(AppState.InstallFolder, kLeftHoldsProduct, 0);
        return;  // the uninstaller started again finds the product and finishes the job
    }
    TellStepBegins(kStepRemoveSettings);
    RemoveProductSettings();
    TellStepEnds(kStepRemoveSettings);
    TellStepBegins(kStepDeleteInformationFile);
    DeleteInformationFile(path);
    TellStepEnds(kStepDeleteInformationFile);
}
