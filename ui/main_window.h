// The hidden main window of an interactive run and its uninstall controller.
#pragma once

#include "platform/win32.h"

// The private message that the main window posts to itself while it is being
// created; its handler runs the whole interactive uninstall in one go.
const UINT WM_START_UNINSTALL = WM_USER + 0x2FF;  // 0x6FF

extern const char kMainClassName[];
extern const char kMainWindowTitle[];
const int kIconResource = 100;

// Registers "WKUninstallClass". The class atom, or 0 on failure.
ATOM RegisterMainClass(HINSTANCE instance);

// Creates the never-visible main window and stores it in AppState.MainWindow.
// Nonzero when the window exists; WM_START_UNINSTALL is then already queued.
BOOL CreateMainWindow(HINSTANCE instance);

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
