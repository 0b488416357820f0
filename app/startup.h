// The entry point of WKUNINSTALL.EXE, in place of a C runtime's start-up.
#pragma once

// Skips the program's own path on the command line, calls WinMain with the
// rest, and ends the process with WinMain's return value.
extern "C" void WkStartup(void);
