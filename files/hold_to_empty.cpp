// Holding a folder while the removal empties it: a subfolder that a listing
// showed, or a folder that the registry names, held as files/hold.h says.
#include "files/hold.h"

BOOL HoldFolderToEmpty(const char* path, HANDLE* held) {
    *held = INVALID_HANDLE_VALUE;
    if (!CanHoldFolders()) {
        return TRUE;
    }
    if (HoldFolder(path, kHoldOnly, held) == kHeldPlainFolder) {
        return TRUE;
    }
    ReleaseHold(*held);
    *held = INVALID_HANDLE_VALUE;
    return FALSE;
}
