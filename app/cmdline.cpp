#include "app/cmdline.h"

#include "base/paths.h"

static BOOL IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// TRUE when `text` starts with the path `head`, ignoring case, and the path
// ends there.
static BOOL StartsWithPath(const char* text, const char* head) {
    int length = MatchedHead(text, head);
    return length > 0 && (text[length] == '\0' || IsBlank(text[length]));
}

const char* SkipProgramPath(const char* commandLine, const char* ownPath) {
    const char* c = commandLine;
    if (*c == '"') {
        ++c;
        while (*c != '\0' && *c != '"') {
            c = CharNextA(c);
        }
        if (*c == '"') {
            ++c;
        }
    } else if (ownPath != NULL && StartsWithPath(c, ownPath)) {
        c += lstrlenA(ownPath);
    } else {
        while (*c != '\0' && !IsBlank(*c)) {
            c = CharNextA(c);
        }
    }
    while (IsBlank(*c)) {
        ++c;
    }
    return c;
}

// Looked for at the start of each character, never inside a double-byte one.
static BOOL ContainsText(const char* text, const char* part) {
    for (const char* start = text; *start != '\0'; start = CharNextA(start)) {
        int i = 0;
        while (part[i] != '\0' && start[i] == part[i]) {
            ++i;
        }
        if (part[i] == '\0') {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL HasSwitch(const char* arguments, const char* slashForm, const char* dashForm) {
    return ContainsText(arguments, slashForm) || ContainsText(arguments, dashForm);
}
