// External programs: the registration tool and the product's scheduler.
//
// While a started program runs, this thread waits in steps and tells the
// listeners of the run after each one (TellStillWorking): in interactive
// mode every kStillWorkingInterval, so that the progress window can answer
// this program's messages; quiet mode has no window and keeps its steps of
// kWaitStep. The
// started program's exit code changes nothing: it is only told to the
// listeners (the log), with how long the program ran.
#include "actions/external.h"

#include "base/app_state.h"
#include "base/events.h"
#include "base/paths.h"
#include "texts/messages.h"

#ifndef WK_QUIET_WAIT_LIMIT_MS
#define WK_QUIET_WAIT_LIMIT_MS (10 * 60 * 1000)
#endif
const DWORD kQuietWaitLimit = WK_QUIET_WAIT_LIMIT_MS;

BOOL BuildCommandLine(char* out, int room, const char* program, const char* arguments) {
    if (!CopyText(out, room, "\"") || !AppendText(out, room, program) ||
        !AppendText(out, room, "\" ") || !AppendText(out, room, arguments)) {
        if (room > 0) {
            out[0] = '\0';
        }
        return FALSE;
    }
    return TRUE;
}

BOOL RunAndWait(const char* program, const char* arguments) {
    char commandLine[kCommandLineRoom];
    if (!BuildCommandLine(commandLine, kCommandLineRoom, program, arguments)) {
        TellProgramRan(program, kProgramNotStarted, ERROR_FILENAME_EXCED_RANGE, 0);
        return FALSE;
    }
    HCURSOR previousCursor = SetCursor(LoadCursorA(NULL, IDC_WAIT));
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process;
    ZeroMemory(&process, sizeof(process));
    if (!CreateProcessA(NULL, commandLine, NULL, NULL, TRUE, NORMAL_PRIORITY_CLASS, NULL, NULL,
                        &startup, &process)) {
        TellProgramRan(commandLine, kProgramNotStarted, GetLastError(), 0);
        SetCursor(previousCursor);
        return FALSE;
    }
    DWORD started = GetTickCount();
    // Any answer but WAIT_TIMEOUT ends the wait, a failed wait included. The
    // limit counts the steps waited, not the clock, so that a clock that jumps
    // neither cuts a wait short nor makes it endless.
    DWORD step = AppState.Quiet ? kWaitStep : kStillWorkingInterval;
    DWORD waited = 0;
    while (WaitForSingleObject(process.hProcess, step) == WAIT_TIMEOUT) {
        waited += step;
        if (AppState.Quiet && waited >= kQuietWaitLimit) {
            break;  // left running: what it holds goes at the next start-up
        }
        TellStillWorking();
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    TellProgramRan(commandLine,
                   AppState.Quiet && waited >= kQuietWaitLimit ? kProgramWaitRanOut : kProgramEnded,
                   exitCode, GetTickCount() - started);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    SetCursor(previousCursor);
    return TRUE;
}

void UnregisterServer(const char* serverPath) {
    char systemFolder[MAX_PATH];
    char toolPath[MAX_PATH];
    char arguments[MAX_PATH];
    toolPath[0] = '\0';
    UINT length = GetSystemDirectoryA(systemFolder, MAX_PATH);
    BOOL composed =
        length > 0 && length < MAX_PATH && JoinFolderFile(toolPath, systemFolder, "REGSVR32.EXE") &&
        CopyText(arguments, MAX_PATH, "-u -s \"") && AppendText(arguments, MAX_PATH, serverPath) &&
        AppendText(arguments, MAX_PATH, "\"");
    // Arguments that would not fit are not started, as for a tool that cannot be.
    if (composed && RunAndWait(toolPath, arguments)) {
        return;
    }
    if (!AppState.Silent) {
        ShowFormattedMessage(AppState.MainWindow, kStringUnableToRun, 0, MB_OK | MB_ICONEXCLAMATION,
                             toolPath);
    }
}
