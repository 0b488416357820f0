// wkregdump [-n] [-x <name>]... "<root>\<key>"...: prints each key and every
// key and value beneath it, one line each, so that a scenario can compare two
// snapshots of the registry with plain line tools. With -n only the key and
// its own values; -x skips every subkey of that name (case-insensitive) with
// all it holds, for bulky keys no program of ours touches ("Time Zones").
// The lines:
//   K<tab><key path>
//   V<tab><key path><tab><value name><tab><type>:<data>
// The root is written as given (HKLM, HKCU, HKCR, HKU). HKLM64 is HKLM
// through the 64-bit view of the registry (KEY_WOW64_64KEY on every key
// opened): on 64-bit Windows this 32-bit program sees HKLM\Software through
// its 32-bit view, as the uninstaller does, and a snapshot also takes the
// 64-bit view under its own name, so that a change there shows; on 32-bit
// Windows the flag is ignored and HKLM64 is HKLM. Text data (REG_SZ,
// REG_EXPAND_SZ, REG_MULTI_SZ) is shown as text without its final zero, any
// other type as hex bytes; in names and texts a byte outside the printable
// ASCII range, a tab and "%" are written as %XX. A key that does not exist
// prints nothing. Exit code 0, or 2 on a wrong call.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static void PutEscaped(const BYTE* text, DWORD length) {
    for (DWORD i = 0; i < length; ++i) {
        BYTE c = text[i];
        if (c < 0x20 || c > 0x7e || c == '%') {
            printf("%%%02X", c);
        } else {
            putchar(c);
        }
    }
}

static void PutData(DWORD type, const BYTE* data, DWORD size) {
    if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) {
        printf(type == REG_SZ ? "sz:" : type == REG_EXPAND_SZ ? "expand:" : "multi:");
        if (size > 0 && data[size - 1] == '\0') {
            --size;
        }
        PutEscaped(data, size);
        return;
    }
    if (type == REG_DWORD && size == 4) {
        printf("dword:%08lx", *(const DWORD*)data);
        return;
    }
    printf("hex(%lu):", type);
    for (DWORD i = 0; i < size; ++i) {
        printf("%02x", data[i]);
    }
}

static void DumpValues(HKEY key, const char* path, DWORD nameRoom, DWORD dataRoom) {
    char* name = malloc(nameRoom + 1);
    BYTE* data = malloc(dataRoom + 1);
    if (name == NULL || data == NULL) {
        free(name);
        free(data);
        return;
    }
    for (DWORD index = 0;; ++index) {
        DWORD nameSize = nameRoom + 1;
        DWORD dataSize = dataRoom + 1;
        DWORD type = 0;
        LONG status = RegEnumValueA(key, index, name, &nameSize, NULL, &type, data, &dataSize);
        if (status != ERROR_SUCCESS) {
            break;
        }
        printf("V\t%s\t", path);
        PutEscaped((const BYTE*)name, nameSize);
        putchar('\t');
        PutData(type, data, dataSize);
        putchar('\n');
    }
    free(name);
    free(data);
}

static BOOL Recurse = TRUE;
static const char* Skipped[16];
static int SkippedCount = 0;

static BOOL IsSkipped(const char* name) {
    for (int i = 0; i < SkippedCount; ++i) {
        if (_stricmp(name, Skipped[i]) == 0) {
            return TRUE;
        }
    }
    return FALSE;
}

static void DumpKey(HKEY parent, const char* subkey, const char* path, REGSAM view) {
    HKEY key;
    if (RegOpenKeyExA(parent, subkey, 0, KEY_READ | view, &key) != ERROR_SUCCESS) {
        return;
    }
    printf("K\t%s\n", path);
    DWORD subkeys = 0, maxName = 0, maxValueName = 0, maxData = 0;
    RegQueryInfoKeyA(key, NULL, NULL, NULL, &subkeys, &maxName, NULL, NULL, &maxValueName, &maxData,
                     NULL, NULL);
    DumpValues(key, path, maxValueName, maxData);
    for (DWORD index = 0; Recurse; ++index) {
        char name[256];
        DWORD nameSize = sizeof(name);
        if (RegEnumKeyExA(key, index, name, &nameSize, NULL, NULL, NULL, NULL) != ERROR_SUCCESS) {
            break;
        }
        char child[2048];
        if (IsSkipped(name) || strlen(path) + 1 + nameSize + 1 > sizeof(child)) {
            continue;
        }
        sprintf(child, "%s\\%s", path, name);
        DumpKey(key, name, child, view);
    }
    RegCloseKey(key);
}

static HKEY ParseRoot(const char* text, const char** rest, REGSAM* view) {
    static const struct {
        const char* name;
        HKEY root;
        REGSAM view;
    } kRoots[] = {{"HKLM", HKEY_LOCAL_MACHINE, 0},
                  {"HKLM64", HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY},
                  {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE, 0},
                  {"HKCU", HKEY_CURRENT_USER, 0},
                  {"HKEY_CURRENT_USER", HKEY_CURRENT_USER, 0},
                  {"HKCR", HKEY_CLASSES_ROOT, 0},
                  {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT, 0},
                  {"HKU", HKEY_USERS, 0},
                  {"HKEY_USERS", HKEY_USERS, 0}};
    for (size_t i = 0; i < sizeof(kRoots) / sizeof(kRoots[0]); ++i) {
        size_t length = strlen(kRoots[i].name);
        if (_strnicmp(text, kRoots[i].name, length) == 0 &&
            (text[length] == '\\' || text[length] == '\0')) {
            *rest = text[length] == '\\' ? text + length + 1 : text + length;
            *view = kRoots[i].view;
            return kRoots[i].root;
        }
    }
    return NULL;
}

int main(int argc, char** argv) {
    int first = 1;
    while (first < argc && argv[first][0] == '-') {
        if (strcmp(argv[first], "-n") == 0) {
            Recurse = FALSE;
            first += 1;
        } else if (strcmp(argv[first], "-x") == 0 && first + 1 < argc &&
                   SkippedCount < (int)(sizeof(Skipped) / sizeof(Skipped[0]))) {
            Skipped[SkippedCount++] = argv[first + 1];
            first += 2;
        } else {
            fprintf(stderr, "wkregdump: unknown option %s\n", argv[first]);
            return 2;
        }
    }
    if (argc <= first) {
        fprintf(stderr, "usage: wkregdump [-n] [-x <name>]... <root>\\<key>...\n");
        return 2;
    }
    static char buffer[1 << 16];
    setvbuf(stdout, buffer, _IOFBF, sizeof(buffer));
    for (int i = first; i < argc; ++i) {
        const char* subkey = NULL;
        REGSAM view = 0;
        HKEY root = ParseRoot(argv[i], &subkey, &view);
        if (root == NULL) {
            fprintf(stderr, "wkregdump: unknown root in %s\n", argv[i]);
            return 2;
        }
        DumpKey(root, subkey, argv[i], view);
    }
    fflush(stdout);
    return 0;
}
