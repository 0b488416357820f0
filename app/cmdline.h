// The command line: where the switches start, and which switches are there.
#pragma once

#include "platform/win32.h"

// The text behind the program's own path and the blanks after it, so that
// the program's own path is never searched for switches. A quoted path ends
// at its closing quote. An unquoted path may hold blanks (Add/Remove Programs
// starts an unquoted "UninstallString" as it is), so when the command line
// starts with this program's full path `ownPath` (compared case-insensitively)
// that whole path is skipped; otherwise the path ends at the first blank.
const char* SkipProgramPath(const char* commandLine, const char* ownPath);

// A switch is present when its two characters occur anywhere in the text,
// exactly in this case: a plain substring search, with no splitting into
// arguments and no test of what stands before or after.
BOOL HasSwitch(const char* arguments, const char* slashForm, const char* dashForm);
