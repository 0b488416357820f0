// What a Win32 error says about the entry that a call named.
#pragma once

#include "platform/win32.h"

// The entry is not there (ERROR_FILE_NOT_FOUND), or a folder above it is not
// (ERROR_PATH_NOT_FOUND): what the uninstall meant to remove is already gone,
// which counts as done.
inline BOOL IsAlreadyGone(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}
