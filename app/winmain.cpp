// WinMain: decides whether the run may go ahead at all, reads the switches,
// and runs one of the two modes.
//
//  1. A window titled "WKUninstall" means an interactive run is in progress:
//     end at once, before reading any switch.
//  2. "/S" or "-S" anywhere in the command line sets Silent.
//  3. "/C" or "-C" anywhere: cleanup mode, then exit.
//  4. Otherwise interactive mode: a hidden main window whose handling of one
//     posted message runs the whole uninstall; when that window is destroyed
//     the message loop ends and the process exits.
//
// The exit code is 0 on every path.
#include "app/winmain.h"

#include "actions/uninstall.h"
#include "app/app_state.h"
#include "app/cleanup.h"
#include "app/cmdline.h"
#include "ui/language.h"
#include "ui/main_window.h"

const char kRunMutexName[] = "WKUninstall";

// Two interactive runs started so close together that neither main window
// exists yet are told apart by a named mutex; the first one holds it until
// it exits.
static BOOL ClaimInteractiveRun() {
    HANDLE mutex = CreateMutexA(NULL, FALSE, kRunMutexName);
    if (mutex != NULL && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return FALSE;
    }
    AppState.RunMutex = mutex;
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
    if (!ClaimInteractiveRun()) {
        return 0;
    }
    AppState.Instance = instance;
    LoadLanguageModule();
    int code = 0;
    if (RegisterMainClass(instance) && CreateMainWindow(instance)) {
        code = RunMessageLoop();
    }
    FreeLanguageModule();
    if (AppState.RunMutex != NULL) {
        CloseHandle(AppState.RunMutex);
        AppState.RunMutex = NULL;
    }
    return code;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    (void)previous;
    (void)show;  // the main window is never shown
    if (FindWindowA(NULL, "WKUninstall") != NULL) {
        return 0;
    }
    AppState.Silent = HasSwitch(commandLine, "/S", "-S");
    if (HasSwitch(commandLine, kCleanupSwitch, "-C")) {
        if (!IsInteractiveRunInProgress()) {
            RunPostRestartCleanup();
        }
        return 0;
    }
    return RunInteractiveMode(instance);
}
