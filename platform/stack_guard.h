// The stack protector of the Windows build: its guard value, seeded once per
// process at start-up, and its exit code when a function finds the guard
// overwritten.
#pragma once

#include "platform/win32.h"

// The status Windows itself reports for a stack buffer overrun.
const UINT kStackSmashedExitCode = 0xC0000409u;

// A guard from the values that differ from process to process; its low byte
// is always zero, and it is never zero as a whole.
DWORD MixStackGuard(const DWORD* values, int count);

// Sets the guard. Call it first thing in the entry point, which must itself be
// built without the protector: any protected function that is running while
// the guard changes would find it changed on its way out.
extern "C" void WkSeedStackGuard(void);
