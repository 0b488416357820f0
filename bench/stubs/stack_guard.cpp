// Stands in for platform/stack_guard.cpp in the build that leaves the stack
// protector out (bench/size.py), whose code is compiled without it: there is
// no guard to seed and no function that checks one.
#include "platform/stack_guard.h"

extern "C" void WkSeedStackGuard(void) {}
