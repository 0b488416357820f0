#include "files/final_path.h"

#include "base/paths.h"
#include "base/windows_version.h"

typedef DWORD(WINAPI* FinalPathProc)(HANDLE file, LPSTR path, DWORD size, DWORD flags);

static FinalPathProc FindFinalPathCall() {
    return FindSystemFunctionAs<FinalPathProc>("kernel32.dll", "GetFinalPathNameByHandleA");
}

BOOL CanReadFinalPaths() {
    return FindFinalPathCall() != NULL;
}

BOOL ReadFinalPath(HANDLE handle, char* path) {
    FinalPathProc finalPath = FindFinalPathCall();
    char named[MAX_PATH + 8];  // "\\?\UNC\" and a path of MAX_PATH characters
    DWORD length = finalPath != NULL ? finalPath(handle, named, sizeof(named), 0) : 0;
    if (length < 4 || length >= sizeof(named) || named[2] != '?') {
        return FALSE;  // not named, too long, or not "\\?\"
    }
    if (named[4] == 'U' && named[5] == 'N' && named[6] == 'C' && named[7] == '\\') {
        named[6] = '\\';  // "\\?\UNC\s" becomes "\\s" from its seventh character on
        return CopyText(path, MAX_PATH, named + 6);
    }
    return CopyText(path, MAX_PATH, named + 4);
}
