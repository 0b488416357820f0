// The protected folders of a run: gathered and normalised once, at the first
// question, then only compared.
//
// Each folder that Windows records is normalised (GetFullPathNameA, then
// GetLongPathNameA where it can hold a short name) when the list is built,
// so a question costs the normalisation of the candidate alone. The
// identities of the protected folders (volume serial number and file index)
// are read once too, at the first question about a held folder that Windows
// cannot name by a drive path (XP, 2000, a share): each protected folder and
// every folder above it but the root, since a folder that contains a
// protected one is protected as well.
//
// The list lives in static storage of a fixed size. A machine that records
// more folders than it holds is not judged by part of them: every folder then
// counts as protected.
#include "files/protected.h"

#include "base/paths.h"
#include "base/windows_version.h"
#include "files/final_path.h"
#include "records/registry.h"

// The Windows and system folders, the 32-bit system folder, Sysnative, four
// Program Files and Common Files, two profiles, and every Shell Folders
// value of both keys (about 50 on Windows 10), with room to spare.
const int kMostProtectedFolders = 128;
// The protected folders and the folders above them, each once.
const int kMostIdentities = 256;

struct FolderIdentity {
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
};

// The protected folders of this run (normalised, without duplicates), and
// their identities and those of the folders above them (NT only; read at
// the first question about a held folder). Overflowed: the machine records
// more than the list holds.
static struct {
    BOOL built;
    BOOL overflowed;
    BOOL identitiesRead;
    int count;
    int identityCount;
    char folders[kMostProtectedFolders][MAX_PATH];
    FolderIdentity identities[kMostIdentities];
} gProtected;

typedef UINT(WINAPI* SystemWow64DirectoryProc)(LPSTR buffer, UINT size);

// The full, long form of `path` without a final separator ("C:\" gives "C:").
// FALSE when the system cannot give a full path that fits. Only a path with
// a "~" can hold a short name that Windows made (PROGRA~1): any other is
// its own long form but for the case of its letters, which no comparison
// here minds, so the system is not asked (under Wine each question reads
// every folder of the path, and the list asks about some fifty paths).
static BOOL NormalisePath(const char* path, char* normal) {
    char full[MAX_PATH];
    DWORD length = GetFullPathNameA(path, MAX_PATH, full, NULL);
    if (length == 0 || length >= MAX_PATH) {
        return FALSE;
    }
    BOOL shortName = FALSE;
    for (const char* c = full; *c != '\0'; c = CharNextA(c)) {
        shortName |= *c == '~';
    }
    length = shortName ? GetLongPathNameA(full, normal, MAX_PATH) : 0;
    if (length == 0 || length >= MAX_PATH) {
        lstrcpyA(normal, full);  // a folder that does not exist keeps its full path
    }
    while (EndsWithSeparator(normal)) {
        *const_cast<char*>(LastCharacter(normal)) = '\0';
    }
    return TRUE;
}

static BOOL IsRootOfVolume(const char* normal) {
    if (CharacterCount(normal) <= 2) {
        return TRUE;  // "C:" or less
    }
    if (normal[0] == '\\' && normal[1] == '\\') {
        // "\\server\share" with nothing below the share.
        int separators = 0;
        for (const char* c = normal + 2; *c != '\0'; c = CharNextA(c)) {
            separators += (*c == '\\');
        }
        return separators <= 1;
    }
    return FALSE;
}

// TRUE when `candidate` is `guarded` or one of its parents, comparing whole
// components, so C:\WK is never taken for a parent of C:\WKX. The head of
// `guarded` is taken by whole characters: a head that would end inside a
// double-byte character is no component, and the character after it must be
// a backslash itself, not the trail byte 0x5C of one.
static BOOL IsSameOrParent(const char* candidate, const char* guarded) {
    int length = MatchedHead(guarded, candidate);
    return length > 0 && (guarded[length] == '\0' || guarded[length] == '\\');
}

// ---- Building the list ---------------------------------------------------------

// Adds the folder `path` names, normalised, unless it is empty, cannot be
// normalised or is in the list already.
static void AddProtectedFolder(const char* path) {
    char normal[MAX_PATH];
    if (path[0] == '\0' || !NormalisePath(path, normal)) {
        return;
    }
    for (int i = 0; i < gProtected.count; ++i) {
        if (lstrcmpiA(gProtected.folders[i], normal) == 0) {
            return;
        }
    }
    if (gProtected.count == kMostProtectedFolders) {
        gProtected.overflowed = TRUE;
        return;
    }
    lstrcpyA(gProtected.folders[gProtected.count++], normal);
}

static BOOL AddShellFolder(const char* folder, void*) {
    AddProtectedFolder(folder);
    return FALSE;  // every value
}

template <int Count>
static void AddEnvironmentFolders(const char* const (&names)[Count]) {
    for (int i = 0; i < Count; ++i) {
        char folder[MAX_PATH];
        DWORD length = GetEnvironmentVariableA(names[i], folder, MAX_PATH);
        if (length > 0 && length < MAX_PATH) {
            AddProtectedFolder(folder);
        }
    }
}

template <int Count>
static void AddRegistryFolders(const char* const (&names)[Count], REGSAM view) {
    for (int i = 0; i < Count; ++i) {
        char folder[MAX_PATH];
        if (ReadWindowsFolderValue(names[i], folder, MAX_PATH, view) == ERROR_SUCCESS) {
            AddProtectedFolder(folder);
        }
    }
}

// The Windows folder, the system folder, and on a 64-bit Windows the 32-bit
// system folder and Sysnative, the name by which a 32-bit program reaches
// the 64-bit system folder (Vista and later, and never listed: its
// attributes tell whether it is there).
static void AddSystemFolders(BOOL wow64) {
    char folder[MAX_PATH];
    UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        AddProtectedFolder(folder);
        DWORD attributes = INVALID_FILE_ATTRIBUTES;
        if (wow64 && AppendText(folder, MAX_PATH, "\\Sysnative")) {
            attributes = GetFileAttributesA(folder);
        }
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            AddProtectedFolder(folder);
        }
    }
    length = GetSystemDirectoryA(folder, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        AddProtectedFolder(folder);
    }
    // Missing before Windows XP; a 32-bit Windows answers that it has none,
    // so it is asked only under WOW64.
    SystemWow64DirectoryProc wow64Folder = wow64 ? FindSystemFunctionAs<SystemWow64DirectoryProc>(
                                                       "kernel32.dll", "GetSystemWow64DirectoryA")
                                                 : NULL;
    length = wow64Folder != NULL ? wow64Folder(folder, MAX_PATH) : 0;
    if (length > 0 && length < MAX_PATH) {
        AddProtectedFolder(folder);
    }
}

// Program Files and Common Files: the view this program sees names the
// 32-bit ones on a 64-bit Windows; the 64-bit ones are in the environment
// (read with the profiles) and in the registry's 64-bit view, which is
// asked for only under WOW64 (Windows 2000 refuses the flag). Both are
// read: the environment is the parent's to change.
static void AddProgramFilesFolders(BOOL wow64) {
    static const char* const kSeenNames[] = {"ProgramFilesDir", "CommonFilesDir"};
    static const char* const k64BitNames[] = {"ProgramW6432Dir", "CommonW6432Dir"};
    AddRegistryFolders(kSeenNames, 0);
    if (wow64) {
        AddRegistryFolders(k64BitNames, KEY_WOW64_64KEY);
    }
}

static void BuildProtectedList() {
    // The 64-bit Program Files and Common Files, and the two profiles.
    static const char* const kEnvironmentNames[] = {"ProgramW6432", "CommonProgramW6432",
                                                    "USERPROFILE", "ALLUSERSPROFILE"};
    BOOL wow64 = IsRunningUnderWow64();
    AddSystemFolders(wow64);
    AddProgramFilesFolders(wow64);
    AddEnvironmentFolders(kEnvironmentNames);
    AnyShellFolder(HKEY_LOCAL_MACHINE, AddShellFolder, NULL);
    AnyShellFolder(HKEY_CURRENT_USER, AddShellFolder, NULL);
    gProtected.built = TRUE;
}

void ForgetProtectedFolders() {
    ZeroMemory(&gProtected, sizeof(gProtected));
}

// ---- Identities ----------------------------------------------------------------

// The identity of what `handle` holds; FALSE when the system cannot tell, or
// gives no file index (the folder then has no identity to compare).
static BOOL ReadIdentity(HANDLE handle, FolderIdentity* identity) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info) ||
        (info.nFileIndexHigh == 0 && info.nFileIndexLow == 0)) {
        return FALSE;
    }
    identity->volume = info.dwVolumeSerialNumber;
    identity->indexHigh = info.nFileIndexHigh;
    identity->indexLow = info.nFileIndexLow;
    return TRUE;
}

// Adds the identity of the folder `path`, where it really is (through its
// links); opened for its attributes only, sharing everything.
static void AddIdentity(const char* path) {
    if (gProtected.identityCount == kMostIdentities) {
        gProtected.overflowed = TRUE;
        return;
    }
    HANDLE folder = CreateFileA(path, FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (folder == INVALID_HANDLE_VALUE) {
        return;  // a folder that is not there has no identity to share
    }
    if (ReadIdentity(folder, &gProtected.identities[gProtected.identityCount])) {
        ++gProtected.identityCount;
    }
    CloseHandle(folder);
}

// TRUE when `head`, a folder above or at protected folder `index`, is also
// one of the earlier ones or above one of them: its identity is read already.
static BOOL IsReadAlready(const char* head, int index) {
    for (int i = 0; i < index; ++i) {
        if (IsSameOrParent(head, gProtected.folders[i])) {
            return TRUE;
        }
    }
    return FALSE;
}

// Every protected folder and each folder above it, below its root (a root
// is protected by its text in every spelling), each read once.
static void ReadIdentities() {
    gProtected.identitiesRead = TRUE;
    for (int i = 0; i < gProtected.count; ++i) {
        char head[MAX_PATH];
        const char* folder = gProtected.folders[i];
        int skip = folder[0] == '\\' ? 4 : 1;  // the separators of the root
        for (int at = 0, separators = 0;; at = static_cast<int>(CharNextA(folder + at) - folder)) {
            char c = folder[at];
            if ((c == '\\' && ++separators > skip) || c == '\0') {
                lstrcpyA(head, folder);
                head[at] = '\0';
                if (!IsRootOfVolume(head) && !IsReadAlready(head, i)) {
                    AddIdentity(head);
                }
            }
            if (c == '\0') {
                break;
            }
        }
    }
}

static BOOL IsProtectedIdentity(HANDLE held) {
    if (!gProtected.identitiesRead) {
        ReadIdentities();
    }
    FolderIdentity identity;
    if (!ReadIdentity(held, &identity)) {
        return FALSE;
    }
    for (int i = 0; i < gProtected.identityCount; ++i) {
        const FolderIdentity& known = gProtected.identities[i];
        if (known.volume == identity.volume && known.indexHigh == identity.indexHigh &&
            known.indexLow == identity.indexLow) {
            return TRUE;
        }
    }
    return FALSE;
}

// ---- The questions -------------------------------------------------------------

static BOOL IsListedOrAbove(const char* candidate) {
    for (int i = 0; i < gProtected.count; ++i) {
        if (IsSameOrParent(candidate, gProtected.folders[i])) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL IsProtectedFolder(const char* folder) {
    if (!gProtected.built) {
        BuildProtectedList();
    }
    char candidate[MAX_PATH];
    if (gProtected.overflowed || !IsWellFormedFolder(folder) || !NormalisePath(folder, candidate)) {
        return TRUE;
    }
    return IsRootOfVolume(candidate) || IsListedOrAbove(candidate);
}

// Where Windows names a held folder by a drive path (Vista and later, a
// local volume), that path is where the folder really is, through every
// link, share letter and short name: its text settles the question. Only
// where it cannot (XP, 2000, a share) are the identities read, which costs
// an open of every protected folder.
BOOL IsProtectedHeldFolder(HANDLE held) {
    char path[MAX_PATH];
    if (ReadFinalPath(held, path)) {
        if (IsProtectedFolder(path)) {
            return TRUE;
        }
        if (path[0] != '\\') {
            return FALSE;  // a drive path that Windows names is where the folder is
        }
    }
    return gProtected.overflowed || IsProtectedIdentity(held);
}
