// wkwindow "<title>" "<ready file>" [seconds]: creates a hidden top-level
// window with this title, then writes the ready file (so that the scenario
// knows the window exists) and runs its message loop until the window is
// closed, the session ends or the seconds (default 300) have passed.
//
// It stands for a running interactive uninstall, whose hidden main window
// "WKUninstall" makes every later start of the uninstaller end at once.
// Exit codes: 0 after the loop; 2 on a wrong call; 3 when the window cannot be
// created (no display: set the null graphics driver or start Xvfb); 4 when
// the ready file cannot be written; 5 when the window never becomes findable.
#include <stdlib.h>
#include <windows.h>

static const char kClassName[] = "WkTestWindowClass";

static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER:
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

static BOOL WriteReadyFile(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    DWORD written = 0;
    BOOL ok = WriteFile(file, "ready\r\n", 7, &written, NULL);
    CloseHandle(file);
    return ok && written == 7;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    (void)previous;
    (void)commandLine;
    (void)show;
    if (__argc < 3) {
        return 2;
    }
    UINT seconds = __argc > 3 ? (UINT)atoi(__argv[3]) : 300;

    WNDCLASSA windowClass;
    ZeroMemory(&windowClass, sizeof(windowClass));
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassA(&windowClass)) {
        return 3;
    }
    // WS_OVERLAPPEDWINDOW without WS_VISIBLE: hidden, like the uninstaller's.
    HWND window = CreateWindowExA(0, kClassName, __argv[1], WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                  NULL, NULL, instance, NULL);
    if (window == NULL) {
        return 3;
    }
    SetTimer(window, 1, seconds * 1000, NULL);
    // Ready means findable: under load the session's desktop may still be
    // starting when the window is made, so wait until FindWindowA sees it.
    for (int tries = 0; FindWindowA(NULL, __argv[1]) != window; ++tries) {
        if (tries >= 300) {
            DestroyWindow(window);
            return 5;
        }
        Sleep(100);
    }
    if (!WriteReadyFile(__argv[2])) {
        DestroyWindow(window);
        return 4;
    }
    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
