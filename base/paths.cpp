/*
 * Builds and examines paths as ANSI text, keeping no state of its own. The writers measure in
 * bytes before they copy, so a text that does not fit is never cut off. The scans step with
 * NextCharacter from the start of the text, which makes their answers depend on the active code
 * page. The folder and name tests share one check for forbidden characters.
 */
#include "base/paths.h"

BOOL CopyText(char* dest, int room, const char* text) {
    // Without room there is no byte even for the zero, so dest is not touched.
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
    // Equality fails too, because the zero needs a byte: with room 260, 3 + 256 = 259 fits and 3 +
    // 257 does not.
    if (lstrlenA(dest) + lstrlenA(tail) >= room) {
        return FALSE;
    }
    lstrcatA(dest, tail);
    return TRUE;
}

BOOL IsUtf8CodePage() {
    return GetACP() == CP_UTF8;
}

static BOOL IsContinuationByte(char c) {
    return (static_cast<BYTE>(c) & 0xC0) == 0x80;
}

const char* NextCharacter(const char* c) {
    const char* next = CharNextA(c);
    BYTE first = static_cast<BYTE>(*c);
    // Steps on only where CharNextA moved a single byte. In UTF-8, E2 82 AC has first byte 0xE2,
    // so two continuation bytes follow and next ends at c + 3.
    if (next == c + 1 && first >= 0xC0 && IsUtf8CodePage()) {
        int continuations = first >= 0xF0 ? 3 : (first >= 0xE0 ? 2 : 1);
        // Stops at the first byte that is no continuation, the zero included, so a broken sequence
        // never leads past the end of the text.
        for (; continuations > 0 && IsContinuationByte(*next); --continuations) {
            ++next;
        }
    }
    return next;
}

BOOL IsWholeText(const char* text, int room) {
    for (int i = 0; i < room; ++i) {
        if (text[i] == '\0') {
            return TRUE;
        }
    }
    return FALSE;
}

const char* LastCharacter(const char* text) {
    // Walks from the start, because backwards a trail byte 0x5C looks just like a backslash.
    const char* last = NULL;
    for (const char* c = text; *c != '\0'; c = NextCharacter(c)) {
        last = c;
    }
    return last;
}

BOOL EndsWithSeparator(const char* text) {
    const char* last = LastCharacter(text);
    return last != NULL && *last == '\\';
}

int CharacterCount(const char* text) {
    int count = 0;
    for (const char* c = text; *c != '\0'; c = NextCharacter(c)) {
        ++count;
    }
    return count;
}

// A character of one byte below 0x20 or any of `forbidden`. A double-byte
// character is never one, whatever its trail byte is, and no byte of a UTF-8
// sequence is below 0x80.
static BOOL IsForbiddenCharacter(const char* c, const char* forbidden) {
    if (NextCharacter(c) != c + 1) {
        return FALSE;
    }
    // Through BYTE, since a signed char of 0x80 or more would be negative and pass for a control
    // character.
    BYTE byte = static_cast<BYTE>(*c);
    if (byte < 0x20) {
        return TRUE;
    }
    for (const char* f = forbidden; *f != '\0'; ++f) {
        if (*f == *c) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL IsNameOfItsOwn(const char* name) {
    if (name[0] == '\0') {
        return FALSE;
    }
    for (const char* c = name; *c != '\0'; c = NextCharacter(c)) {
        if (IsForbiddenCharacter(c, "\\/:*?\"<>|")) {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL IsWellFormedFolder(const char* folder) {
    if (!IsAbsolutePath(folder)) {
        return FALSE;
    }
    for (const char* c = folder; *c != '\0'; c = NextCharacter(c)) {
        // Only offset 1 may hold a colon: "C:\a:b" fails at offset 4.
        BOOL driveColon = c == folder + 1 && *c == ':';
        if (IsForbiddenCharacter(c, "?*\"<>|") || (*c == ':' && !driveColon)) {
            return FALSE;
        }
    }
    return TRUE;
}

BOOL JoinFolderFile(char* dest, const char* folder, const char* file) {
    if (!CopyText(dest, MAX_PATH, folder)) {
        return FALSE;
    }
    BOOL fits = EndsWithSeparator(dest) || AppendText(dest, MAX_PATH, "\\");
    if (!fits || !AppendText(dest, MAX_PATH, file)) {
        // Emptied, since the folder alone, left in dest, would name the folder instead of the
        // file.
        dest[0] = '\0';
        return FALSE;
    }
    return TRUE;
}

BOOL AddTrailingSeparator(char* path) {
    if (CharacterCount(path) == 3) {
        return TRUE;
    }
    return AppendText(path, MAX_PATH, "\\");
}

int LastSeparator(const char* text) {
    int last = -1;
    for (const char* c = text; *c != '\0'; c = NextCharacter(c)) {
        if (*c == '\\') {
            last = static_cast<int>(c - text);
        }
    }
    return last;
}

int MatchedHead(const char* text, const char* head) {
    int length = lstrlenA(head);
    // The upper limit also keeps the head and its zero within start.
    if (length == 0 || length >= MAX_PATH) {
        return 0;
    }
    // The head of `text` is taken by whole characters: one that would end
    // inside a double-byte character or a UTF-8 sequence is no head, and the
    // character after it is a character of its own, never the trail byte
    // 0x5C of one.
    const char* end = text;
    while (*end != '\0' && end - text < length) {
        end = NextCharacter(end);
    }
    // Unequal when the text is shorter, or when a character straddles the end: for a head of 4
    // bytes, a double-byte character at offset 3 takes end to 5.
    if (end - text != length) {
        return 0;
    }
    // lstrcmpiA compares whole texts, so the head needs a copy with its own zero.
    char start[MAX_PATH];
    for (int i = 0; i < length; ++i) {
        start[i] = text[i];
    }
    start[length] = '\0';
    return lstrcmpiA(start, head) == 0 ? length : 0;
}

static BOOL IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

BOOL IsAbsolutePath(const char* path) {
    // The tests run left to right and stop at the first mismatch, so a short path is not read past
    // its zero. "C:app" fails here for want of the backslash.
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
