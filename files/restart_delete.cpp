/*
 * Schedules a file's deletion by asking MoveFileExA first and, only on the 9x family, falling back
 * to editing WININIT.INI. The fallback reads the whole file into memory, has AddRenameLine build
 * the new text beside the old, and writes it back through the same handle. AddRenameLine itself
 * touches no file or shared state. The only state kept across calls is the counter in AppState,
 * raised before the first attempt.
 */
#include "files/restart_delete.h"

#include "base/app_state.h"
#include "base/paths.h"
#include "base/windows_version.h"

// WININIT.INI is a small file; anything larger is not one we should rewrite.
static const DWORD kLargestWininit = 64 * 1024;

// The section's header line as it is written; a line read matches it in
// any case, without the line break.
static const char kRenameHeader[] = "[rename]\r\n";

static BOOL MatchesRenameHeader(const char* line, DWORD length) {
    // The array holds 11 bytes; taking off the zero and the "\r\n" leaves the 8 of "[rename]".
    const DWORD headerLength = sizeof(kRenameHeader) - 3;
    if (length < headerLength) {
        return FALSE;
    }
    for (DWORD i = 0; i < headerLength; ++i) {
        char c = line[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != kRenameHeader[i]) {
            return FALSE;
        }
    }
    // Only blanks, tabs and the '\r' may follow the bracket; the '\n' is never part of the line
    // passed in.
    for (DWORD i = headerLength; i < length; ++i) {
        if (line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            return FALSE;
        }
    }
    return TRUE;
}

// Offset just behind the [rename] header line (behind its '\n'), or `length`
// when the header is the last line; sets `found`.
static DWORD FindRenameSection(const char* text, DWORD length, BOOL* found) {
    DWORD start = 0;
    while (start < length) {
        DWORD end = start;
        while (end < length && text[end] != '\n') {
            ++end;
        }
        if (MatchesRenameHeader(text + start, end - start)) {
            *found = TRUE;
            return end < length ? end + 1 : length;
        }
        // After a last line without '\n', start becomes length + 1, which still ends the loop.
        start = end + 1;
    }
    *found = FALSE;
    return length;
}

static BOOL Put(char* out, DWORD room, DWORD* used, const char* bytes, DWORD count) {
    if (*used + count > room) {
        return FALSE;
    }
    for (DWORD i = 0; i < count; ++i) {
        out[*used + i] = bytes[i];
    }
    *used += count;
    return TRUE;
}

DWORD AddRenameLine(const char* text, DWORD length, const char* shortPath, char* out, DWORD room) {
    BOOL found = FALSE;
    DWORD insert = FindRenameSection(text, length, &found);
    // A text that ends without '\n' would otherwise run into the added line; an empty text needs
    // no break.
    BOOL needsBreak = insert > 0 && text[insert - 1] != '\n';
    DWORD used = 0;
    // The new entry goes first in its section: "[rename]\r\nNUL=A\r\n" gives insert 10, and the
    // old NUL=A line follows the new one. The first Put that does not fit stops the chain.
    BOOL fits =
        Put(out, room, &used, text, insert) && (!needsBreak || Put(out, room, &used, "\r\n", 2)) &&
        (found || Put(out, room, &used, kRenameHeader, sizeof(kRenameHeader) - 1)) &&
        Put(out, room, &used, "NUL=", 4) &&
        Put(out, room, &used, shortPath, static_cast<DWORD>(lstrlenA(shortPath))) &&
        Put(out, room, &used, "\r\n", 2) && Put(out, room, &used, text + insert, length - insert);
    return fits ? used : 0;
}

// Rewrites WININIT.INI with the new line; the file is opened without sharing
// so that nothing else changes it between the read and the write.
static BOOL AddToWininit(const char* path) {
    char shortPath[MAX_PATH];
    DWORD got = GetShortPathNameA(path, shortPath, MAX_PATH);
    if (got == 0 || got >= MAX_PATH) {
        return FALSE;
    }
    char windowsFolder[MAX_PATH];
    char iniPath[MAX_PATH];
    UINT length = GetWindowsDirectoryA(windowsFolder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH ||
        !JoinFolderFile(iniPath, windowsFolder, "WININIT.INI")) {
        return FALSE;
    }
    HANDLE file = CreateFileA(iniPath, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    BOOL done = FALSE;
    DWORD size = GetFileSize(file, NULL);
    if (size != INVALID_FILE_SIZE && size <= kLargestWininit) {
        // Beyond the old text, at most 2 + 10 + 4 + 259 + 2 = 277 bytes are added, within the 292
        // extra.
        DWORD room = size + MAX_PATH + 32;
        // One block holds both texts: the old in the first `size` bytes, the new behind it.
        char* block = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, size + room));
        if (block != NULL) {
            DWORD read = 0;
            if (ReadFile(file, block, size, &read, NULL) && read == size) {
                DWORD newLength = AddRenameLine(block, size, shortPath, block + size, room);
                DWORD written = 0;
                // Reading left the file position at the end, so it must go back to the start
                // before writing. A length of 0 leaves the file's content untouched.
                done = newLength > 0 && SetFilePointer(file, 0, NULL, FILE_BEGIN) == 0 &&
                       WriteFile(file, block + size, newLength, &written, NULL) &&
                       written == newLength && SetEndOfFile(file);
            }
            HeapFree(GetProcessHeap(), 0, block);
        }
    }
    CloseHandle(file);
    return done;
}

BOOL ScheduleDeleteAtRestart(const char* path) {
    ++AppState.RestartDeletes;
    if (MoveFileExA(path, NULL, MOVEFILE_DELAY_UNTIL_REBOOT)) {
        return TRUE;
    }
    if (!IsWindows9x()) {
        return FALSE;
    }
    return AddToWininit(path);
}
