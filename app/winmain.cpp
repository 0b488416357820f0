// WinMain: reads the switches, decides whether the run may go ahead at all,
// and runs one of the modes.
//
//  1. The cleanup switch ("/C" or "-C" anywhere) and, without it, the quiet
//     switch ("/Q" or "-Q" anywhere) are read first: the quiet one decides
//     the exit code of the next step.
//  2. A window titled "WKUninstall" means an interactive or quiet run is in
//     progress: end at once, with 1618 for a quiet start and 0 for any other.
//  3. "/S" or "-S" anywhere in the command line sets Silent.
//  4. Cleanup mode, unless another run holds the run mutex, then exit.
//  5. Quiet mode, for deployment tools; "/K" or "-K" keeps the data.
//  6. Otherwise interactive mode: a hidden main window whose handling of one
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
#include "app/run_mutex.h"
#include "base/app_state.h"
#include "texts/language.h"
#include "ui/main_window.h"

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
        if (!IsRunInProgress()) {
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
    if (FindWindowA(NULL, kMainWindowTitle) != NULL) {
        return quiet ? ERROR_INSTALL_ALREADY_RUNNING : 0;
    }
    // Every run that goes ahead has its log, in every mode.
    OpenRunLog(cleanup ? "cleanup" : quiet ? "quiet" : "interactive");
    int code = RunChosenMode(instance, commandLine, cleanup, quiet);
    CloseRunLog(code);
    return code;
}
