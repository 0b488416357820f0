// Cleanup mode, run once after the restart, without any window, message box
// or language module. By now the system has deleted the files that were in
// use during the uninstall.
//
// The uninstall registers this run before its first change, so a cut at any
// moment of it brings this run at the next logon. The order:
//  1. "InstallFolder" is read first: it is the only record of where the
//     program folder is. The folder is judged by where its links lead and
//     held (files/judge.h) before anything in it is looked at or deleted, and
//     stays held until the run ends; the steps work in the judged path.
//  2. While the program folder still holds the product's files besides the
//     hook library (the power failed before or while the uninstall emptied
//     it), the product is still installed and must keep working: nothing at
//     all is deleted, the hook library included, and its Add/Remove Programs
//     entry still starts the uninstall that finishes it.
//  3. kFileSteps: the hook library goes and the folder chain is pruned.
//  4. While the folder still holds the product (a file stayed in use), the
//     records stay, so that the uninstaller started again finds the product.
//  5. kRecordSteps: the records go last, each after what it stands for: the
//     information file, then the settings (a cut between the two leaves the
//     settings, which a later run still finishes), then the Add/Remove
//     Programs entry, in case a cut came between the uninstall's last file
//     step and its removal of the entry: no entry may point at an uninstall
//     that has nothing left to do.
// Each step is tried once and the sequence goes on whatever a step achieved.
#include "app/cleanup.h"

#include "actions/uninstall.h"
#include "base/app_state.h"
#include "base/errors.h"
#include "base/events.h"
#include "base/paths.h"
#include "files/folders.h"
#include "files/hold.h"
#include "files/judge.h"
#include "records/registry.h"

// The hook library is the one named file that goes even from a protected
// folder (a drive root holds D:\WKHOOK.DLL); a relative folder would name a
// file in whatever the current folder is, a folder text with a character no
// path may hold ("?", "*", ...) names no folder of the product, and a link
// that is not followed leads to another program's folder: the judged path is
// then empty and nothing is deleted.
static void DeleteHookLibrary() {
    char path[MAX_PATH];
    if (AppState.Program.Path[0] != '\0' &&
        JoinFolderFile(path, AppState.Program.Path, kHookLibraryName)) {
        TellRemoval(path, FALSE, DeleteFileA(path));
    }
}

// The information file at the root of the Windows drive.
static void DeleteInformationFile() {
    char path[MAX_PATH];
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
// while the uninstall emptied it, a file that could not be deleted).
//  - What the uninstall never deletes there, subfolders such as a data
//    folder the user kept and dot-files, does not hold the record, or it
//    would stay for ever.
//  - A protected folder never holds it either: it is never emptied or
//    pruned, so the product's files in it, the hook library and what the
//    uninstall emptied, were all that could go.
//  - A folder that could not be held for another reason than that it is gone
//    may hold anything, as one that cannot be listed.
// `besides` names a file that does not count ("" for none).
static BOOL HoldsTheProduct(const JudgedFolder* folder, const char* besides) {
    DWORD error = folder->NotHeldError;
    if (error != 0) {
        return !IsAlreadyGone(error);
    }
    return !folder->Protected && HoldsFilesToRemoveBesides(folder->Path, besides);
}

static void PruneProgramFolderAfterRestart() {
    if (!AppState.Program.Protected) {
        PruneEmptyFolders(AppState.Program.Path, &AppState.Program);
    }
}

static void RemoveSettings() {
    RemoveProductSettings();
}

// The files of the product, once it is no longer installed.
static const RunStep kFileSteps[] = {
    {DeleteHookLibrary, "hook library", 0, FALSE},
    {PruneProgramFolderAfterRestart, "prune after the restart", 0, FALSE},
};

// The records of the product, once its program folder holds none of it.
static const RunStep kRecordSteps[] = {
    {DeleteInformationFile, "information file", 0, FALSE},
    {RemoveSettings, "settings", 0, FALSE},
    kUninstallEntryStep,
};

// Steps 2 to 5 of the order above, in the judged and held program folder.
static void CleanUpJudgedFolder() {
    if (HoldsTheProduct(&AppState.Program, kHookLibraryName)) {
        TellEntryLeft(AppState.InstallFolder, kLeftHoldsProduct, 0);
        return;  // still installed
    }
    PerformSteps(kFileSteps, sizeof(kFileSteps) / sizeof(kFileSteps[0]));
    if (HoldsTheProduct(&AppState.Program, "")) {
        TellEntryLeft(AppState.InstallFolder, kLeftHoldsProduct, 0);
        return;  // the uninstaller started again finds the product and finishes the job
    }
    PerformSteps(kRecordSteps, sizeof(kRecordSteps) / sizeof(kRecordSteps[0]));
}

void RunPostRestartCleanup() {
    if (!ReadInstallFolder(AppState.InstallFolder)) {
        return;
    }
    JudgeFolder(AppState.InstallFolder, &AppState.Program);
    CleanUpJudgedFolder();
    ReleaseHolds(&AppState.Program);  // the one end of the run
}
