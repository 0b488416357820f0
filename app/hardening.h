// The system's own guards that the uninstaller opts into at start-up.
#pragma once

#include "platform/win32.h"

// Turns on the redirection-trust mitigation for this process, where the system
// has it (Windows 10 22H2 and later): from then on the system refuses to
// follow a junction or link that a non-administrator created, in every path
// the uninstaller opens. Found at run time, so that older systems, Windows 98
// included, still load the EXE. Where the call is missing or fails nothing
// changes, and the uninstaller relies on its own checks alone. Returns TRUE
// when the mitigation is on.
BOOL EnforceRedirectionTrust();
