// wkracer "<folder>" "<away folder>" "<trigger>" "<ready file>" "<stop file>":
// another program racing the uninstaller. It notes the subfolders of
// <folder>, writes the ready file, and waits until the subfolder <trigger>
// is gone: the uninstaller is then working inside <folder>. From then on it
// renames every noted subfolder it can into <away folder> (MoveFileA, the
// step that an open folder handle without FILE_SHARE_DELETE refuses), sweep
// after sweep, until each one is renamed or gone, or the stop file appears,
// or 60 s have passed. A helper on the Linux side puts a link in the place of
// each folder renamed away (Wine's MoveFileA on a link would move its target,
// so a Win32 program cannot put a link there itself).
//
// It prints one line: swapped=<renamed> refused=<ERROR_SHARING_VIOLATION
// answers> gone=<found missing> sweeps=<n> started=<1 when the trigger went>.
// Exit codes: 0 done; 2 wrong call; 3 the folder cannot be listed.
#include <stdio.h>
#include <windows.h>

#define MOST_FOLDERS 1024
#define RACE_MILLISECONDS 60000

static char names[MOST_FOLDERS][MAX_PATH];
static int done[MOST_FOLDERS];
static int count;

static int NoteSubfolders(const char* folder) {
    char pattern[MAX_PATH];
    if (snprintf(pattern, sizeof(pattern), "%s\\*", folder) >= (int)sizeof(pattern)) {
        return 0;
    }
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(pattern, &entry);
    if (find == INVALID_HANDLE_VALUE) {
        return 0;
    }
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && entry.cFileName[0] != '.' &&
            count < MOST_FOLDERS) {
            lstrcpynA(names[count++], entry.cFileName, MAX_PATH);
        }
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return 1;
}

static BOOL Exists(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

static BOOL WriteReadyFile(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        return FALSE;
    }
    DWORD written = 0;
    BOOL ok = WriteFile(file, "ready\n", 6, &written, NULL);
    CloseHandle(file);
    return ok && written == 6;
}

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr,
                "usage: wkracer <folder> <away folder> <trigger> <ready file> <stop file>\n");
        return 2;
    }
    const char* folder = argv[1];
    const char* away = argv[2];
    const char* stop = argv[5];
    char trigger[MAX_PATH];
    snprintf(trigger, sizeof(trigger), "%s\\%s", folder, argv[3]);
    if (!NoteSubfolders(folder) || !WriteReadyFile(argv[4])) {
        fprintf(stderr, "wkracer: cannot list %s or write %s\n", folder, argv[4]);
        return 3;
    }
    DWORD start = GetTickCount();
    int started = 0, swapped = 0, refused = 0, gone = 0, sweeps = 0, left = count;
    // A short sleep between looks: a tight loop of calls into the wineserver
    // would slow the whole session down while the uninstaller starts.
    while (!started && !Exists(stop) && GetTickCount() - start < RACE_MILLISECONDS) {
        started = !Exists(trigger);
        if (!started) {
            Sleep(1);
        }
    }
    while (started && left > 0 && !Exists(stop) && GetTickCount() - start < RACE_MILLISECONDS) {
        ++sweeps;
        for (int i = 0; i < count; ++i) {
            if (done[i]) {
                continue;
            }
            char from[MAX_PATH], to[MAX_PATH];
            snprintf(from, sizeof(from), "%s\\%s", folder, names[i]);
            snprintf(to, sizeof(to), "%s\\%s", away, names[i]);
            if (MoveFileA(from, to)) {
                done[i] = 1;
                ++swapped;
            } else if (GetLastError() == ERROR_SHARING_VIOLATION) {
                ++refused;
            } else if (GetLastError() == ERROR_FILE_NOT_FOUND ||
                       GetLastError() == ERROR_PATH_NOT_FOUND) {
                done[i] = 1;
                ++gone;
            }
            left -= done[i];
        }
    }
    printf("swapped=%d refused=%d gone=%d sweeps=%d started=%d\n", swapped, refused, gone, sweeps,
           started);
    return 0;
}
