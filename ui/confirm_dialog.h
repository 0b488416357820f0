// The confirmation dialog (template 101): the one point at which the user
// decides anything before the uninstall.
#pragma once

#include "platform/win32.h"

enum ConfirmDialogIds {
    kConfirmDialogTemplate = 101,
    kControlProgramsLabel = 1000,
    kControlProgramFolder = 1001,
    kControlDataLabel = 1002,
    kControlDataFolder = 1003,
    kControlRemoveData = 1004,
    kControlIntroduction = 1005,
};

// Fills in the texts when the dialog opens and, on OK, stores the state of the
// check box in AppState.RemoveData. Returns FALSE for every message.
INT_PTR CALLBACK ConfirmDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
