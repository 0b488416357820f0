// Where a held folder really is, as Windows names it (Vista and later).
#pragma once

#include "platform/win32.h"

// TRUE where this Windows can name final paths at all.
BOOL CanReadFinalPaths();

// The final path of what `handle` holds (GetFinalPathNameByHandleA, found by
// name: older Windows lack it), as a plain path of at most MAX_PATH
// characters with its zero: "\\?\C:\x" gives "C:\x", "\\?\UNC\s\h\x" gives
// "\\s\h\x". FALSE when the system cannot name it or the path does not fit.
BOOL ReadFinalPath(HANDLE handle, char* path);
