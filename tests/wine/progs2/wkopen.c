// wkopen "<file>" "<ready file>": holds the file open without sharing, the way
// a viewer holds the document it shows, so that DeleteFileA on it fails until
// the session ends. Unlike wkhold it asks nothing of the system: whatever
// happens to the file at the next start-up is what someone else arranged.
// Then it writes the ready file and waits until the session ends. It takes
// its arguments as Unicode, so that it opens a file whatever the code page
// can spell.
//
// Exit codes (only when it does not wait): 2 on a wrong call; 3 when the file
// cannot be opened; 4 when the ready file cannot be written.
#include <stdio.h>
#include <windows.h>

static BOOL WriteReadyFile(const wchar_t* path) {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    DWORD written = 0;
    BOOL ok = WriteFile(file, "open\r\n", 6, &written, NULL);
    CloseHandle(file);
    return ok && written == 6;
}

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: wkopen <file> <ready file>\n");
        return 2;
    }
    HANDLE held = CreateFileW(argv[1], GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    if (held == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "wkopen: cannot open %ls, error %lu\n", argv[1], GetLastError());
        return 3;
    }
    if (!WriteReadyFile(argv[2])) {
        CloseHandle(held);
        return 4;
    }
    Sleep(INFINITE);  // the end of the session ends this process
    CloseHandle(held);
    return 0;
}
