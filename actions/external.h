// Starting external programs and waiting for them to end.
#pragma once

#include "platform/win32.h"

// The room of RunAndWait's command line: two paths' worth.
const int kCommandLineRoom = 2 * MAX_PATH;

// Pure helper: a double quote, `program`, a double quote, one blank, then
// `arguments` unchanged, into `out` (room `room`). FALSE, and `out` emptied,
// when it would not fit.
BOOL BuildCommandLine(char* out, int room, const char* program, const char* arguments);

// How long quiet mode waits for one started program, in milliseconds: ten
// minutes, long enough for the scheduler to finish a checkpoint, well inside
// the time limits of deployment tools. A build may lower it
// (-DWK_QUIET_WAIT_LIMIT_MS=...) for a scenario that waits for a program
// that never ends.
extern const DWORD kQuietWaitLimit;
const DWORD kWaitStep = 200;  // milliseconds, quiet mode; interactive mode: kStillWorkingInterval

// Starts `program` with `arguments` and waits, under the wait cursor, until
// its process has ended, telling StillWorking after every step of the wait
// (kStillWorkingInterval in interactive mode, kWaitStep in quiet mode):
// without a time limit in interactive mode, and in quiet mode
// (AppState.Quiet) at most kQuietWaitLimit, after which the program is left
// running and the uninstall goes on. 1 when it was started (and has ended,
// or the limit has passed); 0 when it could not be started (a command line
// that would not fit is not started).
BOOL RunAndWait(const char* program, const char* arguments);

// Unregisters the COM server at `serverPath` through REGSVR32.EXE of the system
// folder ("-u -s"); warns "Unable to run %s" with the tool's path when the
// tool cannot be started, unless AppState.Silent is set.
void UnregisterServer(const char* serverPath);
