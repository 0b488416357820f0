// UninstallProduct: the steps of kUninstallSteps below, in their order, each
// at most once, none stopping the others.
//
// What the order rests on: an interrupted uninstall must never look finished.
//  - the RunOnce value comes before the first change, so that after a cut at
//    any later moment the cleanup runs at the next logon; that cleanup leaves
//    a product that is still installed as it finds it;
//  - the Add/Remove Programs entry goes last, after every step that deletes
//    files: until then the product stays listed, and its entry starts this
//    uninstall again, which finishes the job;
//  - the hook library and the scheduler are files of the program folder: they
//    are used before the step that deletes the folder's files;
//  - the product's settings are not touched: the cleanup run reads
//    "InstallFolder" to find the program folder and removes them itself;
//  - the data folder goes before the program folder is pruned, so a data
//    folder inside the program folder is already gone when the pruning looks.
//
// The folders come from the registry and are judged before anything in them
// is deleted (files/judge.h: where their links lead, and held from then on);
// the steps work in the judged paths. A protected program or data folder (a
// drive root, the Windows folder, the desktop, a relative path, a link to
// any of those or one made by another user...) loses nothing, and a relative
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
#include "files/hold.h"
#include "files/judge.h"
#include "files/shortcuts.h"
#include "records/registry.h"
#include "texts/messages.h"

// The Add/Remove Programs entry and the Run value, whose statuses no step reads.
void RemoveAddRemoveProgramsEntry() {
    RemoveUninstallEntry();
}

static void RemoveRunValue() {
    RemoveRunEntry();
}

static void UnregisterHookLibrary() {
    char hookPath[MAX_PATH];
    if (AppState.Program.Path[0] != '\0' &&
        JoinFolderFile(hookPath, AppState.Program.Path, kHookLibraryName)) {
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
        WriteRunOnceValue(kCleanupRunValueName, command);
    }
}

static void StopScheduler() {
    char schedulerPath[MAX_PATH];
    if (AppState.Program.Path[0] != '\0' &&
        JoinFolderFile(schedulerPath, AppState.Program.Path, "WKSCHED.EXE")) {
        RunAndWait(schedulerPath, "/KILL");
    }
}

static void RemoveDataFolder() {
    JudgedFolder* data = &AppState.Data;
    if (AppState.RemoveData && !data->Protected) {
        RemoveDataFolders(data->Path);
        // Only when nothing else is left in it.
        TellRemoval(data->Path, TRUE, RemoveHeldFolder(data, data->Path));
    }
}

static void EmptyProgramFolder() {
    if (!AppState.Program.Protected) {
        EmptyFolder(AppState.Program.Path, FALSE);
    }
}

static void PruneProgramFolder() {
    JudgedFolder* program = &AppState.Program;
    if (AppState.RemoveData && !program->Protected) {
        PruneEmptyFolders(program->Path, program);
    }
}

// The steps of the uninstall, in the order in which they run.
const RunStep kUninstallSteps[] = {
    {RegisterCleanupRun, "RunOnce value", kStringUpdatingRegistry, FALSE},
    {RemoveShortcuts, "shortcuts", kStringRemovingShortcuts, FALSE},
    {RemoveRunValue, "Run value", kStringUpdatingRegistry, FALSE},
    {UnregisterHookLibrary, "hook registration", kStringUnregisteringHook, FALSE},
    {StopScheduler, "stop the scheduler", kStringStoppingScheduler, FALSE},
    // With RemoveData: the data folder's known contents, then the folder.
    {RemoveDataFolder, "data folder", kStringRemovingData, TRUE},
    {EmptyProgramFolder, "program folder's files", kStringRemovingProgramFiles, TRUE},
    // With RemoveData: the program folder and its parents that are left empty.
    {PruneProgramFolder, "prune the program folder", kStringRemovingEmptyFolders, FALSE},
    kUninstallEntryStep,
};
const int kUninstallStepCount = sizeof(kUninstallSteps) / sizeof(kUninstallSteps[0]);

static void PerformUninstallSteps() {
    PerformSteps(kUninstallSteps, kUninstallStepCount);
}

// The folders are judged and held for as long as `work` runs, and released
// whatever it did: the one end of every run of the steps.
static void WorkInJudgedFolders(void (*work)()) {
    JudgeFolders();
    work();
    ReleaseFolders();
}

void UninstallProduct() {
    if (AppState.FoldersJudged) {
        PerformUninstallSteps();  // in the run of a caller that judged them
    } else {
        WorkInJudgedFolders(PerformUninstallSteps);  // nothing is done in a folder unjudged
    }
}

static BOOL AreBothFoldersRecorded() {
    ReadInstallFolder(AppState.InstallFolder);
    ReadDataFolder(AppState.DataFolder);
    return AppState.InstallFolder[0] != '\0' && AppState.DataFolder[0] != '\0';
}

BOOL UninstallRecordedProduct(void (*work)()) {
    if (!AreBothFoldersRecorded()) {
        RemoveUninstallEntry();
        return FALSE;
    }
    WorkInJudgedFolders(work);
    return TRUE;
}
