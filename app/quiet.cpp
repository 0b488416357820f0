// Quiet mode, for deployment tools that start the uninstall with no one at
// the screen (a system account in session 0, where a dialog is never seen)
// and read the outcome from the exit code.
//
//  1. Another run holds the run mutex: 1618, nothing changed.
//  2. The product's records under HKLM may not be changed (not elevated):
//     5, nothing changed. This comes before the first change, so a refused
//     run never leaves half an uninstall behind.
//  3. The hidden main window, so that a later start finds this run by its
//     title as it finds an interactive one. Its queued start message is
//     never dispatched: this mode pumps no messages and runs its steps here.
//  4. UninstallRecordedProduct (actions/uninstall.h) with the steps of the
//     uninstall alone (kUninstallSteps), with the data unless "/K"; when the
//     folders are not both recorded only the Add/Remove Programs entry goes,
//     0.
//  5. Nothing handed to delete-at-restart: the cleanup of the next start-up
//     runs now, and only then does its RunOnce value go, 0; a cut before that
//     leaves the value for the next logon. Otherwise the value stays for the
//     restart that finishes the job, 3010.
//
// Quiet implies silent, shows no dialog, asks no restart question and never
// restarts the machine.
#include "app/quiet.h"

#include "actions/uninstall.h"
#include "base/app_state.h"
#include "app/cleanup.h"
#include "app/run_mutex.h"
#include "records/registry.h"
#include "ui/main_window.h"

// The window is how other starts see this run; when it cannot be made, the
// run mutex alone still keeps every other start out.
static void CreateHiddenWindow(HINSTANCE instance) {
    if (RegisterMainClass(instance)) {
        CreateMainWindow(instance);
    }
}

static void DestroyHiddenWindow() {
    if (AppState.MainWindow != NULL) {
        DestroyWindow(AppState.MainWindow);
        AppState.MainWindow = NULL;
    }
}

// After the steps: the product is gone unless a file waits for the next
// start-up.
static int FinishWithoutRestart() {
    if (AppState.RestartDeletes != 0) {
        return ERROR_SUCCESS_REBOOT_REQUIRED;
    }
    RunPostRestartCleanup();
    RemoveRunOnceValue(kCleanupRunValueName);
    return ERROR_SUCCESS;
}

static int UninstallQuietly(BOOL keepData) {
    AppState.RemoveData = !keepData;
    AppState.RestartDeletes = 0;
    if (!UninstallRecordedProduct(UninstallProduct)) {
        return ERROR_SUCCESS;
    }
    return FinishWithoutRestart();
}

int RunQuietMode(HINSTANCE instance, BOOL keepData) {
    AppState.Quiet = TRUE;
    AppState.Silent = TRUE;
    if (!ClaimRunMutex()) {
        return ERROR_INSTALL_ALREADY_RUNNING;
    }
    int code = ERROR_ACCESS_DENIED;
    if (CheckProductRecordAccess() == ERROR_SUCCESS) {
        AppState.Instance = instance;
        CreateHiddenWindow(instance);
        code = UninstallQuietly(keepData);
        DestroyHiddenWindow();
    }
    ReleaseRunMutex();
    return code;
}
