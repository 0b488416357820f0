// A function that GetProcAddress found, as the pointer type it really has.
#pragma once

#include "platform/win32.h"

// GetProcAddress hands out a generic function pointer; the detour through
// void (*)(void) tells the compiler the cast to the real type is meant.
template <typename Proc>
Proc ProcAs(FARPROC proc) {
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)(void)>(proc));
}
