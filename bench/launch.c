// WKBLAUNCH.EXE [--title=TEXT] [--runs=N] "<command line>"...: the time from
// the start of a program until its dialog exists.
//
// One measurement: read QueryPerformanceCounter, start the program with
// CreateProcessA, and poll FindWindowA("#32770", TEXT) every millisecond
// until a window of that process is found; then wait until that window is
// visible, close it with Cancel (WM_COMMAND IDCANCEL, as the button sends it)
// and wait until the process has ended.
//
// With several command lines, each is measured N times (default 1), in
// interleaved order so that a drift of the machine falls on all of them
// alike: for N = 2 and programs A, B the order is A B B A. One line per
// measurement on standard output:
//   run=<i> program=<k> dialog_us=<n> visible_us=<n> exit_us=<n> exit_code=<n>
// dialog_us counts from before CreateProcessA until the dialog exists,
// visible_us until it is visible too, exit_us until the process has ended
// after Cancel; a program whose dialog never came is reported with
// dialog_us=none, one that did not end with exit_code=terminated.
// TEXT is "Waypoint Keeper Uninstall" unless given. Exit code 0 when every
// dialog was found and every program ended, 1 otherwise.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define LIMIT_MS 30000
#define MAX_PROGRAMS 8

static LARGE_INTEGER g_frequency;

static unsigned long long Since(LARGE_INTEGER start) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (unsigned long long)(now.QuadPart - start.QuadPart) * 1000000ULL /
           (unsigned long long)g_frequency.QuadPart;
}

static BOOL TimedOut(LARGE_INTEGER start) {
    return Since(start) > LIMIT_MS * 1000ULL;
}

static HWND FindDialogOf(const char* title, DWORD pid) {
    HWND window = FindWindowA("#32770", title);
    DWORD owner = 0;
    if (window != NULL) {
        GetWindowThreadProcessId(window, &owner);
    }
    return owner == pid ? window : NULL;
}

static BOOL StillRunning(HANDLE process) {
    return WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
}

// One measurement of one program; prints its line, TRUE when all went well.
static BOOL MeasureOnce(int run, int program, const char* command, const char* title) {
    char commandLine[MAX_PATH * 2];
    lstrcpynA(commandLine, command, sizeof commandLine);
    STARTUPINFOA startup;
    PROCESS_INFORMATION process;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;

    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    if (!CreateProcessA(NULL, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
        fprintf(stderr, "WKBLAUNCH: CreateProcessA failed for [%s], error %lu\n", command,
                GetLastError());
        return FALSE;
    }
    HWND dialog = NULL;
    while ((dialog = FindDialogOf(title, process.dwProcessId)) == NULL && !TimedOut(start) &&
           StillRunning(process.hProcess)) {
        Sleep(1);
    }
    printf("run=%d program=%d", run, program);
    if (dialog != NULL) {
        printf(" dialog_us=%llu", Since(start));
        while (IsWindow(dialog) && !IsWindowVisible(dialog) && !TimedOut(start)) {
            Sleep(1);
        }
        printf(" visible_us=%llu", Since(start));
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     (LPARAM)GetDlgItem(dialog, IDCANCEL));
    } else {
        printf(" dialog_us=none visible_us=none");
    }
    BOOL ended = WaitForSingleObject(process.hProcess, LIMIT_MS) == WAIT_OBJECT_0;
    printf(" exit_us=%llu", Since(start));
    if (ended) {
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        printf(" exit_code=%lu\n", code);
    } else {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 5000);
        printf(" exit_code=terminated\n");
    }
    fflush(stdout);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return dialog != NULL && ended;
}

int main(int argc, char** argv) {
    const char* title = "Waypoint Keeper Uninstall";
    int runs = 1;
    int next = 1;
    for (; next < argc && strncmp(argv[next], "--", 2) == 0; next++) {
        if (strncmp(argv[next], "--title=", 8) == 0) {
            title = argv[next] + 8;
        } else if (strncmp(argv[next], "--runs=", 7) == 0) {
            runs = atoi(argv[next] + 7);
        } else {
            break;
        }
    }
    int programs = argc - next;
    if (programs < 1 || programs > MAX_PROGRAMS || runs < 1) {
        fputs("usage: WKBLAUNCH.EXE [--title=TEXT] [--runs=N] \"<command line>\"...\n", stderr);
        return 2;
    }
    QueryPerformanceFrequency(&g_frequency);
    BOOL allWell = TRUE;
    for (int run = 0; run < runs; run++) {
        for (int i = 0; i < programs; i++) {
            // Forward on even runs, backward on odd ones: A B, B A, A B, ...
            int program = run % 2 == 0 ? i : programs - 1 - i;
            allWell &= MeasureOnce(run, program, argv[next + program], title);
        }
    }
    return allWell ? 0 : 1;
}
