// Judging a folder of the product by where it leads, and holding its path.
//
// A judgement on the NT family, in its order:
//  1. every folder of the recorded path is held (files/hold.h), from the
//     drive root down, and only then examined, so that what is examined is
//     what stays in place; a folder is a link when its handle or its path
//     says so (the one test of files/hold.h);
//  2. where a link was found and may be followed (its owner is trusted and
//     Windows can name final paths), the folder is opened once more, through
//     its links, to ask the system where it leads (files/final_path.h);
//  3. the holds on the recorded path are then exchanged for holds on that
//     path, whose folders must all be plain ones, and the work goes there;
//  4. a plain path whose recorded text is no protected spelling is asked once
//     more by what its innermost hold is (IsProtectedHeldFolder);
//  5. any other end leaves the folder alone: its holds are released at once
//     and the reason is told, unless the folder is simply gone.
//
// GetKernelObjectSecurity is found by name: Windows 98 must still load the
// EXE. It and GetTokenInformation are asked for only where final paths can
// be named, since only there is a link ever followed.
#include "files/judge.h"

#include "base/errors.h"
#include "base/events.h"
#include "base/paths.h"
#include "base/windows_version.h"
#include "files/final_path.h"
#include "files/hold.h"
#include "files/protected.h"

void JudgeFolders() {
    JudgeFolder(AppState.InstallFolder, &AppState.Program);
    JudgeFolder(AppState.DataFolder, &AppState.Data);
    AppState.FoldersJudged = TRUE;
}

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
    rule->queryOwner = FindSystemFunctionAs<QueryProc>("advapi32.dll", "GetKernelObjectSecurity");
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

// ---- Holding a path ------------------------------------------------------------

// What holding a path found: no link, or links all made by trusted owners,
// or else the reason the folder is left alone (base/events.h).
const int kPlainPath = kLeftReasonCount;
const int kLinkedPath = kLeftReasonCount + 1;
// kLeftLink: a link made by someone whose links are not followed;
// kLeftNotHeld: a folder of the path could not be held.

// Holds the folder `path` as one more of `folder`'s holds; the handle stays
// in the holds whatever is found, so that the caller's release closes it.
static int HoldOneFolder(JudgedFolder* folder, const char* path, const OwnerRule* rule) {
    if (folder->HeldCount >= kMostHeldFolders) {
        return kLeftNotHeld;
    }
    HANDLE held;
    HeldKind kind = HoldFolder(path, kHoldAndReadOwner, &held);
    if (kind == kNotHeld) {
        return kLeftNotHeld;
    }
    folder->Held[folder->HeldCount++] = held;
    if (kind == kHeldNoFolder) {
        return kLeftNotHeld;  // a file, not a folder
    }
    if (kind == kHeldPlainFolder) {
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
// letter) that fits. Opened as a hold is, but through its links.
static BOOL FindWhereItLeads(const char* path, char* leads) {
    HANDLE opened = CreateFileA(path, FILE_LIST_DIRECTORY | SYNCHRONIZE | READ_CONTROL,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (opened == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    BOOL named = ReadFinalPath(opened, leads);
    CloseHandle(opened);
    return named && leads[0] != '\\' && IsWellFormedFolder(leads);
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
    if (CanHoldFolders()) {
        BOOL followable = CanReadFinalPaths();
        OwnerRule rule;
        if (followable) {
            ReadOwnerRule(&rule);  // only where a link may be followed at all
        }
        int kind = HoldPath(folder, recorded, followable ? &rule : NULL);
        if (kind == kLinkedPath) {
            // Followed only to a folder that the system names, that is not
            // protected, and whose own path is held in turn, link-free.
            kind = kLeftLink;
            if (FindWhereItLeads(recorded, leads)) {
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
            if (!IsAlreadyGone(error)) {  // a folder that is gone stays nowhere
                TellEntryLeft(recorded, static_cast<LeftReason>(kind), error);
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
