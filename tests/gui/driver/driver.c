// WKDRIVER.EXE: plays the user in front of the uninstaller's windows.
//
// It starts the uninstaller with the command line it is given, then carries
// out the steps named after it, one after the other, and reports what it saw
// as key=value lines on standard output, each line flushed as it is written
// (so a script can react to a line while the run goes on, and nothing is lost
// when the session ends the driver):
//
//   WKDRIVER.EXE [--timeout=MS] [--await-window=CLASS] [--dialog-caption=TEXT]
//                "<command line>" step...
//
// With --await-window it first waits until a top-level window of that class
// exists (a program that must run before the uninstaller starts, such as the
// product's scheduler).
//
//   dialog        wait for the confirmation dialog and report it (dialog.*)
//   box           wait for a message box and report it (box.*)
//   untick        click the dialog's check box 1004 (BM_CLICK)
//   ok, cancel    click OK or Cancel of the window waited for last (BM_CLICK)
//   cmd-ok, cmd-cancel   the same through WM_COMMAND IDOK / IDCANCEL
//   escape        press Escape in that window (WM_KEYDOWN to its focus)
//   close         its close box (WM_SYSCOMMAND SC_CLOSE)
//   second:ARGS   start the uninstaller's program once more with ARGS
//                 (may be empty) and wait for that second run to end
//   wait:PATH     wait until the file PATH exists (a script's go-ahead)
//   end           wait for the uninstaller to end and report exit_code
//   settle:NAMES  wait until no process runs one of the programs named
//                 (comma-separated file names), e.g. after a restart
//   locale        report the user locale's abbreviated language name
//   progress      wait for the progress window (control 1100), try to close
//                 it (WM_CLOSE, SC_CLOSE, Alt+F4), then read its step line
//                 and its count every 50 ms until it is gone (progress.*)
//
// With --ping-main a thread sends WM_NULL to the hidden main window every
// 20 ms for the whole run (SendMessageTimeout, 1 s) and reports how many
// answers came, the slowest, and how many did not come in time
// (main.pings, main.ping_max_ms, main.ping_failures).
//
// Every wait polls with a time limit (--timeout, 30 s by default); a step
// that times out is reported as error=... and ends the run: the uninstaller
// is then terminated. After the last step the driver waits for the
// uninstaller to end and reports exit_code, unless a step "end" did.
//
// The hidden main window titled "WKUninstall" is watched by two means at
// once. An out-of-context WinEvent hook, installed while the uninstaller is
// still suspended, sees the window being created and counts the
// EVENT_OBJECT_SHOW events of it; Wine 8 raises no show events at all (only
// creation and focus), so at every event of the uninstaller's thread the
// hook also looks at the window. A thread polls every top-level window of
// the uninstaller as often as it can. The summary at the end: main.seen,
// main.changes (another window took the title), main.x11_window (Wine's X11
// window behind it, for a watcher on the X side), main.show_events,
// main.visible_ever, hook.events (proof that the hook sees the process),
// hook.show_events, shown (top-level windows seen visible), second.events
// (events of the second runs: none when they create no window).
#include <windows.h>
#include <tlhelp32.h>

#include <stdarg.h>
#include <stdio.h>

#define CONTROL_CHECK_BOX 1004
#define CONTROL_BOX_TEXT 0xFFFF
#define CONTROL_STEP_LINE 1100  // the progress window's
#define CONTROL_FILE_COUNT 1101
#define TEXT_ROOM 1024  // characters of a text read from a window
#define MAX_SECOND_RUNS 4
#define MAX_SHOWN 16

static const char kDialogClass[] = "#32770";
// The confirmation dialog's caption as the uninstaller's resource script has
// it, given with --dialog-caption=; without it dialog.found is not reported.
static const char* g_dialog_caption = NULL;
static const char kMainTitle[] = "WKUninstall";
static const char kMainClass[] = "WKUninstallClass";

// What the watchers learn; written by the hook callback (main thread) and
// the poll thread, read at the end.
struct Watch {
    DWORD pid;        // the uninstaller's process
    DWORD thread_id;  // its only thread, which owns its windows
    DWORD second_threads[MAX_SECOND_RUNS];
    volatile HWND main_window;  // the "WKUninstall" window, once known
    volatile LONG main_seen;
    volatile ULONG_PTR main_x11;  // Wine's X11 window behind it, when known
    volatile LONG main_visible;   // seen visible, by either watcher
    volatile LONG main_changes;   // another window took the title later
    volatile LONG main_show_events;
    volatile LONG hook_events;  // events of the uninstaller's thread
    volatile LONG show_events;  // EVENT_OBJECT_SHOW of its top-level windows
    volatile LONG second_events;
    HWND shown[MAX_SHOWN];  // its top-level windows seen visible (poll)
    volatile LONG shown_count;
    volatile LONG stop;
    volatile LONG progress_seen;   // a window with the step line, by the poll
    volatile DWORD progress_tick;  // when the poll first saw it
    volatile LONG pings, ping_max_ms, ping_failures;
};
static BOOL g_ping_main = FALSE;

static struct Watch g_watch;
static DWORD g_timeout_ms = 30000;
// When the first OK was clicked (the confirmation dialog's, which starts the
// work; a warning's OK later does not restart the clock): a message box after
// it reports the time since (box.after_ok_ms), the length of the work so far.
static DWORD g_ok_tick;

// --- reporting --------------------------------------------------------------

// One key=value line. Control characters and '%' in the value are written
// as %XX, so each report is exactly one line and backslashes stay as they are.
static void Report(const char* key, const char* format, ...) {
    char value[TEXT_ROOM * 4];
    va_list args;
    va_start(args, format);
    _vsnprintf(value, sizeof value - 1, format, args);
    va_end(args);
    value[sizeof value - 1] = '\0';
    fputs(key, stdout);
    fputc('=', stdout);
    for (const unsigned char* c = (const unsigned char*)value; *c != '\0'; c++) {
        if (*c < 0x20 || *c == '%') {
            fprintf(stdout, "%%%02X", *c);
        } else {
            fputc(*c, stdout);
        }
    }
    fputc('\n', stdout);
    fflush(stdout);
}

// --- the watch of the uninstaller's windows ----------------------------------

static BOOL IsTopLevel(HWND window) {
    return (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) == 0;
}

static BOOL BelongsToUninstaller(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid == g_watch.pid;
}

static BOOL IsSecondRunThread(DWORD thread_id) {
    for (int i = 0; i < MAX_SECOND_RUNS; i++) {
        if (g_watch.second_threads[i] != 0 && g_watch.second_threads[i] == thread_id) {
            return TRUE;
        }
    }
    return FALSE;
}

static BOOL HasMainClass(HWND window) {
    char name[64];
    return GetClassNameA(window, name, sizeof name) > 0 && lstrcmpA(name, kMainClass) == 0;
}

// Both watchers come here whenever they learn of the main window.
static void NoteMainWindow(HWND window) {
    if (g_watch.main_window == NULL) {
        g_watch.main_window = window;
        g_watch.main_seen = 1;
    } else if (window != g_watch.main_window) {
        InterlockedIncrement(&g_watch.main_changes);
        g_watch.main_window = window;
    }
    if (IsWindowVisible(window)) {
        g_watch.main_visible = 1;
    }
    if (g_watch.main_x11 == 0) {
        g_watch.main_x11 = (ULONG_PTR)GetPropA(window, "__wine_x11_whole_window");
    }
}

// Out of context: called on this thread, from its message queue. Wine 8
// raises only creation and focus events, no EVENT_OBJECT_SHOW, so besides
// counting shows the hook uses every event of the uninstaller's thread as a
// moment to look at the main window: the look is tied to what the program
// does, not to a clock.
static void CALLBACK OnWinEvent(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object,
                                LONG child, DWORD thread_id, DWORD time) {
    (void)hook;
    (void)time;
    if (IsSecondRunThread(thread_id)) {
        InterlockedIncrement(&g_watch.second_events);
        return;
    }
    if (thread_id != g_watch.thread_id) {
        return;
    }
    InterlockedIncrement(&g_watch.hook_events);
    BOOL top_window =
        object == OBJID_WINDOW && child == CHILDID_SELF && window != NULL && IsTopLevel(window);
    if (top_window && event == EVENT_OBJECT_CREATE && HasMainClass(window)) {
        NoteMainWindow(window);
    }
    if (top_window && event == EVENT_OBJECT_SHOW) {
        InterlockedIncrement(&g_watch.show_events);
        if (window == g_watch.main_window) {
            InterlockedIncrement(&g_watch.main_show_events);
        }
    }
    if (g_watch.main_window != NULL) {
        NoteMainWindow(g_watch.main_window);
    }
}

static void NoteShown(HWND window) {
    for (LONG i = 0; i < g_watch.shown_count; i++) {
        if (g_watch.shown[i] == window) {
            return;
        }
    }
    if (g_watch.shown_count < MAX_SHOWN) {
        g_watch.shown[g_watch.shown_count] = window;
        InterlockedIncrement(&g_watch.shown_count);
    }
}

static BOOL CALLBACK PollWindow(HWND window, LPARAM unused) {
    (void)unused;
    if (!BelongsToUninstaller(window)) {
        return TRUE;
    }
    char title[64];
    if (GetWindowTextA(window, title, sizeof title) > 0 && lstrcmpA(title, kMainTitle) == 0) {
        NoteMainWindow(window);
    }
    if (IsWindowVisible(window)) {
        NoteShown(window);
    }
    if (GetDlgItem(window, CONTROL_STEP_LINE) != NULL && !g_watch.progress_seen) {
        g_watch.progress_tick = GetTickCount();
        g_watch.progress_seen = 1;
    }
    return TRUE;
}

// The pinger: is the hidden main window answering at every moment? A window
// that leaves a sent message unanswered for five seconds is what Windows
// marks as not responding; that is the limit of each ping. The slowest
// answer is reported beside it (main.ping_max_ms): on an idle machine it is
// well under a second, on a loaded one a single call of Wine can take longer.
static const UINT kPingLimitMs = 5000;

static DWORD WINAPI PingMain(LPVOID unused) {
    (void)unused;
    while (!g_watch.stop) {
        HWND main = g_watch.main_window;
        if (main != NULL && IsWindow(main)) {
            DWORD_PTR result = 0;
            DWORD start = GetTickCount();
            LRESULT ok =
                SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, kPingLimitMs, &result);
            LONG took = (LONG)(GetTickCount() - start);
            if (ok != 0) {
                InterlockedIncrement(&g_watch.pings);
                if (took > g_watch.ping_max_ms) {
                    g_watch.ping_max_ms = took;
                }
            } else if (IsWindow(main)) {
                InterlockedIncrement(&g_watch.ping_failures);
            }
        }
        Sleep(20);
    }
    return 0;
}

// The second watcher: looks at every top-level window of the uninstaller as
// often as the system lets it, for the whole run.
static DWORD WINAPI PollWindows(LPVOID unused) {
    (void)unused;
    while (!g_watch.stop) {
        EnumWindows(PollWindow, 0);
        Sleep(1);
    }
    return 0;
}

// --- waiting ------------------------------------------------------------------

// Runs this thread's messages (the hook's events arrive through them) until
// the predicate holds or the time limit has passed.
typedef BOOL (*Predicate)(void* context);

static void PumpMessages(void) {
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

static BOOL WaitUntil(Predicate holds, void* context, DWORD limit_ms) {
    DWORD start = GetTickCount();
    for (;;) {
        PumpMessages();
        if (holds(context)) {
            return TRUE;
        }
        if (GetTickCount() - start >= limit_ms) {
            return FALSE;
        }
        MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
    }
}

static BOOL HasEnded(void* process) {
    return WaitForSingleObject((HANDLE)process, 0) == WAIT_OBJECT_0;
}

static BOOL IsGone(void* window) {
    return !IsWindow((HWND)window);
}

static BOOL FileExists(void* path) {
    return GetFileAttributesA((const char*)path) != INVALID_FILE_ATTRIBUTES;
}

// --- finding the uninstaller's windows ----------------------------------------

// A visible top-level "#32770" window of the uninstaller that holds the
// control `marker`: 1004 tells the confirmation dialog, 0xFFFF a message box.
struct Search {
    int marker;
    HWND found;
};

static BOOL CALLBACK InspectWindow(HWND window, LPARAM param) {
    struct Search* search = (struct Search*)param;
    char name[16];
    if (!BelongsToUninstaller(window) || !IsWindowVisible(window)) {
        return TRUE;
    }
    if (GetClassNameA(window, name, sizeof name) == 0 || lstrcmpA(name, kDialogClass) != 0) {
        return TRUE;
    }
    if (GetDlgItem(window, search->marker) == NULL) {
        return TRUE;
    }
    search->found = window;
    return FALSE;
}

static BOOL FindUninstallerDialog(void* context) {
    struct Search* search = (struct Search*)context;
    search->found = NULL;
    EnumWindows(InspectWindow, (LPARAM)search);
    return search->found != NULL;
}

// --- reading what a window shows ----------------------------------------------

// Texts are read as Unicode and reported in UTF-8, so a German text can be
// compared with the resource script it came from.
static void ReportWide(const char* key, const WCHAR* text) {
    char utf8[TEXT_ROOM * 3];
    if (WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL) == 0) {
        utf8[0] = '\0';
    }
    Report(key, "%s", utf8);
}

static void ReportText(const char* key, HWND dialog, int control) {
    WCHAR text[TEXT_ROOM];
    text[0] = 0;
    GetDlgItemTextW(dialog, control, text, TEXT_ROOM);
    ReportWide(key, text);
}

static void ReportCaption(const char* key, HWND window) {
    WCHAR text[TEXT_ROOM];
    text[0] = 0;
    GetWindowTextW(window, text, TEXT_ROOM);
    ReportWide(key, text);
}

static POINT ClientOrigin(HWND window) {
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    return origin;
}

// Where the window waited for stands against the hidden main window: the
// dialog template's position (0, 0) is taken relative to the owner's client
// area, and it places the dialog's client area there.
static void ReportMainWindow(const char* prefix, HWND window) {
    char key[64];
    HWND main = FindWindowA(NULL, kMainTitle);
    BOOL present = main != NULL && BelongsToUninstaller(main);
    wsprintfA(key, "%s.main_present", prefix);
    Report(key, "%d", present ? 1 : 0);
    if (!present) {
        return;
    }
    POINT main_origin = ClientOrigin(main);
    POINT origin = ClientOrigin(window);
    RECT rect;
    GetWindowRect(window, &rect);
    wsprintfA(key, "%s.rect", prefix);
    Report(key, "%ld,%ld,%ld,%ld", rect.left, rect.top, rect.right, rect.bottom);
    wsprintfA(key, "%s.client_origin", prefix);
    Report(key, "%ld,%ld", origin.x, origin.y);
    wsprintfA(key, "%s.main_client_origin", prefix);
    Report(key, "%ld,%ld", main_origin.x, main_origin.y);
    wsprintfA(key, "%s.at_main_client", prefix);
    Report(key, "%d", origin.x == main_origin.x && origin.y == main_origin.y ? 1 : 0);
    wsprintfA(key, "%s.main_visible", prefix);
    Report(key, "%d", IsWindowVisible(main) ? 1 : 0);
    // Under Wine the X11 window behind it, for a watcher on the X side.
    wsprintfA(key, "%s.main_x11_window", prefix);
    Report(key, "0x%lx", (unsigned long)(ULONG_PTR)GetPropA(main, "__wine_x11_whole_window"));
}

static LRESULT SendQuick(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 5000, &result);
    return (LRESULT)result;
}

static void ReportDialog(HWND dialog) {
    ReportCaption("dialog.caption", dialog);
    Report("dialog.style", "0x%08lX", (unsigned long)GetWindowLongA(dialog, GWL_STYLE));
    ReportText("dialog.ok", dialog, IDOK);
    ReportText("dialog.cancel", dialog, IDCANCEL);
    ReportText("dialog.1005", dialog, 1005);
    ReportText("dialog.1000", dialog, 1000);
    ReportText("dialog.1001", dialog, 1001);
    ReportText("dialog.1002", dialog, 1002);
    ReportText("dialog.1003", dialog, 1003);
    ReportText("dialog.1004", dialog, CONTROL_CHECK_BOX);
    Report("dialog.check", "%d",
           (int)SendQuick(GetDlgItem(dialog, CONTROL_CHECK_BOX), BM_GETCHECK, 0, 0));
    ReportMainWindow("dialog", dialog);
}

static void ReportBox(HWND box) {
    char key[32];
    ReportCaption("box.caption", box);
    ReportText("box.text", box, CONTROL_BOX_TEXT);
    // The buttons a message box may have, by their command ids.
    for (int id = IDOK; id <= IDNO; id++) {
        HWND button = GetDlgItem(box, id);
        if (button != NULL && IsWindowVisible(button)) {
            wsprintfA(key, "box.button.%d", id);
            ReportText(key, box, id);
        }
    }
    ReportMainWindow("box", box);
    // The progress window is gone before the restart question.
    struct Search progress = {CONTROL_STEP_LINE, NULL};
    Report("box.progress_present", "%d", FindUninstallerDialog(&progress) ? 1 : 0);
}

// --- the steps -----------------------------------------------------------------

struct Run {
    PROCESS_INFORMATION process;
    BOOL ended;                  // the uninstaller's end was reported
    char program[MAX_PATH + 2];  // the uninstaller's program, in quotes
    HWND current;                // the window waited for last
    int second_runs;
};

static BOOL Fail(const char* step, const char* reason) {
    Report("error", "%s: %s", step, reason);
    return FALSE;
}

static BOOL IsShown(void* window) {
    return IsWindowVisible((HWND)window);
}

// Waits for the window and until it is on the screen: a dialog exists a
// moment before it is shown, and a user cannot press what is not shown yet.
static BOOL WaitForWindow(struct Run* run, int marker, const char* step) {
    struct Search search = {marker, NULL};
    if (!WaitUntil(FindUninstallerDialog, &search, g_timeout_ms)) {
        return Fail(step, "no such window in time");
    }
    if (!WaitUntil(IsShown, search.found, g_timeout_ms)) {
        return Fail(step, "the window was never shown");
    }
    NoteShown(search.found);
    run->current = search.found;
    return TRUE;
}

static BOOL StepDialog(struct Run* run, const char* unused) {
    (void)unused;
    if (!WaitForWindow(run, CONTROL_CHECK_BOX, "dialog")) {
        return FALSE;
    }
    // Found by class and caption the way a user's tool would look for it.
    if (g_dialog_caption != NULL) {
        Report("dialog.found", "%d", FindWindowA(kDialogClass, g_dialog_caption) == run->current);
    }
    ReportDialog(run->current);
    return TRUE;
}

// The count of a text "12,345 files removed": its digits, or -1 for none.
static long CountIn(const char* text) {
    long count = -1;
    for (const char* c = text; *c != '\0'; c++) {
        if (*c >= '0' && *c <= '9') {
            count = (count < 0 ? 0 : count * 10) + (*c - '0');
        }
    }
    return count;
}

static BOOL StepProgress(struct Run* run, const char* unused) {
    (void)unused;
    if (!WaitForWindow(run, CONTROL_STEP_LINE, "progress")) {
        return FALSE;
    }
    HWND window = run->current;
    Report("progress.found", "1");
    ReportCaption("progress.caption", window);
    Report("progress.style", "0x%08lX", (unsigned long)GetWindowLongA(window, GWL_STYLE));
    Report("progress.exstyle", "0x%08lX", (unsigned long)GetWindowLongA(window, GWL_EXSTYLE));
    Report("progress.owner_is_main", "%d",
           GetWindow(window, GW_OWNER) == FindWindowA(NULL, kMainTitle) ? 1 : 0);
    Report("progress.foreground", "%d", GetForegroundWindow() == window ? 1 : 0);
    ReportText("progress.first_step", window, CONTROL_STEP_LINE);
    ReportMainWindow("progress", window);
    // No way to close it: its close message, the system menu's Close, Alt+F4.
    PostMessageA(window, WM_CLOSE, 0, 0);
    PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    PostMessageA(window, WM_SYSKEYDOWN, VK_F4, 0x20000000);
    BOOL closed_early = FALSE;
    long last = -1;
    int counts = 0, decreased = 0, readings = 0;
    char previous_step[TEXT_ROOM] = "";
    int steps = 0;
    DWORD start = GetTickCount();
    // The work itself may take longer than one wait for a window: a slow
    // machine removes 20,000 files in more than --timeout.
    while (IsWindow(window) && GetTickCount() - start < 4 * g_timeout_ms) {
        char text[TEXT_ROOM];
        text[0] = '\0';
        GetDlgItemTextA(window, CONTROL_FILE_COUNT, text, TEXT_ROOM);
        long count = CountIn(text);
        if (count >= 0) {
            readings++;
            if (count > last) {
                counts++;
                if (counts == 2) {
                    ReportText("progress.count_text", window, CONTROL_FILE_COUNT);
                }
                // The first count with thousands, as they are separated.
                if (count >= 1000 && last < 1000) {
                    ReportText("progress.count_text_thousands", window, CONTROL_FILE_COUNT);
                }
            } else if (count < last) {
                decreased++;
            }
            last = count > last ? count : last;
        }
        text[0] = '\0';
        GetDlgItemTextA(window, CONTROL_STEP_LINE, text, TEXT_ROOM);
        if (text[0] != '\0' && lstrcmpA(text, previous_step) != 0) {
            steps++;
            lstrcpynA(previous_step, text, TEXT_ROOM);
            ReportText("progress.step", window, CONTROL_STEP_LINE);
        }
        if (GetTickCount() - start < 300 && WaitForSingleObject(run->process.hProcess, 0) == 0) {
            closed_early = TRUE;
        }
        PumpMessages();
        Sleep(50);
    }
    Report("progress.counts_increasing", "%d", counts);
    Report("progress.count_decreased", "%d", decreased);
    Report("progress.count_readings", "%d", readings);
    Report("progress.count_last", "%ld", last);
    Report("progress.steps", "%d", steps);
    Report("progress.closed_early", "%d", closed_early ? 1 : 0);
    BOOL gone = !IsWindow(window);
    Report("progress.gone", "%d", gone ? 1 : 0);
    run->current = NULL;
    return gone ? TRUE : Fail("progress", "the window stayed");
}

static BOOL StepBox(struct Run* run, const char* unused) {
    (void)unused;
    if (!WaitForWindow(run, CONTROL_BOX_TEXT, "box")) {
        return FALSE;
    }
    Report("box.found", "1");
    if (g_ok_tick != 0) {
        Report("box.after_ok_ms", "%lu", GetTickCount() - g_ok_tick);
    }
    ReportBox(run->current);
    return TRUE;
}

// After an action that ends the window: it must be gone in time.
static BOOL ExpectClosed(struct Run* run, const char* step) {
    char key[32];
    BOOL closed = WaitUntil(IsGone, run->current, g_timeout_ms);
    wsprintfA(key, "%s.closed", step);
    Report(key, "%d", closed ? 1 : 0);
    if (!closed) {
        return Fail(step, "the window stayed open");
    }
    run->current = NULL;
    return TRUE;
}

static BOOL StepUntick(struct Run* run, const char* unused) {
    (void)unused;
    if (run->current == NULL) {
        return Fail("untick", "no window waited for");
    }
    HWND box = GetDlgItem(run->current, CONTROL_CHECK_BOX);
    SendQuick(box, BM_CLICK, 0, 0);
    Report("untick.check", "%d", (int)SendQuick(box, BM_GETCHECK, 0, 0));
    return TRUE;
}

static BOOL StepClick(struct Run* run, int id, const char* step) {
    if (run->current == NULL) {
        return Fail(step, "no window waited for");
    }
    SendQuick(GetDlgItem(run->current, id), BM_CLICK, 0, 0);
    return ExpectClosed(run, step);
}

static BOOL StepOk(struct Run* run, const char* unused) {
    (void)unused;
    if (g_ok_tick == 0) {
        g_ok_tick = GetTickCount();
    }
    return StepClick(run, IDOK, "ok");
}

static BOOL StepCancel(struct Run* run, const char* unused) {
    (void)unused;
    return StepClick(run, IDCANCEL, "cancel");
}

static BOOL StepCommand(struct Run* run, int id, const char* step) {
    if (run->current == NULL) {
        return Fail(step, "no window waited for");
    }
    PostMessageA(run->current, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 (LPARAM)GetDlgItem(run->current, id));
    return ExpectClosed(run, step);
}

// Escape as the keyboard delivers it: a key-down message to the window that
// has the focus, which the dialog's own loop (IsDialogMessage) turns into
// IDCANCEL.
static BOOL StepCommandOk(struct Run* run, const char* unused) {
    (void)unused;
    return StepCommand(run, IDOK, "cmd-ok");
}

static BOOL StepCommandCancel(struct Run* run, const char* unused) {
    (void)unused;
    return StepCommand(run, IDCANCEL, "cmd-cancel");
}

static BOOL StepEscape(struct Run* run, const char* unused) {
    (void)unused;
    if (run->current == NULL) {
        return Fail("escape", "no window waited for");
    }
    GUITHREADINFO info;
    info.cbSize = sizeof info;
    HWND target = run->current;
    if (GetGUIThreadInfo(g_watch.thread_id, &info) && info.hwndFocus != NULL) {
        target = info.hwndFocus;
    }
    LPARAM down = 1 | (MapVirtualKeyA(VK_ESCAPE, 0) << 16);
    PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, down);
    PostMessageA(target, WM_KEYUP, VK_ESCAPE, down | 0xC0000000);
    return ExpectClosed(run, "escape");
}

static BOOL StepClose(struct Run* run, const char* unused) {
    (void)unused;
    if (run->current == NULL) {
        return Fail("close", "no window waited for");
    }
    PostMessageA(run->current, WM_SYSCOMMAND, SC_CLOSE, 0);
    return ExpectClosed(run, "close");
}

static BOOL StartProcess(char* command_line, PROCESS_INFORMATION* process) {
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    return CreateProcessA(NULL, command_line, NULL, NULL, FALSE, CREATE_SUSPENDED, NULL, NULL,
                          &startup, process);
}

static BOOL StepSecond(struct Run* run, const char* args) {
    char command_line[MAX_PATH * 2];
    char key[32];
    PROCESS_INFORMATION second;
    if (run->second_runs >= MAX_SECOND_RUNS) {
        return Fail("second", "too many second runs");
    }
    if (lstrlenA(args) >= MAX_PATH) {
        return Fail("second", "the argument text is too long");
    }
    if (args[0] != '\0') {
        wsprintfA(command_line, "%s %s", run->program, args);
    } else {
        lstrcpyA(command_line, run->program);
    }
    if (!StartProcess(command_line, &second)) {
        return Fail("second", "CreateProcessA failed");
    }
    g_watch.second_threads[run->second_runs] = second.dwThreadId;
    ResumeThread(second.hThread);
    BOOL ended = WaitUntil(HasEnded, second.hProcess, g_timeout_ms);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(second.hProcess, &code);
    int n = ++run->second_runs;
    wsprintfA(key, "second.%d.args", n);
    Report(key, "%s", args);
    wsprintfA(key, "second.%d.exit", n);
    if (ended) {
        Report(key, "%lu", code);
    } else {
        Report(key, "running");
        TerminateProcess(second.hProcess, 1);
    }
    CloseHandle(second.hThread);
    CloseHandle(second.hProcess);
    return ended ? TRUE : Fail("second", "the second run did not end in time");
}

static BOOL StepWaitFile(struct Run* run, const char* path) {
    (void)run;
    if (!WaitUntil(FileExists, (void*)path, g_timeout_ms)) {
        return Fail("wait", "the file did not appear in time");
    }
    Report("wait.done", "%s", path);
    return TRUE;
}

static BOOL StepLocale(struct Run* run, const char* unused) {
    (void)run;
    (void)unused;
    char name[16];
    name[0] = '\0';
    GetLocaleInfoA(GetUserDefaultLCID(), LOCALE_SABBREVLANGNAME, name, sizeof name);
    Report("locale.abbrev", "%s", name);
    return TRUE;
}

static void ReportExitCode(struct Run* run) {
    DWORD code = 0;
    GetExitCodeProcess(run->process.hProcess, &code);
    Report("exit_code", "%lu", code);
    run->ended = TRUE;
}

static BOOL StepEnd(struct Run* run, const char* unused) {
    (void)unused;
    if (!WaitUntil(HasEnded, run->process.hProcess, g_timeout_ms)) {
        return Fail("end", "the uninstaller did not end in time");
    }
    ReportExitCode(run);
    return TRUE;
}

// True when no process of the session runs one of the programs named in the
// comma-separated list (case-insensitive file names).
static BOOL IsNoneRunning(void* names) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    BOOL none = TRUE;
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more && none;
         more = Process32Next(snapshot, &entry)) {
        const char* name = (const char*)names;
        while (*name != '\0' && none) {
            const char* end = name;
            while (*end != '\0' && *end != ',') {
                end++;
            }
            int length = (int)(end - name);
            if (length == lstrlenA(entry.szExeFile) &&
                CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, name, length, entry.szExeFile,
                               length) == CSTR_EQUAL) {
                none = FALSE;
            }
            name = *end == ',' ? end + 1 : end;
        }
    }
    CloseHandle(snapshot);
    return none;
}

// A restart under Wine is carried out by wineboot inside the session: it
// ends the programs, runs the RunOnce commands and waits for them. Settled
// means that none of the named programs runs any more.
static BOOL StepSettle(struct Run* run, const char* names) {
    (void)run;
    if (!WaitUntil(IsNoneRunning, (void*)names, g_timeout_ms)) {
        return Fail("settle", "the programs still run");
    }
    Report("settle.done", "%s", names);
    return TRUE;
}

static BOOL StartsWith(const char* text, const char* prefix) {
    int n = lstrlenA(prefix);
    return lstrlenA(text) >= n &&
           CompareStringA(LOCALE_INVARIANT, 0, text, n, prefix, n) == CSTR_EQUAL;
}

// The steps by name; a name ending in ':' takes the text behind it.
struct StepKind {
    const char* name;
    BOOL (*run)(struct Run* run, const char* argument);
};

static const struct StepKind kSteps[] = {
    {"dialog", StepDialog},
    {"box", StepBox},
    {"untick", StepUntick},
    {"ok", StepOk},
    {"cancel", StepCancel},
    {"cmd-ok", StepCommandOk},
    {"cmd-cancel", StepCommandCancel},
    {"escape", StepEscape},
    {"close", StepClose},
    {"locale", StepLocale},
    {"progress", StepProgress},
    {"end", StepEnd},
    {"settle:", StepSettle},
    {"second:", StepSecond},
    {"wait:", StepWaitFile},
};

static BOOL RunStep(struct Run* run, const char* step) {
    for (size_t i = 0; i < sizeof kSteps / sizeof kSteps[0]; i++) {
        const char* name = kSteps[i].name;
        int length = lstrlenA(name);
        if (name[length - 1] == ':' ? StartsWith(step, name) : lstrcmpA(step, name) == 0) {
            return kSteps[i].run(run, name[length - 1] == ':' ? step + length : "");
        }
    }
    return Fail(step, "unknown step");
}

// --- the run ---------------------------------------------------------------------

// The program part of a command line: the first token, quoted or not, given
// back in double quotes.
static BOOL TakeProgram(const char* command_line, char* program) {
    const char* start = command_line;
    const char* end;
    if (*start == '"') {
        start++;
        end = start;
        while (*end != '\0' && *end != '"') {
            end++;
        }
    } else {
        end = start;
        while (*end != '\0' && *end != ' ') {
            end++;
        }
    }
    int length = (int)(end - start);
    if (length <= 0 || length >= MAX_PATH) {
        return FALSE;
    }
    program[0] = '"';
    CopyMemory(program + 1, start, length);
    program[length + 1] = '"';
    program[length + 2] = '\0';
    return TRUE;
}

static void ReportSummary(void) {
    Report("main.seen", "%ld", g_watch.main_seen);
    Report("main.changes", "%ld", g_watch.main_changes);
    Report("main.x11_window", "0x%lx", (unsigned long)g_watch.main_x11);
    Report("main.show_events", "%ld", g_watch.main_show_events);
    Report("main.visible_ever", "%d", g_watch.main_visible || g_watch.main_show_events > 0 ? 1 : 0);
    Report("hook.events", "%ld", g_watch.hook_events);
    Report("hook.show_events", "%ld", g_watch.show_events);
    Report("shown", "%ld", g_watch.shown_count);
    Report("second.events", "%ld", g_watch.second_events);
    Report("progress.seen", "%ld", g_watch.progress_seen);
    if (g_watch.progress_seen && g_ok_tick != 0) {
        // From OK to the first sight of the progress window: at least the
        // second of work it waits for.
        Report("progress.after_ok_ms", "%lu", g_watch.progress_tick - g_ok_tick);
    }
    if (g_ping_main) {
        Report("main.pings", "%ld", g_watch.pings);
        Report("main.ping_max_ms", "%ld", g_watch.ping_max_ms);
        Report("main.ping_failures", "%ld", g_watch.ping_failures);
    }
}

static void FinishProcess(struct Run* run, BOOL steps_ok) {
    if (run->ended) {
        return;
    }
    if (steps_ok && WaitUntil(HasEnded, run->process.hProcess, g_timeout_ms)) {
        ReportExitCode(run);
    } else {
        TerminateProcess(run->process.hProcess, 1);
        WaitForSingleObject(run->process.hProcess, 5000);
        Report("exit_code", "terminated");
    }
    // Events raised just before the end may still wait in the queue.
    PumpMessages();
}

static int Usage(void) {
    fputs(
        "usage: WKDRIVER.EXE [--timeout=MS] [--await-window=CLASS] \"<command line>\" "
        "step...\n",
        stderr);
    return 2;
}

static BOOL WindowOfClassExists(void* name) {
    return FindWindowA((const char*)name, NULL) != NULL;
}

// The options before the command line; the index of the command line, or
// 0 for a wrong call.
static int ParseOptions(int argc, char** argv, const char** await_class) {
    int first = 1;
    for (; first < argc && StartsWith(argv[first], "--"); first++) {
        if (StartsWith(argv[first], "--timeout=")) {
            g_timeout_ms = (DWORD)atol(argv[first] + 10);
        } else if (StartsWith(argv[first], "--await-window=")) {
            *await_class = argv[first] + 15;
        } else if (lstrcmpA(argv[first], "--ping-main") == 0) {
            g_ping_main = TRUE;
        } else if (StartsWith(argv[first], "--dialog-caption=")) {
            g_dialog_caption = argv[first] + 17;
        } else {
            return 0;
        }
    }
    return first < argc ? first : 0;
}

// Starts the uninstaller suspended, puts both watchers in place, then lets
// it run: no window of it can come before the watch.
static HANDLE g_pinger;

static BOOL StartWatched(char* command_line, struct Run* run, HWINEVENTHOOK* hook, HANDLE* poller) {
    if (!StartProcess(command_line, &run->process)) {
        Report("error", "start: CreateProcessA failed, error %lu", GetLastError());
        return FALSE;
    }
    g_watch.pid = run->process.dwProcessId;
    g_watch.thread_id = run->process.dwThreadId;
    *hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, NULL, OnWinEvent, 0, 0,
                            WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    Report("hook.installed", "%d", *hook != NULL ? 1 : 0);
    *poller = CreateThread(NULL, 0, PollWindows, NULL, 0, NULL);
    if (g_ping_main) {
        g_pinger = CreateThread(NULL, 0, PingMain, NULL, 0, NULL);
    }
    ResumeThread(run->process.hThread);
    Report("started", "%lu", g_watch.pid);
    return TRUE;
}

static void StopWatching(HWINEVENTHOOK hook, HANDLE poller) {
    g_watch.stop = 1;
    if (poller != NULL) {
        WaitForSingleObject(poller, 5000);
        CloseHandle(poller);
    }
    if (g_pinger != NULL) {
        WaitForSingleObject(g_pinger, 5000);
        CloseHandle(g_pinger);
    }
    ReportSummary();
    if (hook != NULL) {
        UnhookWinEvent(hook);
    }
}

int main(int argc, char** argv) {
    const char* await_class = NULL;
    int first = ParseOptions(argc, argv, &await_class);
    struct Run run;
    ZeroMemory(&run, sizeof run);
    char command_line[MAX_PATH * 2];
    if (first == 0 || !TakeProgram(argv[first], run.program) ||
        lstrlenA(argv[first]) >= (int)sizeof command_line) {
        return Usage();
    }
    lstrcpyA(command_line, argv[first]);
    if (await_class != NULL) {
        if (!WaitUntil(WindowOfClassExists, (void*)await_class, g_timeout_ms)) {
            Report("error", "await-window: no window of class %s in time", await_class);
            return 1;
        }
        Report("await.found", "%s", await_class);
    }

    HWINEVENTHOOK hook = NULL;
    HANDLE poller = NULL;
    if (!StartWatched(command_line, &run, &hook, &poller)) {
        return 2;
    }
    BOOL steps_ok = TRUE;
    for (int i = first + 1; i < argc && steps_ok; i++) {
        steps_ok = RunStep(&run, argv[i]);
    }
    FinishProcess(&run, steps_ok);
    StopWatching(hook, poller);
    CloseHandle(run.process.hThread);
    CloseHandle(run.process.hProcess);
    return steps_ok ? 0 : 1;
}
