// The confirmation dialog's procedure.
//
// The four descriptive texts follow the user's language (language module,
// else the executable's table); the caption and the two buttons are the
// template's and stay as they are. The folders are shown exactly as the
// registry records them. The check box starts ticked, so by default the data
// folder goes too; its state is read only when OK is pressed.
#include "ui/confirm_dialog.h"

#include "base/app_state.h"
#include "texts/messages.h"

static void FillInTexts(HWND dialog) {
    SetTextFromString(dialog, kControlProgramsLabel, kStringProgramsFrom);
    SetTextFromString(dialog, kControlDataLabel, kStringDataFolder);
    SetTextFromString(dialog, kControlIntroduction, kStringIntroduction);
    SetTextFromString(dialog, kControlRemoveData, kStringRemoveData);
    SetWindowTextA(GetDlgItem(dialog, kControlProgramFolder), AppState.InstallFolder);
    SetWindowTextA(GetDlgItem(dialog, kControlDataFolder), AppState.DataFolder);
    SendDlgItemMessageA(dialog, kControlRemoveData, BM_SETCHECK, BST_CHECKED, 0);
}

static void Confirm(HWND dialog) {
    LRESULT state = SendDlgItemMessageA(dialog, kControlRemoveData, BM_GETCHECK, 0, 0);
    AppState.RemoveData = state == BST_CHECKED ? 1 : 0;
    EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK ConfirmDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    if (message == WM_INITDIALOG) {
        FillInTexts(dialog);
    } else if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        Confirm(dialog);
    } else if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);  // RemoveData is not touched
    }
    return FALSE;
}
