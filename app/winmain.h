// The entry point of WKUNINSTALL.EXE after the start-up code.
#pragma once

#include "platform/win32.h"

#ifndef _WIN32
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
#endif

// The name of the mutex that an interactive or quiet run holds for its whole
// life.
extern const char kRunMutexName[];

// Takes the run mutex for this run's whole life; FALSE when another run holds
// it. ReleaseRunMutex gives it back.
BOOL ClaimRunMutex();
void ReleaseRunMutex();
