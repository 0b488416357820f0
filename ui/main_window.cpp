// The main window: one top-level window that is never shown. It exists from
// the start of interactive mode to the end of the run, owns the confirmation
// dialog and the message boxes, and places the dialog (the dialog's origin is
// the top-left corner of this window's client area). Its title "WKUninstall"
// is what a second start looks for.
//
// The controller, on WM_START_UNINSTALL, is RunController below: the shape
// that every uninstall shares (UninstallRecordedProduct, actions/uninstall.h)
// around the dialog, the steps with the progress window listening, and the
// restart question; then the window is destroyed, and its WM_DESTROY posts
// the quit message.
//
// While the uninstall works, the progress window dispatches this window's
// messages too (so that a program that sends one is never held up), and
// none of them may end the run half-way or start it again: WM_CLOSE is
// ignored, a WM_QUERYENDSESSION is refused and a second start message does
// nothing.
#include "ui/main_window.h"

#include "actions/restart.h"
#include "actions/uninstall.h"
#include "base/app_state.h"
#include "texts/messages.h"
#include "ui/confirm_dialog.h"
#include "ui/progress_window.h"

const char kMainClassName[] = "WKUninstallClass";
const char kMainWindowTitle[] = "WKUninstall";

// Set while the uninstall works: the progress window's pump dispatches this
// window's messages then.
static BOOL Working;

ATOM RegisterMainClass(HINSTANCE instance) {
    WNDCLASSA windowClass;
    windowClass.style = 0;
    windowClass.lpfnWndProc = MainWndProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIconResource));
    windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    windowClass.lpszMenuName = NULL;
    windowClass.lpszClassName = kMainClassName;
    return RegisterClassA(&windowClass);
}

BOOL CreateMainWindow(HINSTANCE instance) {
    Working = FALSE;
    // WS_OVERLAPPEDWINDOW without WS_VISIBLE, and nothing ever shows it.
    AppState.MainWindow = CreateWindowExA(0, kMainClassName, kMainWindowTitle, WS_OVERLAPPEDWINDOW,
                                          100, 150, 450, 215, NULL, NULL, instance, NULL);
    return AppState.MainWindow != NULL;
}

static BOOL UserConfirms() {
    INT_PTR answer = DialogBoxParamA(AppState.Instance, MAKEINTRESOURCEA(kConfirmDialogTemplate),
                                     AppState.MainWindow, ConfirmDlgProc, 0);
    return answer == IDOK;  // Cancel, Escape, the close box and -1 all decline
}

static void AskForRestart() {
    if (ShowMessage(AppState.MainWindow, kStringRestartQuestion, 0,
                    MB_OKCANCEL | MB_ICONQUESTION) == IDOK) {
        RestartSystem();
    }
}

// The folders judged and held while the dialog waits: anything but OK
// changes nothing; OK runs the steps, then (the progress window gone) asks
// whether to restart.
static void ConfirmAndUninstall() {
    if (UserConfirms()) {
        Working = TRUE;
        BeginProgress();
        UninstallProduct();
        EndProgress();
        Working = FALSE;
        AskForRestart();
    }
}

static void RunController(HWND window) {
    UninstallRecordedProduct(ConfirmAndUninstall);
    DestroyWindow(window);
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            // Posted, not sent: the controller runs from the message loop,
            // once CreateMainWindow has stored the handle the dialog needs.
            PostMessageA(window, WM_START_UNINSTALL, 0, 0);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_START_UNINSTALL:
            // A quiet run makes this window only to be found; its steps run
            // without the dialog, and no message of its is ever dispatched.
            if (!AppState.Quiet && !Working) {
                RunController(window);
            }
            return 0;
        case WM_CLOSE:
        case WM_QUERYENDSESSION:
            if (Working) {
                return 0;  // neither closed nor ended half-way (FALSE refuses the end)
            }
            break;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
