#include "base/windows_version.h"

BOOL IsWindows9x() {
    return (GetVersion() & 0x80000000) != 0;
}

FARPROC FindSystemFunction(const char* module, const char* name) {
    HMODULE handle = GetModuleHandleA(module);
    return handle != NULL ? GetProcAddress(handle, name) : NULL;
}

typedef BOOL(WINAPI* IsWow64Proc)(HANDLE process, BOOL* wow64);

BOOL IsRunningUnderWow64() {
    if (IsWindows9x()) {
        return FALSE;  // nothing newer than Windows 98 is asked for there
    }
    IsWow64Proc query = FindSystemFunctionAs<IsWow64Proc>("kernel32.dll", "IsWow64Process");
    BOOL wow64 = FALSE;
    return query != NULL && query(GetCurrentProcess(), &wow64) && wow64;
}

typedef BOOL(WINAPI* TokenInformationProc)(HANDLE token, DWORD what, LPVOID buffer, DWORD size,
                                           LPDWORD length);

BOOL QueryOwnToken(DWORD what, void* buffer, DWORD size) {
    TokenInformationProc query =
        FindSystemFunctionAs<TokenInformationProc>("advapi32.dll", "GetTokenInformation");
    HANDLE token;
    if (query == NULL || !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return FALSE;
    }
    DWORD length;
    BOOL answered = query(token, what, buffer, size, &length);
    CloseHandle(token);
    return answered;
}
