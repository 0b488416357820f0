// The progress window of an interactive uninstall: from OK until the
// restart question, a listener of the run (base/events.h) that keeps this
// program's windows answering and, once the work has lasted a second, shows
// which step runs, how many files are gone and a bar that only moves forward.
#pragma once

#include "platform/win32.h"

enum ProgressDialogIds {
    kProgressDialogTemplate = 102,
    kControlStepLine = 1100,
    kControlFileCount = 1101,
    kControlBar = 1102,
};

// Milliseconds of work before the window appears: a small uninstall never
// shows it.
const DWORD kProgressDelay = 1000;
// Milliseconds between two updates of the count and the bar.
const DWORD kRefreshInterval = 250;
// The bar's scale: 0 when the work begins, kBarFull when every step has run.
const int kBarFull = 1000;

// Starts listening (the controller, after OK): from now on the messages of
// this thread's windows are dispatched while the uninstall works.
void BeginProgress();
// Stops listening and destroys the window if it was shown (before the
// restart question).
void EndProgress();

// The bar's position as last computed, 0 to kBarFull, and the files removed
// so far (the tests follow them).
int ProgressBarPosition();
DWORD ProgressFilesRemoved();

// Pure helper: `count` in decimal digits, with `separator` (at most three
// characters, as LOCALE_STHOUSAND gives it: up to 9 bytes in UTF-8, where a
// character of the separator may take 3) between groups of three from the
// right ("12,345"), into `out` of kCountRoom bytes.
const int kSepRoom = 10;
const int kCountRoom = 10 + 3 * (kSepRoom - 1) + 1;
void FormatCount(DWORD count, const char* separator, char* out);

// Pure helper: the bar's position, 0 to kBarFull, when the steps that ended
// weigh `doneShares`, the step that runs weighs `shares` and has removed
// `files` files so far. Inside a step the bar grows against an estimate of
// the files to come and never reaches the step's end before the step does.
int BarPosition(int doneShares, int shares, DWORD files);

// The shares of the whole uninstall: one for each step of its table, more for
// a removal of many files.
int ProgressTotalShares();
