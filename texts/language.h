// The language module: the library, chosen by the user's locale, that the
// texts of the interface are loaded from.
#pragma once

#include "platform/win32.h"

// Where the texts of the interface are loaded from: the language module, or
// the executable itself (AppState.Instance) when no language module was found.
// Only the texts layer reads and writes it; zero until LoadLanguageModule.
extern HINSTANCE LanguageModule;

// Sets LanguageModule: the first language module found, or AppState.Instance
// when there is none. Cannot fail.
void LoadLanguageModule();

// Releases the language module, unless it is the executable itself.
void FreeLanguageModule();
