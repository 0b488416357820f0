// What the uninstall tells as it goes, to whoever listens: the log of the
// run (every mode) and the progress window (interactive mode only).
//
// The steps and the removal call the Tell functions; a listener is a table
// of functions, any of which may be NULL, added once at the start of a run.
// Listeners only hear: nothing they do changes what the uninstall does, and
// a run with no listener pays one test per event.
#pragma once

#include "platform/win32.h"

// The steps of the two modes. The values keep their first numbering; the
// order in which the steps run is their modes' own.
enum RunStep {
    // The uninstall (interactive and quiet mode), which runs kStepCleanupRun
    // first, then the others as listed, and kStepUninstallEntry last.
    kStepShortcuts,
    kStepUninstallEntry,
    kStepRunValue,
    kStepUnregisterHook,
    kStepCleanupRun,
    kStepStopScheduler,
    kStepRemoveData,
    kStepProgramFiles,
    kStepPruneProgramFolder,
    // Cleanup mode, after the restart (and at the end of a quiet run): the
    // hook library and the prune; then, once the product is gone, the
    // information file, the settings and, last, kStepUninstallEntry again,
    // for an entry that a cut left behind.
    kStepDeleteHookLibrary,
    kStepPruneAfterRestart,
    kStepRemoveSettings,
    kStepDeleteInformationFile,
    kStepCount
};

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
};

struct RunListener {
    void (*StepBegins)(int step);
    void (*StepEnds)(int step);
    // A file deleted, or a folder removed.
    void (*EntryRemoved)(const char* path, BOOL folder);
    // An entry that stays, with the reason and the Win32 error (0 when none).
    void (*EntryLeft)(const char* path, int reason, DWORD error);
    void (*ProgramRan)(const char* commandLine, int outcome, DWORD exitCode, DWORD milliseconds);
    // Called during each wait for a program (every 50 ms in interactive
    // mode, every 200 ms in quiet mode), for every entry a removal lists and
    // every folder the pruning looks at, so that a window can answer its
    // messages.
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

void TellStepBegins(int step);
void TellStepEnds(int step);
void TellEntryRemoved(const char* path, BOOL folder);
void TellEntryLeft(const char* path, int reason, DWORD error);
void TellProgramRan(const char* commandLine, int outcome, DWORD exitCode, DWORD milliseconds);
void TellStillWorking();
// What became of a named entry that the uninstall tried to delete: `done` is
// what DeleteFileA or RemoveDirectoryA just returned (the last error is read
// here, so nothing may come between). Removed, or left as refused with the
// error, and nothing at all when it was not there.
void TellRemoval(const char* path, BOOL folder, BOOL done);
