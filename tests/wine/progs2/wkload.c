// wkload "<library>" "<ready file>": loads the library into this process and
// keeps it loaded, the way a global hook library stays loaded in every
// program it was injected into after the program that set the hook has
// ended; so the file cannot be deleted until the session ends. It asks
// nothing of the system for the next start-up.
//
// Exit codes (only when it does not wait): 2 on a wrong call; 3 when the
// library cannot be loaded; 4 when the ready file cannot be written.
#include <stdio.h>
#include <windows.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: wkload <library> <ready file>\n");
        return 2;
    }
    if (LoadLibraryA(argv[1]) == NULL) {
        fprintf(stderr, "wkload: LoadLibraryA failed, error %lu\n", GetLastError());
        return 3;
    }
    HANDLE file = CreateFileA(argv[2], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    DWORD written = 0;
    BOOL ok = file != INVALID_HANDLE_VALUE && WriteFile(file, "loaded\r\n", 8, &written, NULL) &&
              written == 8;
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
    if (!ok) {
        return 4;
    }
    for (;;) {
        Sleep(INFINITE);
    }
}
