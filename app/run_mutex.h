// The run mutex: a named mutex that an interactive or quiet run holds for its
// whole life, so that two runs started too close together for either main
// window to exist yet are still told apart.
#pragma once

#include "platform/win32.h"

// The name of the mutex.
extern const char kRunMutexName[];

// Takes the run mutex for this run's whole life; FALSE when another run holds
// it. ReleaseRunMutex gives it back.
BOOL ClaimRunMutex();
void ReleaseRunMutex();

// TRUE while another run holds the mutex (a cleanup run must not work under
// a running uninstall); takes nothing.
BOOL IsRunInProgress();
