// The folders the uninstaller never empties, prunes or removes.
//
// A program or data folder comes from the registry, so it can name anything:
// the drive root, the Windows folder, the user's desktop. Such a folder, and
// every folder that contains one of them, is protected:
//  - every drive root and UNC share root, and any path that is not absolute;
//  - any path that holds a character no path may hold (a "?" that the code
//    page gave for a character it lacks, "*", a quote, "<", ">", "|", a
//    control character, or a ":" anywhere but after the drive letter);
//  - the Windows folder and the system folder;
//  - the Program Files and Common Files folders ("ProgramFilesDir",
//    "CommonFilesDir");
//  - the user's profile folder and the all-users one;
//  - every folder that the HKLM and HKCU Shell Folders keys name.
// Paths are compared case-insensitively after normalising them (full path,
// long names where the system gives them, no final separator). A folder below
// a protected one, such as C:\Program Files\Kestrova\Waypoint Keeper, is not
// protected.
#pragma once

#include "platform/win32.h"

BOOL IsProtectedFolder(const char* folder);
