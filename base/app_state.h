// AppState: the one process-wide state of the uninstaller, all zero at start.
//
// Who writes and who reads each field:
//  - InstallFolder, DataFolder: the product's folders as the registry records
//    them, empty when absent (written by cleanup mode and the controller;
//    read by the dialog and the uninstall procedure).
//  - RemoveData: the state of the dialog's check box at OK.
//  - Silent: set by "/S" or "-S"; read only by the warning of the
//    registration tool.
//  - Instance: the executable's own module.
//  - LanguageModule: where texts are loaded from; equals Instance when no
//    language module was found.
//  - MainWindow: the hidden main window, owner of the dialog and message boxes.
//
// Only what more than one layer reads lives here; what one file alone needs
// (such as the mutex of an interactive run) stays in that file.
#pragma once

#include "platform/win32.h"

struct AppStateFields {
    char InstallFolder[MAX_PATH];
    char DataFolder[MAX_PATH];
    BOOL RemoveData;
    BOOL Silent;
    HINSTANCE Instance;
    HINSTANCE LanguageModule;
    HWND MainWindow;
};

extern AppStateFields AppState;

// Back to the all-zero start (the native tests run many "processes" in one).
void ResetAppState();
