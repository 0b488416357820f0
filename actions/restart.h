// Restarting the machine, so that the system deletes what was handed to it and
// runs the cleanup command.
#pragma once

#include "platform/win32.h"

// 0 when the restart was requested; otherwise the error code of the failed
// privilege step, and no restart was requested.
DWORD RestartSystem();

// Enables the shutdown privilege in this process's token. 0 on success, else
// the code GetLastError gives right after the call that failed.
DWORD EnableShutdownPrivilege();
