// Holding a folder, and the lifetime of the judged folders' holds.
//
// What is held is told by two tests, once the handle holds the folder:
//  1. through the handle (GetFileInformationByHandle): on Windows a junction
//     or directory link opened with FILE_FLAG_OPEN_REPARSE_POINT is the link
//     itself and reports FILE_ATTRIBUTE_REPARSE_POINT;
//  2. by the path (GetFileAttributesA): under Wine a Unix symbolic link
//     reports the reparse bit only by its path, never through a handle; with
//     the folder held, the path names what is held.
// Either one is enough to take it for a link.
#include "files/hold.h"

#include "base/paths.h"
#include "base/windows_version.h"

BOOL CanHoldFolders() {
    return !IsWindows9x();
}

void ReleaseHold(HANDLE held) {
    if (held != INVALID_HANDLE_VALUE) {
        CloseHandle(held);
    }
}

static HeldKind KindOf(DWORD attributes) {
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return kHeldNoFolder;
    }
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? kHeldLink : kHeldPlainFolder;
}

// A link by either test counts before a file by the other: a link is left
// alone for what it is.
static HeldKind KindHeld(const char* path, HANDLE held) {
    BY_HANDLE_FILE_INFORMATION info;
    HeldKind byHandle =
        GetFileInformationByHandle(held, &info) ? KindOf(info.dwFileAttributes) : kHeldNoFolder;
    HeldKind byPath = KindOf(GetFileAttributesA(path));
    if (byHandle == kHeldLink || byPath == kHeldLink) {
        return kHeldLink;
    }
    return byHandle == kHeldPlainFolder && byPath == kHeldPlainFolder ? kHeldPlainFolder
                                                                      : kHeldNoFolder;
}

// FILE_FLAG_BACKUP_SEMANTICS opens a folder at all; FILE_FLAG_OPEN_REPARSE_POINT
// opens a link itself instead of its target, so the link is what is held.
HeldKind HoldFolder(const char* path, HoldAccess access, HANDLE* held) {
    *held = CreateFileA(path, FILE_LIST_DIRECTORY | SYNCHRONIZE | static_cast<DWORD>(access),
                        FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (*held == INVALID_HANDLE_VALUE) {
        return kNotHeld;
    }
    return KindHeld(path, *held);
}

// ---- The judged folders' holds --------------------------------------------------

static void ReleaseInnermostHold(JudgedFolder* folder) {
    if (folder->HeldCount > 0) {
        CloseHandle(folder->Held[--folder->HeldCount]);
    }
}

void ReleaseHolds(JudgedFolder* folder) {
    while (folder->HeldCount > 0) {
        ReleaseInnermostHold(folder);
    }
}

void ReleaseFolders() {
    ReleaseHolds(&AppState.Program);
    ReleaseHolds(&AppState.Data);
    AppState.FoldersJudged = FALSE;
}

// How many folders a judgement holds for `path`: the drive root (or the
// share of a UNC path), then one for each name below it; a doubled
// separator names no folder of its own.
static int FoldersOnPath(const char* path) {
    int rootSeparators = path[0] == '\\' ? 4 : 1;
    int separators = 0;
    int folders = 0;
    char previous = '\\';
    for (const char* c = path; *c != '\0'; c = CharNextA(c)) {
        if (*c == '\\') {
            ++separators;
            folders += separators == rootSeparators;
        } else if (separators >= rootSeparators && previous == '\\') {
            ++folders;  // the first character of a name below the root
        }
        previous = *c;
    }
    return separators < rootSeparators ? folders + 1 : folders;
}

// TRUE when `path` is the innermost hold left to `other`, whose own folder,
// below `path`, has had its hold released already.
static BOOL HoldsAsParentLeft(const JudgedFolder* other, const char* path) {
    int length = MatchedHead(other->Path, path);
    return other->HeldCount > 0 && length > 0 && other->Path[length] == '\\' &&
           other->HeldCount == FoldersOnPath(path) && other->HeldCount < FoldersOnPath(other->Path);
}

BOOL RemoveHeldFolder(JudgedFolder* owner, const char* path) {
    if (owner != NULL) {
        ReleaseInnermostHold(owner);
        JudgedFolder* other = owner == &AppState.Program ? &AppState.Data : &AppState.Program;
        if (HoldsAsParentLeft(other, path)) {
            ReleaseInnermostHold(other);
        }
    }
    return RemoveDirectoryA(path);
}
