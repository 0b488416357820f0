// The start-up code of WKUNINSTALL.EXE, in place of a C runtime: it finds the
// text behind the program's own path and calls WinMain.
#include "app/startup.h"

#include "app/cmdline.h"
#include "app/winmain.h"

extern "C" void WkStartup(void) {
    char ownPath[MAX_PATH];
    DWORD length = GetModuleFileNameA(NULL, ownPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        ownPath[0] = '\0';
    }
    LPSTR arguments = const_cast<LPSTR>(SkipProgramPath(GetCommandLineA(), ownPath));
    ExitProcess(static_cast<UINT>(WinMain(GetModuleHandleA(NULL), NULL, arguments, 0)));
}
