// WKBFLOOR.EXE "<list file>": the least a Win32 program must call to remove
// a tree whose entries it already knows, timed from inside the process: the
// floor under the uninstaller's removal code on the same system.
//
// The list (written by gentree.py --list) names every entry of the tree in an
// order in which it can be removed, one per line (LF), with a kind letter:
//   f <path>   a file: DeleteFileA
//   r <path>   a read-only file: SetFileAttributesA(FILE_ATTRIBUTE_NORMAL),
//              then DeleteFileA (the least that removes it)
//   d <path>   a folder, empty by then: RemoveDirectoryA
// The whole list is read into memory before the clock starts, so only the
// removal calls are timed: no listing, no path composition. It reports
// span_us and failed (calls that failed) as key=value lines.
#include <windows.h>

#include <stdio.h>

static char* ReadWholeFile(const char* path, DWORD* size) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        return NULL;
    }
    *size = GetFileSize(file, NULL);
    char* text = NULL;
    if (*size != INVALID_FILE_SIZE) {
        text = (char*)HeapAlloc(GetProcessHeap(), 0, *size + 1);
    }
    DWORD got = 0;
    if (text != NULL && (!ReadFile(file, text, *size, &got, NULL) || got != *size)) {
        HeapFree(GetProcessHeap(), 0, text);
        text = NULL;
    }
    CloseHandle(file);
    if (text != NULL) {
        text[*size] = '\0';
    }
    return text;
}

// Cuts the text into its lines (ended by LF) in place; returns their number.
static DWORD SplitLines(char* text, DWORD size) {
    DWORD lines = 0;
    for (DWORD i = 0; i < size; i++) {
        if (text[i] == '\n') {
            text[i] = '\0';
            lines++;
        }
    }
    return lines;
}

static BOOL RemoveEntry(const char* line) {
    const char* path = line + 2;
    switch (line[0]) {
        case 'f':
            return DeleteFileA(path);
        case 'r':
            SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
            return DeleteFileA(path);
        case 'd':
            return RemoveDirectoryA(path);
        default:
            return FALSE;
    }
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: WKBFLOOR.EXE <list file>\n");
        return 2;
    }
    DWORD size = 0;
    char* text = ReadWholeFile(argv[1], &size);
    if (text == NULL) {
        fprintf(stderr, "WKBFLOOR: cannot read %s\n", argv[1]);
        return 2;
    }
    DWORD lines = SplitLines(text, size);
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);

    DWORD failed = 0;
    QueryPerformanceCounter(&start);
    for (const char* line = text; line < text + size; line += lstrlenA(line) + 1) {
        if (!RemoveEntry(line)) {
            failed++;
        }
    }
    QueryPerformanceCounter(&end);

    printf("span_us=%llu\n", (unsigned long long)(end.QuadPart - start.QuadPart) * 1000000ULL /
                                 (unsigned long long)frequency.QuadPart);
    printf("entries=%lu\n", (unsigned long)lines);
    printf("failed=%lu\n", (unsigned long)failed);
    HeapFree(GetProcessHeap(), 0, text);
    return failed == 0 ? 0 : 1;
}
