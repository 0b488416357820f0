#include "base/paths.h"

BOOL CopyText(char* dest, int room, const char* text) {
    if (room <= 0) {
        return FALSE;
    }
    if (lstrlenA(text) >= room) {
        dest[0] = '\0';
        return FALSE;
    }
    lstrcpyA(dest, text);
    return TRUE;
}

BOOL AppendText(char* dest, int room, const char* tail) {
    if (lstrlenA(dest) + lstrlenA(tail) >= room) {
        return FALSE;
    }
    lstrcatA(dest, tail);
    return TRUE;
}

BOOL JoinFolderFile(char* dest, const char* folder, const char* file) {
    if (!CopyText(dest, MAX_PATH, folder)) {
        return FALSE;
    }
    int length = lstrlenA(dest);
    BOOL fits = (length > 0 && dest[length - 1] == '\\') || AppendText(dest, MAX_PATH, "\\");
    if (!fits || !AppendText(dest, MAX_PATH, file)) {
        dest[0] = '\0';
        return FALSE;
    }
    return TRUE;
}

BOOL AddTrailingSeparator(char* path) {
    if (lstrlenA(path) == 3) {
        return TRUE;
    }
    return AppendText(path, MAX_PATH, "\\");
}

int LastSeparator(const char* text) {
    int last = -1;
    for (const char* c = text; *c != '\0'; c = CharNextA(c)) {
        if (*c == '\\') {
            last = static_cast<int>(c - text);
        }
    }
    return last;
}

int MatchedHead(const char* text, const char* head) {
    int length = lstrlenA(head);
    if (length == 0 || length >= MAX_PATH) {
        return 0;
    }
    char start[MAX_PATH];
    for (int i = 0; i < length; ++i) {
        if (text[i] == '\0') {
            return 0;
        }
        start[i] = text[i];
    }
    start[length] = '\0';
    return lstrcmpiA(start, head) == 0 ? length : 0;
}

static BOOL IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

BOOL IsAbsolutePath(const char* path) {
    if (IsDriveLetter(path[0]) && path[1] == ':' && path[2] == '\\') {
        return TRUE;
    }
    // A UNC path names a server and a share: "\\server\share".
    if (path[0] == '\\' && path[1] == '\\' && path[2] != '\0' && path[2] != '\\' &&
        path[2] != '?' && path[2] != '.') {
        return TRUE;
    }
    return FALSE;
}
