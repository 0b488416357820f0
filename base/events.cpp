/*
 * Passes the events of a run on to its listeners, tables of function pointers held in a small
 * static array. PerformSteps brackets each operation with a begin and an end event, and the Tell
 * functions report what happens in between. Listeners hear an event one after another, in the
 * order they were added, before the Tell call returns; a NULL function is skipped.
 */
#include "base/events.h"

#include "base/errors.h"

// The listeners of this run, zero-initialised: no static constructor.
static const RunListener* Listeners[kMaxRunListeners];
static int ListenerCount;

void AddRunListener(const RunListener* listener) {
    // A listener beyond the limit is dropped without a sign to the caller.
    if (ListenerCount < kMaxRunListeners) {
        Listeners[ListenerCount++] = listener;
    }
}

void RemoveRunListener(const RunListener* listener) {
    // Closes the gap in place and keeps the order: with A and B listening, removing A moves B to
    // slot 0. kept never passes i, so no unread slot is overwritten.
    int kept = 0;
    for (int i = 0; i < ListenerCount; ++i) {
        if (Listeners[i] != listener) {
            Listeners[kept++] = Listeners[i];
        }
    }
    ListenerCount = kept;
}

void RemoveRunListeners() {
    // The old pointers stay in the array, but no loop reads past ListenerCount.
    ListenerCount = 0;
}

static void TellStepBegins(const RunStep& step) {
    for (int i = 0; i < ListenerCount; ++i) {
        if (Listeners[i]->StepBegins != NULL) {
            Listeners[i]->StepBegins(step);
        }
    }
}

static void TellStepEnds(const RunStep& step) {
    for (int i = 0; i < ListenerCount; ++i) {
        if (Listeners[i]->StepEnds != NULL) {
            Listeners[i]->StepEnds(step);
        }
    }
}

void TellEntryRemoved(const char* path, BOOL folder) {
    for (int i = 0; i < ListenerCount; ++i) {
        if (Listeners[i]->EntryRemoved != NULL) {
            Listeners[i]->EntryRemoved(path, folder);
        }
    }
}

void TellEntryLeft(const char* path, LeftReason reason, DWORD error) {
    for (int i = 0; i < ListenerCount; ++i) {
        if (Listeners[i]->EntryLeft != NULL) {
            Listeners[i]->EntryLeft(path, reason, error);
        }
    }
}

void TellProgramRan(const char* commandLine, ProgramOutcome outcome, DWORD exitCode,
                    DWORD milliseconds) {
    for (int i = 0; i < ListenerCount; ++i) {
        if (Listeners[i]->ProgramRan != NULL) {
            Listeners[i]->ProgramRan(commandLine, outcome, exitCode, milliseconds);
        }
    }
}

void TellStillWorking() {
    for (int i = 0; i < ListenerCount; ++i) {
        if (Listeners[i]->StillWorking != NULL) {
            Listeners[i]->StillWorking();
        }
    }
}

void TellRemoval(const char* path, BOOL folder, BOOL done) {
    // Read before any listener runs, since a listener's own system calls may replace it.
    DWORD error = GetLastError();
    if (done) {
        TellEntryRemoved(path, folder);
    } else if (!IsAlreadyGone(error)) {
        TellEntryLeft(path, kLeftRefused, error);
    }
}

static void PerformStep(const RunStep& step) {
    TellStepBegins(step);
    step.Operation();
    TellStepEnds(step);
}

void PerformSteps(const RunStep* steps, int count) {
    for (int i = 0; i < count; ++i) {
        PerformStep(steps[i]);
    }
}
