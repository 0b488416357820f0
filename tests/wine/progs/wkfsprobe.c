// wkfsprobe: shows what the Win32 file functions of Wine answer, for the
// scenarios and for the notes on Wine.
//   wkfsprobe list "<folder>"   one line per entry that FindFirstFileA and
//                               FindNextFileA list for "<folder>\*.*":
//                               "0x<attributes> <name>", in listing order
//   wkfsprobe attrs "<path>"    "0x<GetFileAttributesA result>"
//   wkfsprobe rmdir "<path>"    "RemoveDirectoryA=<result> error=<error>"
//   wkfsprobe delete "<path>"   "DeleteFileA=<result> error=<error>"
//   wkfsprobe long "<path>"     "<GetLongPathNameA result>"
//   wkfsprobe move "<path>" "<new path>"
//                               "MoveFileA=<result> error=<error>": another
//                               program renaming a folder
//   wkfsprobe names "<folder>"  like list, but each name as the bytes the
//                               A functions gave, in hex, with the 8.3 name:
//                               "0x<attributes> <cFileName> <cAlternateFileName>"
//                               (a "-" for an empty short name), so that a
//                               scenario sees exactly what the code page made
//                               of a name, whatever the console does with it
//   wkfsprobe acp               "acp=<GetACP()> oemcp=<GetOEMCP()>"
//   wkfsprobe identity "<path>" what a handle on the folder or file says it
//                               is: "final=<GetFinalPathNameByHandleA>
//                               serial=<volume serial> index=<file index>"
//                               (hex), so that two spellings of one folder
//                               can be compared; "open error=<error>" when
//                               it cannot be opened
// Exit code 0 when the call was made, 2 on a wrong call, 3 when the listing
// cannot be opened.
#include <stdio.h>
#include <string.h>
#include <windows.h>

// The bytes of a name in hex, or "-" for an empty one.
static void PrintHex(const char* name) {
    if (name[0] == '\0') {
        printf("-");
    }
    for (const unsigned char* p = (const unsigned char*)name; *p != '\0'; ++p) {
        printf("%02x", *p);
    }
}

static int List(const char* folder, int hex) {
    char pattern[MAX_PATH];
    if (strlen(folder) + 5 > sizeof(pattern)) {
        return 2;
    }
    strcpy(pattern, folder);
    if (pattern[0] != '\0' && pattern[strlen(pattern) - 1] != '\\') {
        strcat(pattern, "\\");
    }
    strcat(pattern, "*.*");
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(pattern, &entry);
    if (find == INVALID_HANDLE_VALUE) {
        printf("FindFirstFileA failed, error %lu\n", GetLastError());
        return 3;
    }
    do {
        if (hex) {
            printf("0x%08lx ", entry.dwFileAttributes);
            PrintHex(entry.cFileName);
            printf(" ");
            PrintHex(entry.cAlternateFileName);
            printf("\n");
        } else {
            printf("0x%08lx %s\n", entry.dwFileAttributes, entry.cFileName);
        }
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return 0;
}

typedef DWORD(WINAPI* FinalPathProc)(HANDLE file, LPSTR path, DWORD size, DWORD flags);

static int Identity(const char* path) {
    HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        printf("open error=%lu\n", GetLastError());
        return 0;
    }
    // Found by name: Windows XP has no GetFinalPathNameByHandleA.
    FinalPathProc finalPath = (FinalPathProc)(void (*)(void))GetProcAddress(
        GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA");
    char final[MAX_PATH] = "-";
    if (finalPath != NULL) {
        DWORD length = finalPath(file, final, MAX_PATH, 0);
        if (length == 0 || length >= MAX_PATH) {
            lstrcpyA(final, "-");
        }
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(file, &info)) {
        printf("final=%s serial=%08lx index=%08lx%08lx\n", final, info.dwVolumeSerialNumber,
               info.nFileIndexHigh, info.nFileIndexLow);
    } else {
        printf("final=%s information error=%lu\n", final, GetLastError());
    }
    CloseHandle(file);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "acp") == 0) {
        printf("acp=%u oemcp=%u\n", GetACP(), GetOEMCP());
        return 0;
    }
    if (argc == 4 && strcmp(argv[1], "move") == 0) {
        BOOL ok = MoveFileA(argv[2], argv[3]);
        printf("MoveFileA=%d error=%lu\n", ok, ok ? 0 : GetLastError());
        return 0;
    }
    if (argc != 3) {
        fprintf(stderr,
                "usage: wkfsprobe list|names|attrs|long|identity|rmdir|delete <path> | move <path> "
                "<new> | acp\n");
        return 2;
    }
    const char* verb = argv[1];
    const char* path = argv[2];
    if (strcmp(verb, "list") == 0) {
        return List(path, 0);
    }
    if (strcmp(verb, "names") == 0) {
        return List(path, 1);
    }
    if (strcmp(verb, "attrs") == 0) {
        printf("0x%08lx\n", GetFileAttributesA(path));
        return 0;
    }
    if (strcmp(verb, "long") == 0) {
        char buffer[MAX_PATH];
        DWORD length = GetLongPathNameA(path, buffer, MAX_PATH);
        printf("%s\n", length > 0 && length < MAX_PATH ? buffer : "-");
        return 0;
    }
    if (strcmp(verb, "identity") == 0) {
        return Identity(path);
    }
    if (strcmp(verb, "rmdir") == 0) {
        BOOL ok = RemoveDirectoryA(path);
        printf("RemoveDirectoryA=%d error=%lu\n", ok, ok ? 0 : GetLastError());
        return 0;
    }
    if (strcmp(verb, "delete") == 0) {
        BOOL ok = DeleteFileA(path);
        printf("DeleteFileA=%d error=%lu\n", ok, ok ? 0 : GetLastError());
        return 0;
    }
    fprintf(stderr, "wkfsprobe: unknown verb %s\n", verb);
    return 2;
}
