// WinMain: decides whether the run may go ahead at all, reads the switches,
// and runs one of the two modes.
//
//  1. A window titled "WKUninstall" means an interactive run is in progress:
//     end at once, before reading any switch.
//  2. "/S" or "-S" anywhere in the command line sets Silent.
//  3. "/C" or "-C" anywhere: cleanup mode, then exit.
//  4. "/Q" or "-Q" anywhere (and no cleanup switch): quiet mode, for
//     deployment tools; "/K" or "-K" keeps the data.
//  5. Otherwise interactive mode: a hidden main window whose handling of one
//     posted message runs the whole uninstall; when that window is destroyed
//     the message loop ends and the process exits.
//
// Every run past step 1 writes its log (app/run_log.h), from before the
// switches are read to its exit code.
//
// A run that ends early and a cleanup run exit with 0; an interactive run
// exits with the code of the quit message that ends its message loop (the main
// window posts 0 when it is destroyed), or 0 when the window cannot be made.
// Quiet mode's codes are the ones deployment tools know (app/quiet.h); a quiet
// start that finds another run in progress ends with 1618 where any other
// start ends with 0.
#include "app/winmain.h"

#include "actions/uninstall.h"
#include "app/cleanup.h"
#include "app/cmdline.h"
#include "app/quiet.h"
#include "app/run_log.h"
#include "base/app_state.h"
#include "texts/language.h"
#include "ui/main_window.h"

const char kRunMutexName[] = "WKUninstall";

// The run mutex while an interactive or quiet run holds it; only this file
// and the two functions below know it.
static HANDLE RunMutex;

// Two runs started so close together that neither main window exists yet
// are told apart by a named mutex; the first one holds it until it exits.
// FALSE when another run holds it already. When the mutex cannot be made at
// all the run goes ahead unguarded rather than not at all.
BOOL ClaimRunMutex() {
    HANDLE mutex = CreateMutexA(NULL, FALSE, kRunMutexName);
    if (mutex != NULL && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return FALSE;
    }
    RunMutex = mutex;
    return TRUE;
}

// A cleanup run creates nothing, but it must not work under a running
// interactive uninstall.
static BOOL IsInteractiveRunInProgress() {
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, kRunMutexName);
    if (mutex == NULL) {
        return FALSE;
    }
    CloseHandle(mutex);
    return TRUE;
}

void ReleaseRunMutex() {
    if (RunMutex != NULL) {
        CloseHandle(RunMutex);
        RunMutex = NULL;
    }
}

static int RunMessageLoop() {
    MSG msg;
    msg.wParam = 0;
    // GetMessageA gives 0 for the quit message and -1 when it fails; either
    // ends the loop.
    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return msg.message == WM_QUIT ? static_cast<int>(msg.wParam) : 0;
}

static int RunInteractiveMode(HINSTANCE instance) {
    if (!ClaimRunMutex()) {
        return 0;
    }
    AppState.Instance = instance;
    LoadLanguageModule();
    int code = 0;
    if (RegisterMainClass(instance) && CreateMainWindow(instance)) {
        code = RunMessageLoop();
    }
    FreeLanguageModule();
    ReleaseRunMutex();
    return code;
}

// The chosen mode, between the opening and the closing of its log.
static int RunChosenMode(HINSTANCE instance, LPSTR commandLine, BOOL cleanup, BOOL quiet) {
    AppState.Silent = HasSwitch(commandLine, "/S", "-S");
    if (cleanup) {
        if (!IsInteractiveRunInProgress()) {
            RunPostRestartCleanup();
        }
        return 0;
    }
    if (quiet) {
        return RunQuietMode(instance, HasSwitch(commandLine, "/K", "-K"));
    }
    return RunInteractiveMode(instance);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    (void)previous;
    (void)show;  // the main window is never shown
    // The cleanup switch wins over the quiet one.
    BOOL cleanup = HasSwitch(commandLine, kCleanupSwitch, "-C");
    BOOL quiet = !cleanup && HasSwitch(commandLine, "/Q", "-Q");
    if (FindWindowA(NULL, "WKUninstall") != NULL) {
        return quiet ? ERROR_INSTALL_ALREADY_RUNNING : 0;
    }
    // Every run that goes ahead has its log, in every mode.
    OpenRunLog(cleanup ? "cleanup" : quiet ? "quiet" : "interactive");
    int code = RunChosenMode(instance, commandLine, cleanup, quiet);
    CloseRunLog(code);
    return code;
}
