// Judging the program folder and the data folder, and holding them.
//
// Both folders come from the registry, and any folder of their paths may be
// a link (a junction, a directory symbolic link, a Unix link under Wine)
// that leads anywhere, made before the run or while the confirmation dialog
// waits. The uninstaller runs elevated, so before anything is deleted in
// either folder or started from it, each is judged once by where it really
// leads, and from that moment until the run ends the folder and every
// folder above it up to the drive root are held open without
// FILE_SHARE_DELETE: nothing on the path can be renamed, moved or replaced
// by a link in between, and all the work goes through the path judged.
//
// The judgement, on the NT family:
//  - a path with no link on it leads to itself: the recorded folder, with
//    the protected-folder rule of files/protected.h on its text; a folder
//    that is protected only by what it is (its final path, its volume serial
//    number and file index), not by its text, is left alone as below;
//  - a link on the path is followed only where the system names what it
//    leads to (GetFinalPathNameByHandleA, Windows Vista and later) and only
//    when the link's owner is the user running the uninstaller, the
//    Administrators group, SYSTEM or TrustedInstaller; the folder it leads
//    to must not be protected, and it is then that folder, held the same
//    way, that the work goes through;
//  - otherwise (Windows 2000 and XP, a link made by another user, a link to
//    a protected folder, another spelling of a protected folder, a folder
//    that cannot be held) nothing is done in
//    the folder at all: no file deleted, no program started, no pruning.
// Windows 95, 98 and Me have no links and cannot open folders: there the
// recorded folder is taken as it is, with the protected-folder rule alone.
//
// Each folder left alone is told to the listeners of base/events.h.
#pragma once

#include "base/app_state.h"

// Judges the folder `recorded` into `folder` and holds it (see JudgedFolder).
// `recorded` is written to while its folders are held one by one, and is as
// given when this returns.
void JudgeFolder(char* recorded, JudgedFolder* folder);

// Judges AppState's InstallFolder into Program and DataFolder into Data, and
// sets FoldersJudged. Their holds are released as files/hold.h says.
void JudgeFolders();
