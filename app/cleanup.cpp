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
// goes on whatever a step achieved. The program folder is judged by where its
// links lead and held (files/judge.h) before its hook library is deleted, and
// released once it is pruned; the steps work in the judged path.
#include "app/cleanup.h"

#include "base/app_state.h"
#include "base/events.h"
#include "base/paths.h"
#include "files/folders.h"
#include "files/judge.h"
#include "records/registry.h"

// The hook library is the one named file that goes even from a protected
// folder (a drive root holds D:\WKHOOK.DLL); a relative folder would name a
// file in whatever the current folder is, a folder text with a character no
// path may hold ("?", "*", ...) names no folder of the product, and a link
// that is not followed leads to another program's folder: the judged path is
// then empty and nothing is deleted.
static void DeleteHookLibrary(char* path) {
    if (AppState.Program.Path[0] != '\0' &&
        JoinFolderFile(path, AppState.Program.Path, "WKHOOK.DLL")) {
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

// The record of the product stays while its program folder still holds the
// product: the files that the uninstall deletes from it (a cut before or
// while the uninstall emptied it, a file that could not be deleted). What the
// uninstall never deletes there, subfolders such as a data folder the user
// kept and dot-files, does not hold the record, or it would stay for ever. A
// protected folder never holds it either: it is never emptied or pruned, so
// the product's files in it, the hook library and what the uninstall
// emptied, were all that could go.
// A folder that could not be held for another reason than that it is gone
// may hold anything, as one that cannot be listed.
static BOOL HoldsTheProduct(const JudgedFolder* folder) {
    DWORD error = folder->NotHeldError;
    if (error != 0) {
        return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
    }
    return !folder->Protected && HoldsFilesToRemove(folder->Path);
}

void RunPostRestartCleanup() {
    char path[MAX_PATH];  // first the hook library, then the information file
    if (!ReadInstallFolder(AppState.InstallFolder)) {
        return;
    }
    JudgeFolder(AppState.InstallFolder, &AppState.Program);  // held until the folder's last use
    TellStepBegins(kStepDeleteHookLibrary);
    DeleteHookLibrary(path);
    TellStepEnds(kStepDeleteHookLibrary);
    TellStepBegins(kStepPruneAfterRestart);
    if (!AppState.Program.Protected) {
        PruneEmptyFolders(AppState.Program.Path, &AppState.Program);
    }
    TellStepEnds(kStepPruneAfterRestart);
    BOOL holdsTheProduct = HoldsTheProduct(&AppState.Program);
    ReleaseHolds(&AppState.Program);
    if (holdsTheProduct) {
        return;  // the uninstaller started again finds the product and finishes the job
    }
    TellStepBegins(kStepRemoveSettings);
    RemoveProductSettings();
    TellStepEnds(kStepRemoveSettings);
    TellStepBegins(kStepDeleteInformationFile);
    DeleteInformationFile(path);
    TellStepEnds(kStepDeleteInformationFile);
}
