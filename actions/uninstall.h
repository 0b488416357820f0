// The uninstall itself: one call that takes the product off the machine in a
// fixed order of nine steps.
#pragma once

#include "platform/win32.h"

// The switch that starts cleanup mode: the RunOnce command carries it, and
// the command line is searched for it (with its dash form "-C").
const char kCleanupSwitch[] = "/C";

// The room of the cleanup command: a 259-character own path in double quotes,
// one blank and "/C", with the zero.
const int kCleanupCommandRoom = MAX_PATH + 8;

void UninstallProduct();
