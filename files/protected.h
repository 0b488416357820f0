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
//  - on a 64-bit Windows (this 32-bit program under WOW64) also the 32-bit
//    system folder (GetSystemWow64DirectoryA, SysWOW64), Sysnative (the
//    Windows folder's name for the 64-bit system folder, where it exists),
//    and the 64-bit Program Files and Common Files ("ProgramW6432" and
//    "CommonProgramW6432" in the environment, "ProgramW6432Dir" and
//    "CommonW6432Dir" in the registry's 64-bit view);
//  - the user's profile folder and the all-users one;
//  - every folder that the HKLM and HKCU Shell Folders keys name.
// Paths are compared case-insensitively after normalising them (full path,
// long names where the system gives them, no final separator). A folder below
// a protected one, such as C:\Program Files\Kestrova\Waypoint Keeper, is not
// protected.
//
// A text compares one spelling. A folder held open is known by what it is:
// by its final path where the system names it (Vista and later) and by its
// volume serial number and file index on the NT family, so that the
// administrative share \\localhost\C$\Windows, a \\?\ or UNC form, a
// substituted drive or an 8.3 name is the Windows folder too.
//
// The list is gathered once per run, at the first question.
#pragma once

#include "platform/win32.h"

// TRUE when the text `folder` names a protected folder or one containing one.
BOOL IsProtectedFolder(const char* folder);

// TRUE when the folder that `held` holds (opened with
// FILE_FLAG_BACKUP_SEMANTICS) is a protected folder or contains one, by its
// final path, or is a protected folder or one above it by its identity,
// whatever text reached it.
BOOL IsProtectedHeldFolder(HANDLE held);

// Forgets the list, as a new process would start without it (the native
// tests run many processes in one).
void ForgetProtectedFolders();
