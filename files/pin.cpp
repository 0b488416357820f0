// Pinning a folder: open it without FILE_SHARE_DELETE, then check that what
// is held is a plain folder.
//
// The check is made twice once the handle holds the folder. Through the
// handle (GetFileInformationByHandle): on Windows a junction or directory
// link opened with FILE_FLAG_OPEN_REPARSE_POINT is the link itself and
// reports FILE_ATTRIBUTE_REPARSE_POINT. By the path (GetFileAttributesA):
// under Wine a Unix symbolic link reports the reparse bit only by its path,
// never through a handle. Either one is enough to leave the folder alone.
#include "files/pin.h"

#include "base/windows_version.h"

void UnpinFolder(HANDLE pin) {
    if (pin != INVALID_HANDLE_VALUE) {
        CloseHandle(pin);
    }
}

static BOOL IsPlainFolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

static BOOL HoldsPlainFolder(const char* path, HANDLE folder) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(folder, &info) || !IsPlainFolder(info.dwFileAttributes)) {
        return FALSE;
    }
    return IsPlainFolder(GetFileAttributesA(path));
}

// FILE_FLAG_BACKUP_SEMANTICS opens a folder at all; FILE_FLAG_OPEN_REPARSE_POINT
// opens a link itself instead of its target, so the link is what is held.
static HANDLE OpenFolderWithoutDeleteSharing(const char* path) {
    return CreateFileA(path, FILE_LIST_DIRECTORY | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       NULL, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
}

BOOL PinFolder(const char* path, HANDLE* pin) {
    *pin = INVALID_HANDLE_VALUE;
    if (IsWindows9x()) {
        return TRUE;
    }
    HANDLE folder = OpenFolderWithoutDeleteSharing(path);
    if (folder == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    if (!HoldsPlainFolder(path, folder)) {
        CloseHandle(folder);
        return FALSE;
    }
    *pin = folder;
    return TRUE;
}
