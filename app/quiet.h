// Quiet mode: the unattended uninstall that deployment tools start ("/Q").
#pragma once

#include "platform/win32.h"

// Runs the whole uninstall without showing anything, keeping the data when
// `keepData` is set, and returns the exit code that deployment tools read:
//  - 0: the product is gone and nothing awaits a restart (also when its
//    folders were not recorded: only its Add/Remove Programs entry went);
//  - ERROR_SUCCESS_REBOOT_REQUIRED (3010): a restart finishes the job;
//  - ERROR_INSTALL_ALREADY_RUNNING (1618): another run holds the run mutex;
//  - ERROR_ACCESS_DENIED (5): this run may not change the product's records
//    under HKLM; nothing was changed.
int RunQuietMode(HINSTANCE instance, BOOL keepData);
