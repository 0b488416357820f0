// The entry point of WKUNINSTALL.EXE after the start-up code.
#pragma once

#include "platform/win32.h"

#ifndef _WIN32
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
#endif
