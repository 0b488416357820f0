// Which family of Windows the uninstaller runs on.
#pragma once

#include "platform/win32.h"

// TRUE on Windows 95, 98 and Me, where GetVersion sets its top bit; FALSE on
// the NT family. The two keep shell folders, shutdown rights and
// delete-at-restart in different places.
BOOL IsWindows9x();

// A function of a system library that every process of the uninstaller has
// loaded ("kernel32.dll", "advapi32.dll"), or NULL where this Windows lacks
// it: what is newer than Windows 98 is found this way, never imported.
FARPROC FindSystemFunction(const char* module, const char* name);

// TRUE when this 32-bit process runs on a 64-bit Windows (under WOW64), as
// IsWow64Process (found by name: Windows XP SP2 and later) answers; FALSE
// where the call is missing or fails, as on every 32-bit Windows.
BOOL IsRunningUnderWow64();

// Asks GetTokenInformation (found at run time: Windows 98 need not have it)
// about this process's own token: `what` is the class (TokenUser 1,
// TokenElevation 20), answered into `buffer` of `size` bytes. FALSE when the
// system lacks the call, the token cannot be opened or the class is refused.
BOOL QueryOwnToken(DWORD what, void* buffer, DWORD size);
