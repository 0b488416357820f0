// The desktop shortcut's extension is in capitals (".LNK"), the Programs
// shortcut's in small letters (".lnk"), as the product's installer made them.
// The two shortcuts and the log file get no attribute change and no deletion
// at the next start-up: a read-only or open one stays.
#include "files/shortcuts.h"

#include "base/errors.h"
#include "base/events.h"
#include "base/paths.h"
#include "files/folders.h"
#include "files/hold.h"
#include "records/registry.h"

static const char kProductEntry[] = "Waypoint Keeper";

static BOOL IsLink(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Empties a named folder and removes it. A named folder that is a link is
// left alone: entering it would delete its target's files, and removing it
// would, under Wine, remove an empty target folder instead of the link.
// It is held open while it is emptied (HoldFolderToEmpty), so that it cannot
// be swapped for a link meanwhile.
static void RemoveNamedFolder(const char* path, BOOL recurse) {
    HANDLE held;
    if (IsLink(path)) {
        TellEntryLeft(path, kLeftLink, 0);
        return;
    }
    if (!HoldFolderToEmpty(path, &held)) {
        DWORD error = GetLastError();
        if (!IsAlreadyGone(error)) {
            TellEntryLeft(path, kLeftNotHeld, error);
        }
        return;
    }
    EmptyFolder(path, recurse);
    ReleaseHold(held);
    TellRemoval(path, TRUE, RemoveDirectoryA(path));
}

static void RemoveDesktopShortcut(char* work) {
    if (ReadDesktopFolder(work, MAX_PATH) != ERROR_SUCCESS) {
        return;
    }
    if (AddTrailingSeparator(work) && AppendText(work, MAX_PATH, kProductEntry) &&
        AppendText(work, MAX_PATH, ".LNK")) {
        TellRemoval(work, FALSE, DeleteFileA(work));
    }
}

static void RemoveProgramsEntry(char* work) {
    if (ReadProgramsFolder(work, MAX_PATH) != ERROR_SUCCESS) {
        return;
    }
    if (!AddTrailingSeparator(work) || !AppendText(work, MAX_PATH, kProductEntry)) {
        return;
    }
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExA(work, GetFileExInfoStandard, &data) &&
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        RemoveNamedFolder(work, FALSE);  // the program group
        return;
    }
    if (AppendText(work, MAX_PATH, ".lnk")) {
        TellRemoval(work, FALSE, DeleteFileA(work));
    }
}

void RemoveShortcuts() {
    char work[MAX_PATH];
    RemoveDesktopShortcut(work);
    RemoveProgramsEntry(work);
}

void RemoveDataFolders(const char* folder) {
    static const char* const kDataSubfolders[] = {"First", "Latest", "Preserved", "WK"};
    char work[MAX_PATH];
    if (!CopyText(work, MAX_PATH, folder) || !AddTrailingSeparator(work)) {
        return;
    }
    int namePosition = lstrlenA(work);
    for (const char* name : kDataSubfolders) {
        work[namePosition] = '\0';
        if (AppendText(work, MAX_PATH, name)) {
            RemoveNamedFolder(work, TRUE);
        }
    }
    work[namePosition] = '\0';
    if (AppendText(work, MAX_PATH, "WKLOG.TXT")) {
        TellRemoval(work, FALSE, DeleteFileA(work));
    }
}
