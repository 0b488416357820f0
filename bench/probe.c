// WKBPROBE.EXE "<file>" [count]: what single Win32 file calls cost on this
// system, to explain the removal figures. Each call is repeated `count`
// times (default 20000) on one existing file of a generated tree (left as it
// is) and on a scratch file beside it, and the mean per call is reported in
// microseconds, one key=value line each:
//   server_request_us  SetEvent on an event: one request to the wineserver
//                      and its answer, and nothing else
//   attributes_us      GetFileAttributesA(file): the path's conversion and a
//                      stat, all inside the process
//   open_close_us      CreateFileA(file, OPEN_EXISTING) + CloseHandle
//   create_delete_us   CreateFileA(scratch, CREATE_NEW) + CloseHandle +
//                      DeleteFileA(scratch)
//   list_us            FindFirstFileA("<file's folder>\*.*") + FindNextFileA
//                      to the end + FindClose
//   list_entries       the entries of that listing
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static LARGE_INTEGER g_frequency;
static LARGE_INTEGER g_start;

static void Start(void) {
    QueryPerformanceCounter(&g_start);
}

static double PerCall(int count) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)(now.QuadPart - g_start.QuadPart) * 1e6 / (double)g_frequency.QuadPart / count;
}

static HANDLE OpenExisting(const char* path) {
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       NULL, OPEN_EXISTING, 0, NULL);
}

// The folder of `path` with "\*.*" and the scratch file's path beside it.
static BOOL SiblingPaths(const char* path, char* pattern, char* scratch) {
    const char* slash = strrchr(path, '\\');
    size_t folder = slash != NULL ? (size_t)(slash - path) : 0;
    if (slash == NULL || folder + 16 >= MAX_PATH) {
        return FALSE;
    }
    memcpy(pattern, path, folder);
    lstrcpyA(pattern + folder, "\\*.*");
    memcpy(scratch, path, folder);
    lstrcpyA(scratch + folder, "\\WKBPROBE.TMP");
    return TRUE;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fputs("usage: WKBPROBE.EXE <file> [count]\n", stderr);
        return 2;
    }
    const char* path = argv[1];
    int count = argc > 2 ? atoi(argv[2]) : 20000;
    char pattern[MAX_PATH], scratch[MAX_PATH];
    HANDLE probe = OpenExisting(path);
    if (count < 1 || probe == INVALID_HANDLE_VALUE || !SiblingPaths(path, pattern, scratch)) {
        fprintf(stderr, "WKBPROBE: cannot use %s\n", path);
        return 2;
    }
    CloseHandle(probe);
    QueryPerformanceFrequency(&g_frequency);

    HANDLE event = CreateEventA(NULL, FALSE, FALSE, NULL);
    Start();
    for (int i = 0; i < count; i++) {
        SetEvent(event);
    }
    printf("server_request_us=%.2f\n", PerCall(count));
    CloseHandle(event);

    Start();
    for (int i = 0; i < count; i++) {
        GetFileAttributesA(path);
    }
    printf("attributes_us=%.2f\n", PerCall(count));

    Start();
    for (int i = 0; i < count; i++) {
        CloseHandle(OpenExisting(path));
    }
    printf("open_close_us=%.2f\n", PerCall(count));

    Start();
    for (int i = 0; i < count; i++) {
        CloseHandle(CreateFileA(scratch, GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL));
        DeleteFileA(scratch);
    }
    printf("create_delete_us=%.2f\n", PerCall(count));

    int entries = 0;
    Start();
    for (int i = 0; i < count; i++) {
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(pattern, &data);
        entries = 0;
        if (find != INVALID_HANDLE_VALUE) {
            do {
                entries++;
            } while (FindNextFileA(find, &data));
            FindClose(find);
        }
    }
    printf("list_us=%.2f\n", PerCall(count));
    printf("list_entries=%d\n", entries);
    return 0;
}
