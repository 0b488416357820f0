// Judging a folder of the product by where it leads, and holding its path.
//
// The order within a judgement: every folder of the recorded path is held
// first, from the drive root down, and only then examined, so that what is
// examined is what stays in place. A folder is a link when its path or its
// handle says so: on Windows the handle of a junction opened with
// FILE_FLAG_OPEN_REPARSE_POINT is the link itself and shows the reparse bit;
// under Wine a handle is always the target's and only the path shows it.
// Where a link may be followed, the folder is opened once more, through its
// links, to ask the system where it leads; the holds on the recorded path
// are then exchanged for holds on that path, whose folders must all be
// plain ones, and the work goes there.
//
// GetFinalPathNameByHandleA, GetKernelObjectSecurity and GetTokenInformation
// are found by name: Windows 98 must still load the EXE, and the last two
// are asked for only where the first exists.
//
// Built with WK_WITHOUT_FOLDER_JUDGE (a size variant of the bench, never
// shipped), a folder is taken by its recorded text alone and nothing is held.
#include "files/judge.h"

#include "base/events.h"
#include "base/paths.h"
#include "base/windows_version.h"
#include "files/protected.h"

void ReleaseInnermostHold(JudgedFolder* folder) {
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

void JudgeFolders() {
    JudgeFolder(AppState.InstallFolder, &AppState.Program);
    JudgeFolder(AppState.DataFolder, &AppState.Data);
    AppState.FoldersJudged = TRUE;
}

#ifdef WK_WITHOUT_FOLDER_JUDGE

void JudgeFolder(char* recorded, JudgedFolder* folder) {
    ReleaseHolds(folder);
    folder->Path[0] = '\0';
    folder->Protected = TRUE;
    folder->NotHeldError = 0;
    if (IsWellFormedFolder(recorded) && CopyText(folder->Path, MAX_PATH, recorded)) {
        folder->Protected = IsProtectedFolder(recorded);
    }
}

#else

typedef DWORD(WINAPI* FinalPathProc)(HANDLE file, LPSTR path, DWORD size, DWORD flags);
typedef BOOL(WINAPI* QueryProc)(HANDLE object, DWORD what, LPVOID buffer, DWORD size,
                                LPDWORD needed);

// ---- Owners ------------------------------------------------------------------

// A SID: revision 1, the count of sub-authorities, the six bytes of the
// authority, then the sub-authorities. At most 15 of them: 68 bytes.
const DWORD kSidRoom = 68;

static DWORD SidLength(const BYTE* sid) {
    return 8 + 4 * static_cast<DWORD>(sid[1]);
}

// `b` is a SID of at most 15 sub-authorities (or all zero), so `a` is read
// no further than that.
static BOOL SameSid(const BYTE* a, const BYTE* b) {
    if (a[1] != b[1]) {
        return FALSE;
    }
    for (DWORD i = 0; i < SidLength(a); ++i) {
        if (a[i] != b[i]) {
            return FALSE;
        }
    }
    return TRUE;
}

// The owners whose links are followed besides the user: SYSTEM (S-1-5-18),
// the Administrators group (S-1-5-32-544), which owns what an elevated
// administrator makes, and TrustedInstaller (S-1-5-80-956008885-3418522649-
// 1831038044-1853292631-2271478464), which owns the system's own links.
static const BYTE kTrustedOwners[] = {
    1,    1,    0,    0,    0,    0,    0,    5,    18,   0,    0,    0,  // SYSTEM
    1,    2,    0,    0,    0,    0,    0,    5,    32,   0,    0,    0,    0x20, 2,
    0,    0,  // Administrators
    1,    6,    0,    0,    0,    0,    0,    5,    0x50, 0,    0,    0,    0xB5, 0x89,
    0xFB, 0x38, 0x19, 0x84,  // TrustedInstaller
    0xC2, 0xCB, 0x5C, 0x6C, 0x23, 0x6D, 0x57, 0x00, 0x77, 0x6E, 0xC0, 0x02, 0x64, 0x87};

// What the owner rule needs: the call that reads an owner and the user
// running the uninstaller (all zero when the token cannot be read, so that
// only the well-known owners are trusted then).
struct OwnerRule {
    QueryProc queryOwner;
    DWORD user[kSidRoom / 4];
};

const DWORD kTokenUser = 1;  // TokenUser: a TOKEN_USER, the SID behind it

static void ReadOwnerRule(OwnerRule* rule) {
    ZeroMemory(rule, sizeof(*rule));
    rule->queryOwner = reinterpret_cast<QueryProc>(reinterpret_cast<void (*)(void)>(
        FindSystemFunction("advapi32.dll", "GetKernelObjectSecurity")));
    void* buffer[32];  // a TOKEN_USER begins with the pointer to its SID
    if (QueryOwnToken(kTokenUser, buffer, sizeof(buffer))) {
        const BYTE* sid = static_cast<const BYTE*>(buffer[0]);
        if (SidLength(sid) <= kSidRoom) {
            memcpy(rule->user, sid, SidLength(sid));
        }
    }
}

// TRUE when the link held by `link` was made by someone whose links are
// followed. The owner comes in a self-relative security descriptor, whose
// second DWORD is the offset of the owner's SID.
static BOOL HasTrustedOwner(HANDLE link, const OwnerRule* rule) {
    DWORD descriptor[(20 + kSidRoom) / 4];
    DWORD needed;
    if (rule == NULL || rule->queryOwner == NULL ||
        !rule->queryOwner(link, OWNER_SECURITY_INFORMATION, descriptor, sizeof(descriptor),
                          &needed) ||
        descriptor[1] > sizeof(descriptor) - kSidRoom) {
        return FALSE;
    }
    const BYTE* owner = reinterpret_cast<const BYTE*>(descriptor) + descriptor[1];
    if (SameSid(owner, reinterpret_cast<const BYTE*>(rule->user))) {
        return TRUE;
    }
    for (DWORD at = 0; at < sizeof(kTrustedOwners); at += SidLength(kTrustedOwners + at)) {
        if (SameSid(owner, kTrustedOwners + at)) {
            return TRUE;
        }
    }
    return FALSE;
}

// A folder opened without FILE_SHARE_DELETE, with the right to read its
// owner; with FILE_FLAG_OPEN_REPARSE_POINT in `flags` a link itself.
static HANDLE OpenFolder(const char* path, DWORD flags) {
    return CreateFileA(path, FILE_LIST_DIRECTORY | SYNCHRONIZE | READ_CONTROL,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | flags, NULL);
}

// ---- Holding a path ------------------------------------------------------------

// What holding a path found: no link, or links all made by trusted owners,
// or else the reason the folder is left alone (base/events.h).
const int kPlainPath = kLeftReasonCount;
const int kLinkedPath = kLeftReasonCount + 1;
// kLeftLink: a link made by someone whose links are not followed;
// kLeftNotHeld: a folder of the path could not be held.

// Holds the folder `path` as one more of `folder`'s holds; the handle stays
// in the holds whatever is found, so that the caller's release closes it.
// The path tells whether the held folder is a link: with the folder held it
// names what is held, and under Wine only the path shows a link.
static int HoldOneFolder(JudgedFolder* folder, const char* path, const OwnerRule* rule) {
    if (folder->HeldCount >= kMostHeldFolders) {
        return kLeftNotHeld;
    }
    HANDLE held = OpenFolder(path, FILE_FLAG_OPEN_REPARSE_POINT);
    if (held == INVALID_HANDLE_VALUE) {
        return kLeftNotHeld;
    }
    folder->Held[folder->HeldCount++] = held;
    DWORD attributes = GetFileAttributesA(path);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return kLeftNotHeld;  // a file, not a folder
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return kPlainPath;
    }
    return HasTrustedOwner(held, rule) ? kLinkedPath : kLeftLink;
}

// Holds every folder of `path` from the drive root (or the share of a UNC
// path) down, and tells what it found: the first folder that cannot be held
// ends the walk; a link of another owner counts before a trusted one. Owners
// are read only with a `rule`. `path` is cut in place at each folder in turn
// and is whole again when this returns; a doubled separator names no folder
// of its own.
static int HoldPath(JudgedFolder* folder, char* path, const OwnerRule* rule) {
    // The root ends at the first backslash ("C:\"), or at the fourth of a
    // UNC path ("\\server\share\").
    int rootSeparators = path[0] == '\\' ? 4 : 1;
    int separators = 0;
    int found = kPlainPath;
    char* previous = path;
    for (char* c = path;; c = CharNextA(c)) {
        char* cut = NULL;
        if (*c == '\\') {
            ++separators;
            if (separators == rootSeparators) {
                cut = CharNextA(c);  // the root, with its separator
            } else if (separators > rootSeparators && *previous != '\\') {
                cut = c;  // a folder below the root
            }
        } else if (*c == '\0' && *previous != '\\') {
            cut = c;  // the folder itself, written without a final separator
        }
        if (cut != NULL) {
            char kept = *cut;
            *cut = '\0';
            int kind = HoldOneFolder(folder, path, rule);
            *cut = kept;
            if (kind == kLeftNotHeld) {
                return kind;
            }
            if (kind == kLeftLink || found == kPlainPath) {
                found = kind;
            }
        }
        if (*c == '\0') {
            return found;
        }
        previous = c;
    }
}

// ---- Where a folder leads ---------------------------------------------------------

// The folder `path` leads to, through its links, as "X:\...": FALSE when the
// system cannot say or names no drive path (a share, a volume without a
// letter) that fits.
static BOOL FindWhereItLeads(const char* path, FinalPathProc finalPath, char* leads) {
    HANDLE opened = OpenFolder(path, 0);  // through its links
    if (opened == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    char named[MAX_PATH + 4];  // "\\?\" and the path: normalised, with its drive letter
    DWORD length = finalPath(opened, named, sizeof(named), 0);
    CloseHandle(opened);
    return length - 4 < sizeof(named) - 4 && IsWellFormedFolder(named + 4) &&
           CopyText(leads, MAX_PATH, named + 4);
}

void JudgeFolder(char* recorded, JudgedFolder* folder) {
    ReleaseHolds(folder);
    folder->Path[0] = '\0';
    folder->Protected = TRUE;
    folder->NotHeldError = 0;
    if (!IsWellFormedFolder(recorded)) {
        return;  // names no folder of the product
    }
    char* path = recorded;
    char leads[MAX_PATH];
    if (!IsWindows9x()) {
        FinalPathProc finalPath = reinterpret_cast<FinalPathProc>(reinterpret_cast<void (*)(void)>(
            FindSystemFunction("kernel32.dll", "GetFinalPathNameByHandleA")));
        OwnerRule rule;
        if (finalPath != NULL) {
            ReadOwnerRule(&rule);  // only where a link may be followed at all
        }
        int kind = HoldPath(folder, recorded, finalPath != NULL ? &rule : NULL);
        if (kind == kLinkedPath) {
            // Followed only to a folder that the system names, that is not
            // protected, and whose own path is held in turn, link-free.
            kind = kLeftLink;
            if (FindWhereItLeads(recorded, finalPath, leads)) {
                ReleaseHolds(folder);
                path = leads;
                kind =
                    IsProtectedFolder(leads) ? kLeftProtectedFolder : HoldPath(folder, leads, NULL);
            }
        }
        // A folder whose text is no protected spelling may still be one:
        // the administrative share of C:\Windows, Sysnative, a substituted
        // drive. Known only by what is held, it is left alone entirely, like
        // a link to a protected folder: no file of the product is used there
        // either (only a drive root by its text may hold the product's own).
        if (kind == kPlainPath && folder->HeldCount > 0 && !IsProtectedFolder(recorded) &&
            IsProtectedHeldFolder(folder->Held[folder->HeldCount - 1])) {
            kind = kLeftProtectedFolder;
        }
        if (kind != kPlainPath) {
            DWORD error = kind == kLeftNotHeld ? GetLastError() : 0;
            ReleaseHolds(folder);
            folder->NotHeldError = error;
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
                TellEntryLeft(recorded, kind, error);  // a folder that is gone stays nowhere
            }
            return;
        }
    }
    lstrcpyA(folder->Path, path);
    folder->Protected = IsProtectedFolder(recorded);
    if (folder->Protected) {
        TellEntryLeft(recorded, kLeftProtectedFolder, 0);
    }
}

#endif  // WK_WITHOUT_FOLDER_JUDGE
