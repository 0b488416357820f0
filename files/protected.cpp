#include "files/protected.h"

#include "base/paths.h"
#include "records/registry.h"

// The full, long form of `path` without a final separator ("C:\" gives "C:").
// FALSE when the system cannot give a full path that fits.
static BOOL NormalisePath(const char* path, char* normal) {
    char full[MAX_PATH];
    DWORD length = GetFullPathNameA(path, MAX_PATH, full, NULL);
    if (length == 0 || length >= MAX_PATH) {
        return FALSE;
    }
    length = GetLongPathNameA(full, normal, MAX_PATH);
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

// TRUE when `candidate` (normalised) is `guardedPath` or contains it.
static BOOL Guards(const char* guardedPath, const char* candidate) {
    char guarded[MAX_PATH];
    if (guardedPath[0] == '\0' || !NormalisePath(guardedPath, guarded)) {
        return FALSE;
    }
    return IsSameOrParent(candidate, guarded);
}

static BOOL GuardsShellFolder(const char* folder, void* candidate) {
    return Guards(folder, static_cast<const char*>(candidate));
}

static BOOL IsWellKnownFolder(const char* candidate) {
    char folder[MAX_PATH];
    UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
    if (length > 0 && length < MAX_PATH && Guards(folder, candidate)) {
        return TRUE;
    }
    length = GetSystemDirectoryA(folder, MAX_PATH);
    if (length > 0 && length < MAX_PATH && Guards(folder, candidate)) {
        return TRUE;
    }
    static const char* const kWindowsValues[] = {"ProgramFilesDir", "CommonFilesDir"};
    for (const char* name : kWindowsValues) {
        if (ReadWindowsFolderValue(name, folder, MAX_PATH) == ERROR_SUCCESS &&
            Guards(folder, candidate)) {
            return TRUE;
        }
    }
    static const char* const kProfileVariables[] = {"USERPROFILE", "ALLUSERSPROFILE"};
    for (const char* name : kProfileVariables) {
        DWORD got = GetEnvironmentVariableA(name, folder, MAX_PATH);
        if (got > 0 && got < MAX_PATH && Guards(folder, candidate)) {
            return TRUE;
        }
    }
    void* context = const_cast<char*>(candidate);
    return AnyShellFolder(HKEY_LOCAL_MACHINE, GuardsShellFolder, context) ||
           AnyShellFolder(HKEY_CURRENT_USER, GuardsShellFolder, context);
}

BOOL IsProtectedFolder(const char* folder) {
    char candidate[MAX_PATH];
    if (!IsWellFormedFolder(folder) || !NormalisePath(folder, candidate)) {
        return TRUE;
    }
    return IsRootOfVolume(candidate) || IsWellKnownFolder(candidate);
}
