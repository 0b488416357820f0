// Texts by string id, loaded at the moment they are shown, never kept.
#pragma once

#include "platform/win32.h"

// String ids of the executable's table (and of every language module).
enum StringId : UINT {
    kStringOk = 512,
    kStringCancel = 513,
    kStringCaption = 1024,
    kStringProgramsFrom = 1025,
    kStringDataFolder = 1026,
    kStringRemoveData = 1027,
    kStringIntroduction = 1028,
    kStringRestartQuestion = 1029,
    kStringNotCompleted = 1030,
    kStringUnableToRun = 1033,
    // The progress window: the step lines (ui/progress_window.cpp tells
    // which step shows which), then the count of files removed.
    kStringRemovingShortcuts = 1040,
    kStringUpdatingRegistry = 1041,
    kStringUnregisteringHook = 1042,
    kStringStoppingScheduler = 1043,
    kStringRemovingData = 1044,
    kStringRemovingProgramFiles = 1045,
    kStringRemovingEmptyFolders = 1046,
    kStringFilesRemoved = 1047,
};

// A message box with text `textId` and caption `captionId` (0 for 1024), both
// from the language module alone. The result of MessageBoxA, or 0 when no box
// was shown (the text is missing, or no memory).
int ShowMessage(HWND owner, UINT textId, UINT captionId, UINT type);

// The same with `textId` as a format whose first "%s" takes `argument`.
int ShowFormattedMessage(HWND owner, UINT textId, UINT captionId, UINT type, const char* argument);

// Sets the text of `window` itself (control 0) or of its control `controlId`
// to string `stringId`, from the language module, else from the executable.
void SetTextFromString(HWND window, int controlId, UINT stringId);

// Loads string `stringId` into `text` (room `room`) from the language
// module, else from the executable. The length, 0 when neither holds it.
int LoadTextOrEnglish(UINT stringId, char* text, int room);

// Pure helper: `format` with its first "%s" replaced by `argument` and "%%" by
// "%"; any other "%" sequence stands as written, so a format from a file can
// never read an argument that was not passed. The result is cut to room - 1
// bytes, before the first character that does not fit whole (a path's
// double-byte or UTF-8 character is never cut in half), and always
// terminated.
void ExpandOneArgument(const char* format, const char* argument, char* out, int room);
