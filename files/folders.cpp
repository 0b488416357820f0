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

#include "base/errors.h"
#include "base/events.h"
#include "base/paths.h"
#include "files/hold.h"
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
    if (DeleteFileA(path)) {
        TellEntryRemoved(path, FALSE);
        return;
    }
    DWORD error = GetLastError();
    // Only a file that is still there under this name is handed to the next
    // start-up. A listed name that best fit mapped onto another valid name
    // may name no file, or a folder: a file that appears under that name by
    // then is not the one listed here, and no folder is ever handed over.
    DWORD now = GetFileAttributesA(path);
    if (now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ScheduleDeleteAtRestart(path);
        TellEntryLeft(path, kLeftInUse, error);
    } else {
        TellEntryLeft(path, kLeftRefused, error);
    }
}

// A subfolder is held open while it is emptied, so that it cannot be swapped
// for a link between the listing and the descent; the hold is released before
// the subfolder itself is removed.
static void EnterAndRemoveSubfolder(const char* path) {
    HANDLE held;
    if (!HoldFolderToEmpty(path, &held)) {
        TellEntryLeft(path, kLeftNotHeld, GetLastError());
        return;
    }
    EmptyFolder(path, TRUE);
    ReleaseHold(held);
    if (RemoveDirectoryA(path)) {
        TellEntryRemoved(path, TRUE);
    }
}

// The name under which a listed entry is handled, or NULL to pass it over
// (with `reason`, when given, saying why). The listing gives the long name
// through the code page: one that holds a character no name may hold
// ("x\..\..\Notes.txt" from fullwidth characters, "?" for a character the
// code page lacks) would, joined to the folder, name another entry, and one
// that fills cFileName without its zero (a long UTF-8 name) is not there
// whole; so the short name is used instead when it is a valid one. Names
// beginning with "." cover "." and "..", and also every dot-file and
// dot-folder, which is neither deleted nor entered, under either name.
static const char* NameToHandle(const WIN32_FIND_DATAA* entry, LeftReason* reason = NULL) {
    const char* name = entry->cFileName;
    if (name[0] == '.') {
        return NULL;
    }
    // A name whose ANSI form does not fit cFileName with its zero comes as
    // the whole characters that fit, without a zero, the bytes after them as
    // the buffer held them: one of 256 bytes or more may have lost a
    // character of up to 4 bytes. No such name fits a path within MAX_PATH.
    BOOL whole = IsWholeText(name, MAX_PATH - 4);
    if (!whole || !IsNameOfItsOwn(name)) {
        name = entry->cAlternateFileName;
        if (!IsWholeText(name, sizeof(entry->cAlternateFileName)) || !IsNameOfItsOwn(name) ||
            name[0] == '.') {
            if (reason != NULL) {
                *reason = whole ? kLeftNoNameOfItsOwn : kLeftNameTooLong;
            }
            return NULL;  // no name of its own: the entry stays
        }
    }
    return name;
}

static void RemoveListedEntry(char* work, int namePosition, const WIN32_FIND_DATAA* entry,
                              BOOL recurse) {
    TellStillWorking();
    LeftReason reason = kLeftNoNameOfItsOwn;
    const char* name = NameToHandle(entry, &reason);
    if (name == NULL) {
        if (entry->cFileName[0] != '.') {
            work[namePosition] = '\0';
            TellEntryLeft(work, reason, 0);  // the folder that holds it
        }
        return;
    }
    work[namePosition] = '\0';
    if (!AppendText(work, MAX_PATH, name)) {
        TellEntryLeft(work, kLeftPathTooLong, 0);  // the folder that holds it
        return;                                    // its full path would not fit: pass it over
    }
    DWORD attributes = entry->dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        DeleteListedFile(work, attributes);
        return;
    }
    // A junction or directory link is never entered, or the target's files
    // would go, and never removed: Wine's RemoveDirectoryA on a link to an
    // empty folder removes that folder, not the link.
    if (!recurse) {
        return;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        TellEntryLeft(work, kLeftLink, 0);
        return;
    }
    EnterAndRemoveSubfolder(work);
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

BOOL HoldsFilesToRemoveBesides(const char* folder, const char* besides) {
    char work[MAX_PATH];
    if (!CopyText(work, MAX_PATH, folder) || !AddTrailingSeparator(work) ||
        !AppendText(work, MAX_PATH, "*.*")) {
        return TRUE;  // a folder this program cannot even name is not known to be empty
    }
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(work, &entry);
    if (find == INVALID_HANDLE_VALUE) {
        return !IsAlreadyGone(GetLastError());
    }
    BOOL holds = FALSE;
    do {
        const char* name = NameToHandle(&entry);
        holds = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && name != NULL &&
                lstrcmpiA(name, besides) != 0;
    } while (!holds && FindNextFileA(find, &entry));
    FindClose(find);
    return holds;
}

// TRUE when the folder `work` names up to its separator holds only "." and "..".
// Any other entry counts, whatever its name: one listed as "?" is there too.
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
        // Compared byte by byte: a name that fills cFileName has no zero.
        const char* name = entry.cFileName;
        BOOL dots = name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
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

void PruneEmptyFolders(const char* folder, JudgedFolder* held) {
    char work[MAX_PATH];
    if (!CopyText(work, MAX_PATH, folder)) {
        return;
    }
    if (!EndsWithSeparator(work) && !AppendText(work, MAX_PATH, "\\")) {
        return;
    }
    int separator = static_cast<int>(LastCharacter(work) - work);
    while (CharacterCount(work) > 3) {
        TellStillWorking();
        // The folder examined is the working path up to its separator, and
        // the innermost hold is that folder: known by what it is as well.
        if (IsProtectedUpTo(work, separator) ||
            (held != NULL && held->HeldCount > 0 &&
             IsProtectedHeldFolder(held->Held[held->HeldCount - 1])) ||
            !IsEmptyListing(work, separator)) {
            return;
        }
        work[separator] = '\0';
        if (!RemoveHeldFolder(held, work)) {
            return;
        }
        TellEntryRemoved(work, TRUE);
        separator = LastSeparator(work);
        if (separator < 0) {
            return;
        }
    }
}
