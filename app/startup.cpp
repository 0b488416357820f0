// The start-up code of WKUNINSTALL.EXE, in place of a C runtime: it seeds the
// stack protector's guard, opts into the system's own guards, finds the text
// behind the program's own path and calls WinMain.
#include "app/startup.h"

#include "app/cmdline.h"
#include "app/hardening.h"
#include "app/winmain.h"
#include "platform/stack_guard.h"

namespace {

// Protected like the rest of the program: it starts after the guard is set.
__attribute__((noinline)) UINT RunWinMain() {
    char ownPath[MAX_PATH];
    DWORD length = GetModuleFileNameA(NULL, ownPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        ownPath[0] = '\0';
    }
    LPSTR arguments = const_cast<LPSTR>(SkipProgramPath(GetCommandLineA(), ownPath));
    return static_cast<UINT>(WinMain(GetModuleHandleA(NULL), NULL, arguments, 0));
}

}  // namespace

// Unprotected, since the guard changes while it runs.
extern "C" __attribute__((no_stack_protector)) void WkStartup(void) {
    WkSeedStackGuard();
    EnforceRedirectionTrust();
    ExitProcess(RunWinMain());
}
