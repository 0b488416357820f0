// Message boxes and control texts by string id.
//
// Each operation takes one heap block at the start of the call and frees it
// before it returns:
//   ShowMessage           576 bytes: text 512, then caption 64
//   ShowFormattedMessage 1024 bytes: formatted text 512, then 512 that hold
//                                    first the format, then the caption
//   SetTextFromString     256 bytes: the text
// Texts loaded with LoadStringA are cut to the room less one character.
#include "texts/messages.h"

#include "base/app_state.h"
#include "base/paths.h"
#include "texts/language.h"

static const int kMessageTextRoom = 512;
static const int kMessageCaptionRoom = 64;
static const int kFormattedHalfRoom = 512;
static const int kControlTextRoom = 256;

static char* TakeBlock(SIZE_T bytes) {
    return static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, bytes));
}

static void GiveBackBlock(char* block) {
    HeapFree(GetProcessHeap(), 0, block);
}

static UINT CaptionOrDefault(UINT captionId) {
    return captionId == 0 ? kStringCaption : captionId;
}

int ShowMessage(HWND owner, UINT textId, UINT captionId, UINT type) {
    char* block = TakeBlock(kMessageTextRoom + kMessageCaptionRoom);
    if (block == NULL) {
        return 0;
    }
    char* text = block;
    char* caption = block + kMessageTextRoom;
    caption[0] = '\0';
    // A text missing from the language module shows no box; the executable's
    // table is not consulted.
    if (LoadStringA(LanguageModule, textId, text, kMessageTextRoom) == 0) {
        GiveBackBlock(block);
        return 0;
    }
    LoadStringA(LanguageModule, CaptionOrDefault(captionId), caption, kMessageCaptionRoom);
    int result = MessageBoxA(owner, text, caption, type);
    GiveBackBlock(block);
    return result;
}

// Appends the character at `c` to the `*used` bytes of `out` when it fits
// whole before the last byte of `room`; FALSE when it does not.
static BOOL AppendWholeCharacter(char* out, int* used, int room, const char* c) {
    int length = static_cast<int>(NextCharacter(c) - c);
    if (*used + length > room - 1) {
        return FALSE;
    }
    for (int i = 0; i < length; ++i) {
        out[(*used)++] = c[i];
    }
    return TRUE;
}

void ExpandOneArgument(const char* format, const char* argument, char* out, int room) {
    int used = 0;
    BOOL argumentTaken = FALSE;
    BOOL fits = TRUE;
    // No byte of a double-byte or UTF-8 character is a "%", so the format is
    // read by characters.
    for (const char* c = format; *c != '\0' && fits;) {
        if (c[0] == '%' && c[1] == 's' && !argumentTaken) {
            for (const char* a = argument; *a != '\0' && fits; a = NextCharacter(a)) {
                fits = AppendWholeCharacter(out, &used, room, a);
            }
            argumentTaken = TRUE;
            c += 2;
        } else {
            fits = AppendWholeCharacter(out, &used, room, c);
            c = c[0] == '%' && c[1] == '%' ? c + 2 : NextCharacter(c);
        }
    }
    out[used] = '\0';
}

int ShowFormattedMessage(HWND owner, UINT textId, UINT captionId, UINT type, const char* argument) {
    char* block = TakeBlock(2 * kFormattedHalfRoom);
    if (block == NULL) {
        return 0;
    }
    char* formatted = block;
    char* upper = block + kFormattedHalfRoom;  // the format, then the caption
    if (LoadStringA(LanguageModule, textId, upper, kFormattedHalfRoom) == 0) {
        GiveBackBlock(block);
        return 0;
    }
    ExpandOneArgument(upper, argument, formatted, kFormattedHalfRoom);
    upper[0] = '\0';
    LoadStringA(LanguageModule, CaptionOrDefault(captionId), upper, kFormattedHalfRoom);
    int result = MessageBoxA(owner, formatted, upper, type);
    GiveBackBlock(block);
    return result;
}

int LoadTextOrEnglish(UINT stringId, char* text, int room) {
    text[0] = '\0';
    int length = LoadStringA(LanguageModule, stringId, text, room);
    if (length == 0) {
        length = LoadStringA(AppState.Instance, stringId, text, room);
    }
    return length;
}

void SetTextFromString(HWND window, int controlId, UINT stringId) {
    char* text = TakeBlock(kControlTextRoom);
    if (text == NULL) {
        return;  // the control keeps the text it had
    }
    int length = LoadTextOrEnglish(stringId, text, kControlTextRoom);
    // An id that neither module holds leaves the control's own text in place.
    if (length > 0) {
        if (controlId == 0) {
            SetWindowTextA(window, text);
        } else {
            SetDlgItemTextA(window, controlId, text);
        }
    }
    GiveBackBlock(text);
}
