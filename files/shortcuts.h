// Removal of the product's fixed, named items: its shortcuts and the known
// contents of its data folder. Best effort: nothing is reported.
#pragma once

#include "platform/win32.h"

// Deletes "Waypoint Keeper.LNK" on the desktop and the Programs entry
// "Waypoint Keeper" of the Start menu: a program group folder (emptied, not
// recursively, then removed) or, when there is no such folder, the shortcut
// "Waypoint Keeper.lnk".
void RemoveShortcuts();

// Empties and removes the data subfolders "First", "Latest", "Preserved" and
// "WK", in this order, and deletes "WKLOG.TXT". The data folder itself is
// removed by the caller.
void RemoveDataFolders(const char* folder);
