// On the NT family ExitWindowsEx restarts the machine only for a process whose
// token has the shutdown privilege enabled; on the 9x family no privilege is
// asked for. The restart is requested without force, so programs may still
// object; ExitWindowsEx only starts it and returns.
#include "actions/restart.h"

#include "base/windows_version.h"

DWORD EnableShutdownPrivilege() {
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) {
        return GetLastError();
    }
    TOKEN_PRIVILEGES privileges;
    if (!LookupPrivilegeValueA(NULL, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid)) {
        DWORD error = GetLastError();
        CloseHandle(token);
        return error;
    }
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // Success here does not say the token holds the privilege; ExitWindowsEx
    // will tell, and its answer is not examined either.
    if (!AdjustTokenPrivileges(token, FALSE, &privileges, sizeof(privileges), NULL, NULL)) {
        DWORD error = GetLastError();
        CloseHandle(token);
        return error;
    }
    CloseHandle(token);
    return 0;
}

DWORD RestartSystem() {
    if (!IsWindows9x()) {
        DWORD error = EnableShutdownPrivilege();
        if (error != 0) {
            return error;
        }
    }
    ExitWindowsEx(EWX_REBOOT, 0);
    return 0;
}
