// Emptying folders and pruning empty folder chains.
//
// Both are best effort: they report nothing, ask nothing and never stop the
// uninstall. Neither allocates memory: each call works in one working path of
// MAX_PATH characters and one listing record, and no operation writes beyond
// its working path; an entry whose full path would not fit is passed over.
#pragma once

#include "platform/win32.h"

struct JudgedFolder;

// Deletes every file in `folder` whose name does not begin with "."; with
// `recurse`, also empties and removes every such subfolder, to any depth.
// Links (reparse points) are never entered and never removed, so nothing of
// their targets can go; each subfolder is held open while it is emptied
// (files/hold.h), so that it cannot be swapped for a link meanwhile. A file
// that cannot be deleted now is handed to the system for deletion at the
// next start-up. `folder` stays.
void EmptyFolder(const char* folder, BOOL recurse);

// TRUE while `folder` still holds a file that EmptyFolder would delete from
// it: a file directly in it, under a name of its own that does not begin with
// ".". Also TRUE when the folder cannot be listed for another reason than
// that it does not exist, since it may then hold anything. FALSE when the
// folder is gone or holds only subfolders and dot-files. A file named
// `besides` (any case; "" for none) does not count.
BOOL HoldsFilesToRemoveBesides(const char* folder, const char* besides);

// Removes `folder` if it is empty, then each parent that this leaves empty,
// going upward; stops at a folder that still holds something, a drive root, a
// folder that cannot be removed, or a protected folder. With `held` (the
// judged folder whose Path is `folder`, files/judge.h), each folder is removed
// as a held one (RemoveHeldFolder, files/hold.h).
void PruneEmptyFolders(const char* folder, JudgedFolder* held = NULL);
