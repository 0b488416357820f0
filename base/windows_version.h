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
