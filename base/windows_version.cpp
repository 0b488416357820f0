#include "base/windows_version.h"

BOOL IsWindows9x() {
    return (GetVersion() & 0x80000000) != 0;
}

FARPROC FindSystemFunction(const char* module, const char* name) {
    HMODULE handle = GetModuleHandleA(module);
    return handle != NULL ? GetProcAddress(handle, name) : NULL;
}
