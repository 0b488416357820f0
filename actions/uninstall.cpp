// UninstallProduct: the nine steps, in this order, each at most once, none
// stopping the others:
//  1. the RunOnce value "WKCleanup" that starts cleanup mode after the restart;
//  2. the desktop shortcut and the Programs entry;
//  3. the Run value;
//  4. the hook library's COM registration, through the registration tool;
//  5. the product's scheduler, stopped with "/KILL" and waited for;
//  6. with RemoveData: the data folder's known contents, then the folder;
//  7. the files directly in the program folder;
//  8. with RemoveData: the program folder and its parents that are left empty;
//  9. the Add/Remove Programs entry.
//
// What the order rests on: an interrupted uninstall must never look finished.
//  - the RunOnce value comes before the first change, so that after a cut at
//    any later moment the cleanup runs at the next logon; that cleanup leaves
//    a product that is still installed as it finds it;
//  - the Add/Remove Programs entry goes last, after every step that deletes
//    files: until then the product stays listed, and its entry starts this
//    uninstall again, which finishes the job;
//  - the hook library and the scheduler are files of the program folder: they
//    are used (steps 4 and 5) before step 7 deletes the folder's files;
//  - the product's settings are not touched: the cleanup run reads
//    "InstallFolder" to find the program folder and removes them itself;
//  - the data folder goes before the program folder is pruned, so a data
//    folder inside the program folder is already gone when step 8 looks.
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

static void RemoveDataFolder() {
    if (!AppState.RemoveData || IsProtectedFolder(AppState.DataFolder)) {
        return;
    }
    RemoveDataFolders(AppState.DataFolder);
    RemoveDirectoryA(AppState.DataFolder);  // only when nothing else is left in it
}

static void EmptyProgramFolder() {
    if (!IsProtectedFolder(AppState.InstallFolder)) {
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
    RunStep(kStepCleanupRun, RegisterCleanupRun);
    RunStep(kStepShortcuts, RemoveShortcuts);
    RunStep(kStepRunValue, RemoveRunValue);
    RunStep(kStepUnregisterHook, UnregisterHookLibrary);
    RunStep(kStepStopScheduler, StopScheduler);
    RunStep(kStepRemoveData, RemoveDataFolder);
    RunStep(kStepProgramFiles, EmptyProgramFolder);
    RunStep(kStepPruneProgramFolder, PruneProgramFolder);
    RunStep(kStepUninstallEntry, RemoveAddRemoveProgramsEntry);
}
