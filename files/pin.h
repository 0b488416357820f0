// Pinning a folder before working inside it.
//
// The uninstaller runs elevated and empties folders that the registry names.
// A listing tells whether an entry is a link only at the moment it is read:
// a folder renamed away and replaced by a junction to another folder between
// the listing and the descent would still be entered, and the other folder's
// files deleted. So every folder that EmptyFolder is going to enter is first
// opened without FILE_SHARE_DELETE: while that handle is open nobody can
// rename, move or remove it, and a folder found to be a link once it is held
// is left alone. The handle is closed again before the folder itself is
// removed, since our own handle would refuse that removal too.
//
// How many handles can be open at once: each pinned folder lies directly in
// a folder whose listing is open (or is one of the named folders), and a
// folder is listed only when its path and "\*.*" fit in MAX_PATH, so its path
// has at most 255 characters and names at most MostFoldersBelowRoot(255) =
// 126 folders below its drive root (base/app_state.h): at most 127 pins and
// 127 search handles are open at the deepest point.
#pragma once

#include "platform/win32.h"

// Opens the folder `path` so that it cannot be renamed, moved or removed
// while the uninstaller works inside it, and checks that it is a plain
// folder, not a link. TRUE when the caller may go on: `*pin` then holds the
// handle for UnpinFolder. FALSE when the folder must be left alone: it could
// not be opened (gone, refused) or it is a link; nothing stays open then.
// On Windows 95, 98 and Me a folder cannot be opened this way and there are
// no links: TRUE with no handle, and the work goes on as before.
BOOL PinFolder(const char* path, HANDLE* pin);

// Closes what PinFolder opened, if anything.
void UnpinFolder(HANDLE pin);
