// WKENDWATCH.EXE: a bystander program that records a request to end the
// session, the way any running program learns of a restart.
//
//   WKENDWATCH.EXE <record file>
//
// It creates one hidden top-level window and writes "ready" to the record
// file once that window exists. Every WM_QUERYENDSESSION and WM_ENDSESSION
// it receives is appended to the file inside the handler itself, because
// the session may end the process as soon as the handler returns. It ends by
// itself after two minutes, so it never outlives a scenario that requested
// no restart.
#include <windows.h>

#define LIFETIME_MS 120000

static const char* g_record_path;

static void AppendRecord(const char* line) {
    HANDLE file = CreateFileA(g_record_path, FILE_APPEND_DATA, FILE_SHARE_READ, NULL, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    WriteFile(file, line, lstrlenA(line), &written, NULL);
    WriteFile(file, "\n", 1, &written, NULL);
    FlushFileBuffers(file);
    CloseHandle(file);
}

static LRESULT CALLBACK WatchWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    char line[64];
    switch (message) {
        case WM_QUERYENDSESSION:
            // Agree to end, and say so before anything can end us.
            wsprintfA(line, "queryendsession lparam=0x%08lX", (unsigned long)lParam);
            AppendRecord(line);
            return TRUE;
        case WM_ENDSESSION:
            wsprintfA(line, "endsession wparam=%u lparam=0x%08lX", (unsigned)wParam,
                      (unsigned long)lParam);
            AppendRecord(line);
            return 0;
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

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    g_record_path = argv[1];
    WNDCLASSA windowClass;
    ZeroMemory(&windowClass, sizeof windowClass);
    windowClass.lpfnWndProc = WatchWndProc;
    windowClass.hInstance = GetModuleHandleA(NULL);
    windowClass.lpszClassName = "WKEndWatchClass";
    if (!RegisterClassA(&windowClass)) {
        return 1;
    }
    HWND window = CreateWindowExA(0, windowClass.lpszClassName, "WKEndWatch", WS_OVERLAPPEDWINDOW,
                                  0, 0, 100, 100, NULL, NULL, windowClass.hInstance, NULL);
    if (window == NULL) {
        return 1;
    }
    SetTimer(window, 1, LIFETIME_MS, NULL);
    AppendRecord("ready");
    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
