// Holding a folder: opening it without FILE_SHARE_DELETE, so that while the
// handle is open nobody can rename, move or remove it, and nothing can take
// its place. The uninstaller runs elevated and works in folders that the
// registry names and that a listing shows: a name tells whether a folder is
// a link only at the moment it is read, so every folder the uninstaller
// works in is first held, and then told whether what it holds is a plain
// folder or a link.
//
// The holds of the two judged folders (files/judge.h) are owned here as
// well: released at the end of each run (ReleaseFolders), and otherwise only
// right before a held folder itself is removed (RemoveHeldFolder), since
// our own hold would refuse that removal.
//
// How many handles can be open at once while a folder is emptied: each
// subfolder held lies directly in a folder whose listing is open (or is one
// of the named folders), and a folder is listed only when its path and
// "\*.*" fit in MAX_PATH, so its path has at most 255 characters and names at
// most MostFoldersBelowRoot(255) = 126 folders below its drive root
// (base/app_state.h): at most 127 holds and 127 search handles are open at
// the deepest point, besides the judged folders' holds.
#pragma once

#include "base/app_state.h"

// What a hold may do besides keeping the folder in place: the judgement
// reads a link's owner; the removal needs nothing more, and asks no more.
enum HoldAccess {
    kHoldOnly = 0,
    kHoldAndReadOwner = READ_CONTROL,
};

// What a hold found in the folder it holds.
enum HeldKind {
    kHeldPlainFolder,  // a folder that is no link
    kHeldLink,         // a junction, a directory link, a Unix link under Wine
    kHeldNoFolder,     // a file, or something the system cannot describe
    kNotHeld,          // could not be opened (GetLastError says why)
};

// FALSE on Windows 95, 98 and Me: they cannot open a folder and have no
// links, so nothing is held there and a folder is taken as its path names it.
BOOL CanHoldFolders();

// Opens the folder `path` without FILE_SHARE_DELETE, with `access`; a link
// is opened itself, not its target. `*held` is the
// handle (INVALID_HANDLE_VALUE for kNotHeld), which stays open whatever was
// found, for the caller to release. Asked only where CanHoldFolders().
HeldKind HoldFolder(const char* path, HoldAccess access, HANDLE* held);

// Closes a hold, if there is one.
void ReleaseHold(HANDLE held);

// Holds the folder `path` for as long as it is emptied. TRUE when the caller
// may go on: `*held` then holds a plain folder, for ReleaseHold (no handle
// where CanHoldFolders() is FALSE). FALSE when the folder must be left
// alone: it could not be held (GetLastError says why) or it is no plain
// folder; nothing stays open then.
BOOL HoldFolderToEmpty(const char* path, HANDLE* held);

// Closes every hold of `folder`.
void ReleaseHolds(JudgedFolder* folder);

// Closes every hold of both judged folders and clears FoldersJudged: the
// end of every run that judged them.
void ReleaseFolders();

// Removes the folder `path` (RemoveDirectoryA's answer), which `owner` holds
// as its innermost hold (NULL: a folder nobody holds). Every hold of a
// judged folder on it is released first, or the removal would be refused:
//  1. `owner`'s innermost hold;
//  2. that of the other judged folder, when `path` is its innermost hold
//     and its own folder's hold is released already (the data folder's
//     parents, which the program folder's pruning may reach).
BOOL RemoveHeldFolder(JudgedFolder* owner, const char* path);
