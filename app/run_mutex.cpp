// The run mutex. A cleanup run only looks for it: it creates nothing, but it
// must not work under a running uninstall.
#include "app/run_mutex.h"

const char kRunMutexName[] = "WKUninstall";

// The run mutex while an interactive or quiet run holds it; only this file
// knows it.
static HANDLE RunMutex;

// The first run holds the mutex until it exits. When the mutex cannot be made
// at all the run goes ahead unguarded rather than not at all.
BOOL ClaimRunMutex() {
    HANDLE mutex = CreateMutexA(NULL, FALSE, kRunMutexName);
    if (mutex != NULL && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return FALSE;
    }
    RunMutex = mutex;
    return TRUE;
}

void ReleaseRunMutex() {
    if (RunMutex != NULL) {
        CloseHandle(RunMutex);
        RunMutex = NULL;
    }
}

BOOL IsRunInProgress() {
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, kRunMutexName);
    if (mutex == NULL) {
        return FALSE;
    }
    CloseHandle(mutex);
    return TRUE;
}
