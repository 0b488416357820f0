// wkhold "<file>" "<ready file>": holds the file open without sharing, the
// way a running program holds its own files, and hands it to the system for
// deletion at the next start-up, as the uninstaller does with a file it
// cannot delete. Then it waits until the session ends.
//
// The ready file records what the system answered:
//   delete=<DeleteFileA result> error=<its GetLastError>
//   delay=<MoveFileExA result> error=<its GetLastError>
// Exit codes (only when it does not wait): 2 on a wrong call; 3 when the file
// cannot be opened; 4 when the ready file cannot be written.
#include <stdio.h>
#include <windows.h>

static BOOL WriteReadyFile(const char* path, const char* text) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    DWORD length = (DWORD)lstrlenA(text);
    DWORD written = 0;
    BOOL ok = WriteFile(file, text, length, &written, NULL);
    CloseHandle(file);
    return ok && written == length;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: wkhold <file> <ready file>\n");
        return 2;
    }
    HANDLE held = CreateFileA(argv[1], GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    if (held == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "wkhold: cannot open %s, error %lu\n", argv[1], GetLastError());
        return 3;
    }
    BOOL deleted = DeleteFileA(argv[1]);
    DWORD deleteError = deleted ? 0 : GetLastError();
    BOOL delayed = MoveFileExA(argv[1], NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
    DWORD delayError = delayed ? 0 : GetLastError();

    char report[128];
    wsprintfA(report, "delete=%d error=%lu\r\ndelay=%d error=%lu\r\n", deleted, deleteError,
              delayed, delayError);
    if (!WriteReadyFile(argv[2], report)) {
        CloseHandle(held);
        return 4;
    }
    Sleep(INFINITE);  // the end of the session ends this process
    CloseHandle(held);
    return 0;
}
