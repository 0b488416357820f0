// Deletion at the next start-up, for a file that is in use now.
#pragma once

#include "platform/win32.h"

// Hands `path` to the system for deletion at the next start-up:
// MoveFileExA(path, NULL, MOVEFILE_DELAY_UNTIL_REBOOT). Windows 98 and Me do
// not support that call; there the file is added to the [rename] section of
// WININIT.INI in the Windows folder as "NUL=<short path>", which those systems
// process at start-up. TRUE when the deletion is scheduled. Every call counts
// in AppState.RestartDeletes, scheduled or not: either way the file is still
// there now, so the uninstall is not over before a restart.
BOOL ScheduleDeleteAtRestart(const char* path);

// Pure helper: `text` (`length` bytes, an INI file) with the line
// "NUL=<shortPath>" added to its [rename] section, which is created at the end
// when missing; earlier NUL= lines stay, since several may stand there. Writes
// into `out` (room `room` bytes) and returns the new length, or 0 when it
// would not fit.
DWORD AddRenameLine(const char* text, DWORD length, const char* shortPath, char* out, DWORD room);
