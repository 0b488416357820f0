// What the uninstall tells as it goes, to whoever listens: the log of the
// run (every mode) and the progress window (interactive mode only).
//
// PerformSteps tells each step as it begins and ends; the removal and the
// external programs call the Tell functions. A listener is a table of
// functions, any of which may be NULL, added once at the start of a run.
// Listeners only hear: nothing they do changes what the uninstall does, and
// a run with no listener pays one test per event.
#pragma once

#include "platform/win32.h"

// One step of a run: a row of its mode's table, which is the one statement
// of the order in which the steps run (the uninstall's in
// actions/uninstall.cpp, cleanup mode's in app/cleanup.cpp). The row holds
// the operation and all the listeners show of it.
struct RunStep {
    void (*Operation)();
    // The log's name of the step: "Begin <name>", "End <name>: ...".
    const char* LogName;
    // The progress window's step line while it runs, a string id; 0 for
    // cleanup mode's own steps, which never run with the window.
    UINT ProgressLine;
    // A removal of many files: the progress window counts its files and
    // gives it a larger share of the bar than a step of a moment.
    BOOL Removal;
};

// Runs the `count` rows of `steps` in order, each at most once and none
// stopping the others, and tells the listeners as each begins and ends.
void PerformSteps(const RunStep* steps, int count);

// Why an entry stayed where it is.
enum LeftReason {
    kLeftInUse,            // handed to the system for deletion at the next start-up
    kLeftProtectedFolder,  // a folder the uninstaller never empties or removes
    kLeftLink,             // a link, which is never followed
    kLeftNoNameOfItsOwn,   // a listed name that would name another entry
    kLeftPathTooLong,      // its full path would not fit in MAX_PATH
    kLeftRefused,          // the system refused (access denied and the like)
    kLeftNotHeld,          // a folder that could not be held open
    kLeftHoldsProduct,     // the program folder still holds the product's files
    kLeftNameTooLong,      // a listed name longer than the listing's 260 bytes
    kLeftReasonCount
};

// How a started program ended.
enum ProgramOutcome {
    kProgramEnded,       // started and ended: its exit code is known
    kProgramNotStarted,  // CreateProcessA failed, or its command would not fit
    kProgramWaitRanOut,  // quiet mode's wait limit passed; it was left running
    kProgramOutcomeCount
};

// Milliseconds between two StillWorking calls at the most while the work
// waits in interactive mode, and between two looks of the progress window at
// the message queue: how promptly this program's windows answer.
const DWORD kStillWorkingInterval = 50;

struct RunListener {
    void (*StepBegins)(const RunStep& step);
    void (*StepEnds)(const RunStep& step);
    // A file deleted, or a folder removed.
    void (*EntryRemoved)(const char* path, BOOL folder);
    // An entry that stays, with the reason and the Win32 error (0 when none).
    void (*EntryLeft)(const char* path, LeftReason reason, DWORD error);
    void (*ProgramRan)(const char* commandLine, ProgramOutcome outcome, DWORD exitCode,
                       DWORD milliseconds);
    // Called during each wait for a program (every kStillWorkingInterval in
    // interactive mode, every 200 ms in quiet mode), for every entry a
    // removal lists and every folder the pruning looks at, so that a window
    // can answer its messages.
    void (*StillWorking)();
};

const int kMaxRunListeners = 2;

// Adds `listener` (kept, not copied) unless kMaxRunListeners are there.
void AddRunListener(const RunListener* listener);
// Forgets `listener` alone (the progress window goes before the restart
// question, while the log of the run still listens).
void RemoveRunListener(const RunListener* listener);
// Forgets every listener (the end of a run; the native tests run many).
void RemoveRunListeners();

void TellEntryRemoved(const char* path, BOOL folder);
void TellEntryLeft(const char* path, LeftReason reason, DWORD error);
void TellProgramRan(const char* commandLine, ProgramOutcome outcome, DWORD exitCode,
                    DWORD milliseconds);
void TellStillWorking();
// What became of a named entry that the uninstall tried to delete: `done` is
// what DeleteFileA or RemoveDirectoryA just returned (the last error is read
// here, so nothing may come between). Removed, or left as refused with the
// error, and nothing at all when it was not there.
void TellRemoval(const char* path, BOOL folder, BOOL done);
