// Emptying folders and pruning empty folder chains: the two operations that
// take the product's files and folders off the disk.
//
// EmptyFolder works in a working path of the folder, a separator, and a tail
// that holds first the pattern "*.*" and then, in turn, the name of each
// entry, so that the working path is that entry's full path. Subfolders are
// handled depth-first when the listing reaches them; each nested call has its
// own working path, listing record and search handle, and closes its listing
// before its caller removes the subfolder.
//
// PruneEmptyFolders climbs from a folder through its parents, removing each
// that is left empty; a drive root is examined but never removed.
#include "files/folders.h"

#include "base/paths.h"
#include "files/protected.h"
#include "files/restart_delete.h"

static const DWORD kReadOnlyHiddenSystem =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// A file: clear its read-only, hidden and system bits, delete it, and when it
// is in use hand it to the system for deletion at the next start-up. Of the
// three bits only read-only keeps DeleteFileA from a file; hidden and system
// go in the same SetFileAttributesA call, and the other bits stay as listed.
static void DeleteListedFile(const char* path, DWORD attributes) {
    if ((attributes & kReadOnlyHiddenSystem) != 0) {
        SetFileAttributesA(path, attributes & ~kReadOnlyHiddenSystem);
    }
    if (!DeleteFileA(path)) {
        ScheduleDeleteAtRestart(path);
    }
}

static void RemoveListedEntry(char* work, int namePosition, const WIN32_FIND_DATAA* entry,
                              BOOL recurse) {
    // Names beginning with "." cover "." and "..", and also every dot-file and
    // dot-folder, which is neither deleted nor entered.
    if (entry->cFileName[0] == '.') {
        return;
    }
    work[namePosition] = '\0';
    if (!AppendText(work, MAX_PATH, entry->cFileName)) {
        return;  // its full path would not fit: pass it over
    }
    DWORD attributes = entry->dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        DeleteListedFile(work, attributes);
        return;
    }
    // A junction or directory link is never entered, or the target's files
    // would go, and never removed: Wine's RemoveDirectoryA on a link to an
    // empty folder removes that folder, not the link.
    if (!recurse || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return;
    }
    EmptyFolder(work, TRUE);
    RemoveDirectoryA(work);
}

void EmptyFolder(const char* folder, BOOL recurse) {
    char work[MAX_PATH];
    if (!CopyText(work, MAX_PATH, folder) || !AddTrailingSeparator(work)) {
        return;
    }
    int namePosition = lstrlenA(work);
    if (!AppendText(work, MAX_PATH, "*.*")) {
        return;
    }
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(work, &entry);
    if (find == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        RemoveListedEntry(work, namePosition, &entry, recurse);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
}

static BOOL EndsWithSeparator(const char* text) {
    const char* last = NULL;
    for (const char* c = text; *c != '\0'; c = CharNextA(c)) {
        last = c;
    }
    return last != NULL && *last == '\\';
}

// TRUE when the folder `work` names up to its separator holds only "." and "..".
static BOOL IsEmptyListing(char* work, int separator) {
    char* tail = CharNextA(work + separator);
    if ((tail - work) + 4 > MAX_PATH) {
        return FALSE;
    }
    lstrcpyA(tail, "*.*");
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(work, &entry);
    if (find == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    BOOL empty = TRUE;
    do {
        const char* name = entry.cFileName;
        BOOL dots = lstrcmpiA(name, ".") == 0 || lstrcmpiA(name, "..") == 0;
        if (!dots) {
            empty = FALSE;
        }
    } while (empty && FindNextFileA(find, &entry));
    FindClose(find);
    return empty;
}

static BOOL IsProtectedUpTo(const char* work, int separator) {
    char folder[MAX_PATH];
    for (int i = 0; i <= separator; ++i) {
        folder[i] = work[i];
    }
    folder[separator + 1] = '\0';
    return IsProtectedFolder(folder);
}

void PruneEmptyFolders(const char* folder) {
    char work[MAX_PATH];
    if (!CopyText(work, MAX_PATH, folder)) {
        return;
    }
    if (!EndsWithSeparator(work) && !AppendText(work, MAX_PATH, "\\")) {
        return;
    }
    int separator = lstrlenA(work) - 1;
    while (lstrlenA(work) > 3) {
        // The folder examined is the working path up to its separator.
        if (IsProtectedUpTo(work, separator) || !IsEmptyListing(work, separator)) {
            return;
        }
        work[separator] = '\0';
        if (!RemoveDirectoryA(work)) {
            return;
        }
        separator = LastSeparator(work);
        if (separator < 0) {
            return;
        }
    }
}
