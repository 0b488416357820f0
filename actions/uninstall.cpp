// UninstallProduct: the nine steps, in this order, each at most once, none
// stopping the others:
//  1. the desktop shortcut and the Programs entry;
//  2. the Add/Remove Programs entry;
//  3. the Run value;
//  4. the hook library's COM registration, through the registration tool;
//  5. the RunOnce value "WKCleanup" that starts cleanup mode after the restart;
//  6. the product's scheduler, stopped with "/KILL" and waited for;
//  7. with RemoveData: the data folder's known contents, then the folder;
//  8. the files directly in the program folder;
//  9. with RemoveData: the program folder and its parents that are left empty.
//
// What the order rests on:
//  - the hook library and the scheduler are files of the program folder: they
//    are used (steps 4 and 6) before step 8 deletes the folder's files;
//  - the RunOnce value is in place before any file is deleted (steps 7 to 9),
//    so an interrupted uninstall still finishes after the next restart;
//  - the product's settings are not touched: the cleanup run reads
//    "InstallFolder" to find the program folder and removes them itself;
//  - the data folder goes before the program folder is pruned, so a data
//    folder inside the program folder is already gone when step 9 looks.
//
// The folders come from the registry and are checked before anything in them
// is deleted: a protected program or data folder (a drive root, the Windows
// folder, the desktop, a relative path...) loses nothing, and a relative
// program folder starts no program, since it would run whatever lies in the
// current folder under that name; nor does one whose text holds a character
// no path may hold (a "?" where the code page lacked a character, a quote
// that would end the quoted path of the command line...).
#include "actions/uninstall.h"

#include "actions/external.h"
#include "base/app_state.h"
#include "base/events.h"
#include "base/paths.h"
#include "files/folders.h"
#include "files/protected.h"
#include "files/shortcuts.h"
#include "records/registry.h"

// The Add/Remove Programs entry and the Run value, whose statuses no step reads.
static void RemoveAddRemoveProgramsEntry() {
    RemoveUninstallEntry();
}

static void RemoveRunValue() {
    RemoveRunEntry();
}

static void UnregisterHookLibrary() {
    char hookPath[MAX_PATH];
    if (IsWellFormedFolder(AppState.InstallFolder) &&
        JoinFolderFile(hookPath, AppState.InstallFolder, "WKHOOK.DLL")) {
        UnregisterServer(hookPath);
    }
}

static void RegisterCleanupRun() {
    char ownPath[MAX_PATH];
    char command[kCleanupCommandRoom];
    DWORD length = GetModuleFileNameA(AppState.Instance, ownPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return;
    }
    if (BuildCommandLine(command, kCleanupCommandRoom, ownPath, kCleanupSwitch)) {
        WriteRunOnceValue("WKCleanup", command);
    }
}

static void StopScheduler() {
    char schedulerPath[MAX_PATH];
    if (IsWellFormedFolder(AppState.InstallFolder) &&
        JoinFolderFile(schedulerPath, AppState.InstallFolder, "WKSCHED.EXE")) {
        RunAndWait(schedulerPath, "/KILL");
    }
}

// A protected folder loses nothing, and the log says so.
static BOOL IsProtectedAndTold(const char* folder) {
    if (!IsProtectedFolder(folder)) {
        return FALSE;
    }
    TellEntryLeft(folder, kLeftProtectedFolder, 0);
    return TRUE;
}

static void RemoveDataFolder() {
    if (!AppState.RemoveData || IsProtectedAndTold(AppState.DataFolder)) {
        return;
    }
    RemoveDataFolders(AppState.DataFolder);
    // Only when nothing else is left in it.
    TellRemoval(AppState.DataFolder, TRUE, RemoveDirectoryA(AppState.DataFolder));
}

static void EmptyProgramFolder() {
    if (!IsProtectedAndTold(AppState.InstallFolder)) {
        EmptyFolder(AppState.InstallFolder, FALSE);
    }
}

static void PruneProgramFolder() {
    if (AppState.RemoveData && !IsProtectedFolder(AppState.InstallFolder)) {
        PruneEmptyFolders(AppState.InstallFolder);
    }
}

// One step, told to the listeners (the log, the progress window) as it
// begins and ends.
static void RunStep(int step, void (*operation)()) {
    TellStepBegins(step);
    operation();
    TellStepEnds(step);
}

void UninstallProduct() {
    RunStep(kStepShortcuts, RemoveShortcuts);
    RunStep(kStepUninstallEntry, RemoveAddRemoveProgramsEntry);
    RunStep(kStepRunValue, RemoveRunValue);
    RunStep(kStepUnregisterHook, UnregisterHookLibrary);
    RunStep(kStepCleanupRun, RegisterCleanupRun);
    RunStep(kStepStopScheduler, StopScheduler);
    RunStep(kStepRemoveData, RemoveDataFolder);
    RunStep(kStepProgramFiles, EmptyProgramFolder);
    RunStep(kStepPruneProgramFolder, PruneProgramFolder);
}
