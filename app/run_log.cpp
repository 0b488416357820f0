// The log of a run. Every line is "<ms since the start>  <text>", in English
// whatever the language module (support reads it):
//  1. the header: product and uninstaller version, the command line, the
//     mode, the Windows version and family, the active code page and, on
//     the NT family, whether the run is elevated;
//  2. the two folders as recorded, once the run has read them (at its first
//     step, or at its end);
//  3. one line as each step begins and one as it ends, with the files and
//     folders removed, handed to the next start-up and left during it;
//  4. one line per entry that stayed, with the reason and the Win32 error,
//     up to kRunLogLeftLines per run, then one count of the rest;
//  5. one line per program started: its command line and exit code and how
//     long it ran, or that it could not be started or its wait ran out;
//  6. the exit code and whether a restart is needed.
//
// The lines go through one buffer, written out at the end of every step and
// at the end of the run, so a power cut loses at most the current step's
// lines; no line is written per file removed, only counts. A write that
// fails (a full disk) closes the log and the run goes on without it.
#include "app/run_log.h"

#include "base/app_state.h"
#include "base/events.h"
#include "base/windows_version.h"

#ifndef WK_WITHOUT_LOG

// The words of each step and of each reason, by their values in
// base/events.h, one after the other: packed, they need no table of
// pointers (and no relocation for each).
static constexpr char kStepNames[] =
    "shortcuts\0"
    "Add/Remove Programs entry\0"
    "Run value\0"
    "hook registration\0"
    "RunOnce value\0"
    "stop the scheduler\0"
    "data folder\0"
    "program folder's files\0"
    "prune the program folder\0"
    "hook library\0"
    "prune after the restart\0"
    "settings\0"
    "information file";

static constexpr char kLeftReasons[] =
    "in use, deleted at the next start-up\0"
    "protected folder\0"
    "link, not followed\0"
    "no name of its own\0"
    "path too long\0"
    "refused\0"
    "not held open\0"
    "still holds the product's files: settings kept";

constexpr int WordCount(const char* words, int size) {
    int count = 0;
    for (int i = 0; i < size; ++i) {
        count += words[i] == '\0';
    }
    return count;
}
static_assert(WordCount(kStepNames, sizeof(kStepNames)) == kStepCount, "a step without words");
static_assert(WordCount(kLeftReasons, sizeof(kLeftReasons)) == kLeftReasonCount,
              "a reason without words");

// The `index`th of the packed words.
static const char* Word(const char* words, int index) {
    while (index-- > 0) {
        while (*words++ != '\0') {
        }
    }
    return words;
}

// The log while it is written; NULL when no log is made or it failed.
static HANDLE LogFile;
static DWORD StartTick;
// Lines not yet written; a line is at most kLineRoom characters.
static const int kLineRoom = 16 + 1024 + 2;
static char Buffer[4096];
static int Used;
// Entries that stayed: listed, and counted beyond the limit.
static DWORD LeftListed;
static DWORD LeftUnlisted;
// What happened in the current step: files, folders removed; handed; left.
static DWORD Counts[4];
static BOOL FoldersTold;
// The log listens from its header to the end of the run, even once a write
// failed.
static BOOL Listening;

static void Flush() {
    DWORD written;
    if (LogFile != NULL && Used > 0 &&
        (!WriteFile(LogFile, Buffer, Used, &written, NULL) ||
         written != static_cast<DWORD>(Used))) {
        CloseHandle(LogFile);  // a full disk: what was written stays, the run goes on
        LogFile = NULL;
    }
    Used = 0;
}

// The one formatter: the milliseconds since the start, the text, CR LF.
static void Line(const char* format, ...) {
    if (static_cast<int>(sizeof(Buffer)) - Used < kLineRoom) {
        Flush();
    }
    if (LogFile == NULL) {
        return;
    }
    char* at = Buffer + Used;
    wsprintfA(at, "%6lu  ", GetTickCount() - StartTick);
    at += lstrlenA(at);
    va_list args;
    va_start(args, format);
    wvsprintfA(at, format, args);  // at most 1024 characters with the zero
    va_end(args);
    at += lstrlenA(at);
    *at++ = '\r';
    *at++ = '\n';
    Used = static_cast<int>(at - Buffer);
}

static void TellFolders() {
    if (!FoldersTold) {
        FoldersTold = TRUE;
        Line("Folders \"%s\" \"%s\"", AppState.InstallFolder, AppState.DataFolder);
    }
}

static void OnStepBegins(int step) {
    TellFolders();
    ZeroMemory(Counts, sizeof(Counts));
    Line("Begin %s", Word(kStepNames, step));
}

static void OnStepEnds(int step) {
    Line("End %s: %u files, %u folders removed; %u at restart; %u left", Word(kStepNames, step),
         Counts[0], Counts[1], Counts[2], Counts[3]);
    Flush();
}

static void OnEntryRemoved(const char*, BOOL folder) {
    ++Counts[folder ? 1 : 0];
}

static void OnEntryLeft(const char* path, int reason, DWORD error) {
    TellFolders();  // a folder judged before the first step is left before it
    ++Counts[reason == kLeftInUse ? 2 : 3];
    if (LeftListed == kRunLogLeftLines) {
        ++LeftUnlisted;
        return;
    }
    ++LeftListed;
    Line("Left %s: %s, error %u", path, Word(kLeftReasons, reason), error);
}

static void OnProgramRan(const char* commandLine, int outcome, DWORD exitCode, DWORD milliseconds) {
    static const char* const kOutcomes[] = {"exit code", "not started, error",
                                            "wait ran out, still running, code"};
    Line("Ran %s: %s %u, %u ms", commandLine, kOutcomes[outcome], exitCode, milliseconds);
}

static const RunListener kLogListener = {OnStepBegins, OnStepEnds,   OnEntryRemoved,
                                         OnEntryLeft,  OnProgramRan, NULL};

const DWORD kTokenElevation = 20;

// On the NT family: whether the token is elevated, which Windows Vista and
// later tell; earlier systems refuse the question.
static const char* Elevation() {
    DWORD elevated = 0;
    if (!QueryOwnToken(kTokenElevation, &elevated, sizeof(elevated))) {
        return "unknown";
    }
    return elevated != 0 ? "yes" : "no";
}

static void WriteHeader(const char* mode) {
    DWORD version = GetVersion();
    BOOL nt = (version & 0x80000000) == 0;
    Line(
        "Waypoint Keeper Uninstall 1.00.01, %s mode, Windows %u.%u.%u %s, code page %u, "
        "elevated %s, 64-bit %s",
        mode, version & 0xFF, (version >> 8) & 0xFF, (version >> 16) & 0x7FFF, nt ? "NT" : "9x",
        GetACP(), nt ? Elevation() : "no (9x)", IsRunningUnderWow64() ? "yes" : "no");
    Line("Command line %s", GetCommandLineA());
}

// A new name for every run: the time of the start, then #1, #2... while a
// name is taken. CREATE_NEW never opens what exists under the name, a file,
// a folder, or a link (whose target is never reached). A folder that is
// missing or refuses the file fails every try, and the run has no log.
static HANDLE CreateLogFile() {
    char folder[MAX_PATH];
    char path[MAX_PATH + 64];
    DWORD length = GetTempPathA(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH) {
        return NULL;
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    for (UINT number = 1; number <= kRunLogNameTries; ++number) {
        wsprintfA(path, kRunLogNameFormat, folder, now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond, number);
        if (lstrlenA(path) >= MAX_PATH) {
            return NULL;
        }
        HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, NULL);
        if (file != INVALID_HANDLE_VALUE) {
            return file;
        }
    }
    return NULL;
}

void OpenRunLog(const char* mode) {
    StartTick = GetTickCount();
    LogFile = CreateLogFile();
    if (LogFile == NULL) {
        return;
    }
    Used = 0;
    LeftListed = 0;
    LeftUnlisted = 0;
    FoldersTold = FALSE;
    WriteHeader(mode);
    Flush();
    AddRunListener(&kLogListener);
    Listening = TRUE;
}

void CloseRunLog(int exitCode) {
    if (!Listening) {
        return;
    }
    Listening = FALSE;
    TellFolders();
    if (LeftUnlisted != 0) {
        Line("Left %u more, not listed", LeftUnlisted);
    }
    Line("Exit code %d, restart %s", exitCode,
         AppState.RestartDeletes != 0 ? "needed" : "not needed");
    Flush();
    if (LogFile != NULL) {
        CloseHandle(LogFile);
        LogFile = NULL;
    }
    RemoveRunListeners();  // the run is over: nothing is told any more
}

#else  // a size variant of the bench: the same run without its log

void OpenRunLog(const char*) {}
void CloseRunLog(int) {}

#endif  // WK_WITHOUT_LOG
