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
//  - MainWindow: the hidden main window, owner of the dialog and message boxes.
//  - Quiet: set by "/Q" or "-Q" (without the cleanup switch): nothing is
//    shown, each wait for a program has a time limit, and the exit code
//    tells the outcome.
//  - RestartDeletes: how many files could not be deleted at once and were
//    handed to the system for deletion at the next start-up (written by the
//    file removal, read by quiet mode to tell whether a restart is needed).
//
// Only what more than one layer reads lives here; what one file alone needs
// (such as the mutex of an interactive run) stays in that file, and what one
// layer alone needs stays in that layer (the module the texts are loaded from
// lives in texts/language.h).
#pragma once

#include "platform/win32.h"

struct AppStateFields {
    char InstallFolder[MAX_PATH];
    char DataFolder[MAX_PATH];
    BOOL RemoveData;
    BOOL Silent;
    HINSTANCE Instance;
    HWND MainWindow;
    BOOL Quiet;
    DWORD RestartDeletes;
};

extern AppStateFields AppState;

// Back to the all-zero start (the native tests run many "processes" in one).
void ResetAppState();
