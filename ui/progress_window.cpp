// The progress window: a modeless dialog (template 102) owned by the hidden
// main window, placed where the confirmation dialog was (its template is
// centred on that dialog's), drawn by the system in its own colours and at
// the system DPI (dialog units). Its step line and its count are static
// controls, so a screen reader reads them as window texts; the bar is an
// owner-drawn static in COLOR_HIGHLIGHT on COLOR_BTNFACE.
//
// How it stays alive: the work runs on this one thread, and every event of
// the run (each step, each entry the removal lists, each
// kStillWorkingInterval of a wait for a program) comes here. At most that
// often the queue is emptied
// and its messages dispatched, so this window and the hidden main window
// answer while the work goes on. What the main window must refuse meanwhile
// (being closed, a second start message) the main window refuses itself.
//
// What it never does: take the focus (it is shown without activation and
// its procedure sets none), close (no close box, no Cancel; WM_CLOSE, which
// Alt+F4 and SC_CLOSE send, is swallowed: the steps cannot be undone
// half-way), or appear before the work has lasted kProgressDelay.
#include "ui/progress_window.h"

#include "actions/uninstall.h"
#include "base/app_state.h"
#include "base/events.h"
#include "base/paths.h"
#include "texts/messages.h"

// The shares of the bar: the removals take the time, the other steps a
// moment each. The bar is full when every step of the uninstall has ended,
// in whatever order they run.
static const int kRemovalShares = 6;
// The files a removal is taken to hold until it ends: the bar has covered
// half of the step's share at this many.
static const DWORD kEstimatedFiles = 2000;
static const int kTextRoom = 96;

// One run's state, zeroed by BeginProgress (no static constructor).
static struct {
    HWND window;                  // the dialog, once shown
    BOOL opened;                  // the window was tried once (shown, or failed)
    DWORD started;                // GetTickCount at OK
    DWORD lastPump;               // when the queue was last emptied
    DWORD lastRefresh;            // when the count and the bar were last updated
    const RunStep* step;          // the step that runs or ran last, NULL before the first
    int shares;                   // the share of the step that runs, 0 once it ended
    int doneShares;               // the shares of the steps that ended
    DWORD stepFiles;              // files removed by the step that runs
    DWORD files;                  // files removed by the removal steps
    int position;                 // the bar, 0 to kBarFull, never smaller than before
    char countFormat[kTextRoom];  // "%s files removed", read once
    char separator[kSepRoom];     // the user's thousands separator
    char count[kCountRoom];       // the count, then the line it goes into
    char line[kTextRoom];
    MSG msg;  // the message being dispatched
} Progress;

static BOOL IsRemoval(const RunStep* step) {
    return step != NULL && step->Removal;
}

static int SharesOf(const RunStep& step) {
    return step.Removal ? kRemovalShares : 1;
}

int ProgressTotalShares() {
    int total = 0;
    for (int i = 0; i < kUninstallStepCount; ++i) {
        total += SharesOf(kUninstallSteps[i]);
    }
    return total;
}

int BarPosition(int doneShares, int shares, DWORD files) {
    // files / (files + estimate) of the step's share, never all of it.
    DWORD within = kBarFull - kEstimatedFiles * kBarFull / (files + kEstimatedFiles);
    // Each step runs once, so the shares never pass the total.
    return static_cast<int>((doneShares * kBarFull + shares * within) / ProgressTotalShares());
}

void FormatCount(DWORD count, const char* separator, char* out) {
    // The digits from the right, a separator before every third: at most
    // 10 digits and 3 separators of kSepRoom - 1 bytes, so kCountRoom
    // holds them.
    char* at = out + kCountRoom - 1;
    *at = '\0';
    int digits = 0;
    do {
        if (digits != 0 && digits % 3 == 0) {
            for (int i = lstrlenA(separator); i > 0;) {
                *--at = separator[--i];
            }
        }
        *--at = static_cast<char>('0' + count % 10);
        count /= 10;
        ++digits;
    } while (count != 0);
    while ((*out++ = *at++) != '\0') {
    }
}

int ProgressBarPosition() {
    return Progress.position;
}

DWORD ProgressFilesRemoved() {
    return Progress.files;
}

// The bar drawn into the owner-drawn static: the part done, then the rest.
static void DrawBar(const DRAWITEMSTRUCT* item) {
    RECT part = item->rcItem;
    part.right =
        part.left + (item->rcItem.right - item->rcItem.left) * Progress.position / kBarFull;
    FillRect(item->hDC, &part, reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1));
    part.left = part.right;
    part.right = item->rcItem.right;
    FillRect(item->hDC, &part, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
}

static INT_PTR CALLBACK ProgressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)dialog;
    (void)wParam;
    if (message == WM_DRAWITEM) {
        DrawBar(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    // Swallowed: the window closes only when the work is done.
    return message == WM_CLOSE;
}

// The step line: the step that runs, in the user's language.
static void ShowStep() {
    if (Progress.window != NULL && Progress.step != NULL && Progress.step->ProgressLine != 0) {
        SetTextFromString(Progress.window, kControlStepLine, Progress.step->ProgressLine);
    }
}

// The count (in the steps that remove files) and the bar.
static void Refresh() {
    int position = BarPosition(Progress.doneShares, Progress.shares, Progress.stepFiles);
    BOOL moved = position > Progress.position;
    if (moved) {
        Progress.position = position;
    }
    if (Progress.window == NULL) {
        return;
    }
    if (moved) {
        InvalidateRect(GetDlgItem(Progress.window, kControlBar), NULL, FALSE);
    }
    Progress.line[0] = '\0';
    if (IsRemoval(Progress.step)) {
        FormatCount(Progress.files, Progress.separator, Progress.count);
        ExpandOneArgument(Progress.countFormat, Progress.count, Progress.line, kTextRoom);
    }
    SetDlgItemTextA(Progress.window, kControlFileCount, Progress.line);
}

static void OpenWindow() {
    Progress.opened = TRUE;
    Progress.window =
        CreateDialogParamA(AppState.Instance, MAKEINTRESOURCEA(kProgressDialogTemplate),
                           AppState.MainWindow, ProgressDlgProc, 0);
    if (Progress.window == NULL) {
        return;  // the work goes on without it
    }
    LoadTextOrEnglish(kStringFilesRemoved, Progress.countFormat, kTextRoom);
    // Plain digits when the locale gives no separator that fits. Without
    // LOCALE_USE_CP_ACP the text comes in the locale's own code page, not the
    // program's: under UTF-8 a French no-break space would be the lone byte
    // 0xA0 of code page 1252, which UTF-8 cannot read.
    LCTYPE type = LOCALE_STHOUSAND | (IsUtf8CodePage() ? LOCALE_USE_CP_ACP : 0);
    int length =
        GetLocaleInfoA(LOCALE_USER_DEFAULT, type, Progress.separator, sizeof(Progress.separator));
    Progress.separator[length != 0 ? sizeof(Progress.separator) - 1 : 0] = '\0';
    ShowStep();
    ShowWindow(Progress.window, SW_SHOWNOACTIVATE);
}

// Every event of the run comes here: at most every kStillWorkingInterval (at
// once when `now`), the window appears when its time has come, the count and
// the bar follow, and the queue is emptied. A quit message taken here has no
// window and is dispatched to none: the run ends on its own when the work
// is done.
static void Tick(BOOL now) {
    DWORD time = GetTickCount();
    if (!now && time - Progress.lastPump < kStillWorkingInterval) {
        return;
    }
    Progress.lastPump = time;
    if (!Progress.opened && time - Progress.started >= kProgressDelay) {
        OpenWindow();
        now = TRUE;  // its count and bar at once
    }
    if (now || time - Progress.lastRefresh >= kRefreshInterval) {
        Progress.lastRefresh = time;
        Refresh();
    }
    while (PeekMessageA(&Progress.msg, NULL, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&Progress.msg);
    }
}

static void OnStepBegins(const RunStep& step) {
    Progress.step = &step;
    Progress.shares = SharesOf(step);
    Progress.stepFiles = 0;
    ShowStep();
    Tick(TRUE);
}

// The step line and the count stay until the next step begins.
static void OnStepEnds(const RunStep&) {
    Progress.doneShares += Progress.shares;
    Progress.shares = 0;
    Tick(TRUE);
}

static void OnEntryRemoved(const char* path, BOOL folder) {
    (void)path;
    if (!folder && IsRemoval(Progress.step)) {
        ++Progress.files;
        ++Progress.stepFiles;
    }
}

static void OnStillWorking() {
    Tick(FALSE);
}

static const RunListener Listener = {OnStepBegins, OnStepEnds, OnEntryRemoved,
                                     NULL,         NULL,       OnStillWorking};

void BeginProgress() {
    ZeroMemory(&Progress, sizeof(Progress));
    Progress.started = GetTickCount();
    Progress.lastPump = Progress.started;
    Progress.lastRefresh = Progress.started;
    AddRunListener(&Listener);
}

void EndProgress() {
    RemoveRunListener(&Listener);
    if (Progress.window != NULL) {
        DestroyWindow(Progress.window);
    }
}
