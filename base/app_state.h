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
//  - Program, Data: the two folders as judged (files/judge.h), before the
//    confirmation dialog in interactive mode and before any step in the
//    other modes: where the work in each goes, whether it is protected, and
//    the handles that hold it and every folder above it (written by the
//    judgement, released as files/hold.h says; read by the uninstall
//    procedure and cleanup mode instead of the recorded text).
//  - FoldersJudged: the two folders were judged for this uninstall.
//
// Only what more than one layer reads lives here; what one file alone needs
// (such as the mutex of an interactive run) stays in that file, and what one
// layer alone needs stays in that layer (the module the texts are loaded from
// lives in texts/language.h).
#pragma once

#include "platform/win32.h"

// The deepest path: a path of `length` characters names at most
// MostFoldersBelowRoot(length) folders below its drive root, since after "C:"
// each folder takes a backslash and at least one character ("C:\x\x...").
constexpr int MostFoldersBelowRoot(int length) {
    return (length - 2) / 2;
}

// Room for the holds of one path, from the drive root down: a path of
// MAX_PATH characters with its zero names 128 folders below the root, so 129
// with the root, and one slot more.
const int kMostHeldFolders = MostFoldersBelowRoot(MAX_PATH - 1) + 2;

// A folder of the product as judged: Path is where the work in it goes (the
// recorded folder, or the folder its links lead to), empty when nothing may
// be done there at all (no file deleted, no program started); Protected
// means nothing is emptied, pruned or removed in it. Held[0..HeldCount) are
// the folders of Path, from the drive root down, each open without
// FILE_SHARE_DELETE. NotHeldError: why a folder of the path could not be
// held (0 when all were, or when the folder was left alone for a link).
struct JudgedFolder {
    char Path[MAX_PATH];
    BOOL Protected;
    DWORD NotHeldError;
    int HeldCount;
    HANDLE Held[kMostHeldFolders];
};

struct AppStateFields {
    char InstallFolder[MAX_PATH];
    char DataFolder[MAX_PATH];
    BOOL RemoveData;
    BOOL Silent;
    HINSTANCE Instance;
    HWND MainWindow;
    BOOL Quiet;
    DWORD RestartDeletes;
    JudgedFolder Program;
    JudgedFolder Data;
    BOOL FoldersJudged;
};

extern AppStateFields AppState;

// Back to the all-zero start (the native tests run many "processes" in one).
void ResetAppState();
