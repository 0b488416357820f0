// Choosing and loading the language module.
//
// The file name is the first three characters of the user's abbreviated
// language name followed by "WK32.dll" (ENUWK32.dll for English, United
// States); the second name tried has "A" as its third character
// (ENAWK32.dll). When neither is found, the executable's own string table
// serves.
//
// A language module supplies string texts and nothing else, so it is loaded
// as data only: no code of it ever runs. And it is looked for by full path in
// the folders of the standard search that are safe, in its order: this
// program's own folder, the system folder, the Windows folder; never the
// current folder or PATH, where anyone may have planted a library of that name.
#include "texts/language.h"

#include "base/app_state.h"
#include "base/paths.h"

// Zero-initialised: no static constructor runs.
HINSTANCE LanguageModule;

static const int kNameRoom = 16;

// The folder of this program's own file, without a final backslash.
static BOOL GetOwnFolder(char* folder) {
    DWORD length = GetModuleFileNameA(AppState.Instance, folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return FALSE;
    }
    int cut = LastSeparator(folder);
    if (cut < 0) {
        return FALSE;
    }
    folder[cut] = '\0';
    return TRUE;
}

static BOOL GetSafeFolder(int which, char* folder) {
    UINT length = 0;
    switch (which) {
        case 0:
            return GetOwnFolder(folder);
        case 1:
            length = GetSystemDirectoryA(folder, MAX_PATH);
            break;
        default:
            length = GetWindowsDirectoryA(folder, MAX_PATH);
            break;
    }
    return length > 0 && length < MAX_PATH;
}

static HINSTANCE LoadFromSafeFolders(const char* name) {
    for (int which = 0; which < 3; ++which) {
        char folder[MAX_PATH];
        char path[MAX_PATH];
        if (!GetSafeFolder(which, folder) || !JoinFolderFile(path, folder, name)) {
            continue;
        }
        HINSTANCE module = LoadLibraryExA(path, NULL, LOAD_LIBRARY_AS_DATAFILE);
        if (module != NULL) {
            return module;
        }
    }
    return NULL;
}

void LoadLanguageModule() {
    char name[kNameRoom];
    if (GetLocaleInfoA(GetUserDefaultLCID(), LOCALE_SABBREVLANGNAME, name, kNameRoom) == 0) {
        lstrcpyA(name, "ENU");
    }
    name[3] = '\0';
    lstrcatA(name, "WK32.dll");
    UINT previousMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    LanguageModule = LoadFromSafeFolders(name);
    if (LanguageModule == NULL) {
        name[2] = 'A';
        LanguageModule = LoadFromSafeFolders(name);
    }
    if (LanguageModule == NULL) {
        LanguageModule = AppState.Instance;
    }
    SetErrorMode(previousMode);
}

void FreeLanguageModule() {
    if (LanguageModule != AppState.Instance) {
        FreeLibrary(LanguageModule);
    }
}
