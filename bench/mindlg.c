// WKBMINDLG.EXE: the baseline of the start-up benchmark, the least a Win32
// program does to show a dialog from its resources.
//
// No C runtime: the entry point calls DialogBoxParamA on dialog 101 (a
// template of the same shape as the uninstaller's confirmation dialog, with
// its caption, so the same launcher finds it) and ends with what the dialog
// returned. OK and Cancel close it.
#include <windows.h>

static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    if (message == WM_INITDIALOG) {
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

void Start(void) {
    INT_PTR result =
        DialogBoxParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(101), NULL, DialogProc, 0);
    ExitProcess(result == IDOK ? 0 : 1);
}
