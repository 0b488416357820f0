// The uninstall itself: one call that takes the product off the machine in
// the fixed order of its table of steps.
#pragma once

#include "base/events.h"
#include "platform/win32.h"
#include "texts/messages.h"

// The switch that starts cleanup mode: the RunOnce command carries it, and
// the command line is searched for it (with its dash form "-C").
const char kCleanupSwitch[] = "/C";

// The room of the cleanup command: a 259-character own path in double quotes,
// one blank and "/C", with the zero.
const int kCleanupCommandRoom = MAX_PATH + 8;

// The RunOnce value that starts cleanup mode at the next logon.
const char kCleanupRunValueName[] = "WKCleanup";

// The product's hook library in the program folder: unregistered by the
// uninstall, deleted by cleanup mode.
const char kHookLibraryName[] = "WKHOOK.DLL";

// The steps of the uninstall, in the order in which they run: each row names
// its operation, its name in the log, its line in the progress window and
// whether it is a removal of many files.
extern const RunStep kUninstallSteps[];
extern const int kUninstallStepCount;

// The last of them, which cleanup mode runs last too, for an entry that a cut
// left behind.
void RemoveAddRemoveProgramsEntry();
constexpr RunStep kUninstallEntryStep = {RemoveAddRemoveProgramsEntry, "Add/Remove Programs entry",
                                         kStringUpdatingRegistry, FALSE};

// The steps of kUninstallSteps, in the folders as judged (when no caller
// judged them, judging them first and releasing them at the end).
void UninstallProduct();

// What every uninstall does around its mode's own work (the dialog, the
// steps, the restart question):
//  1. both folders are read from the registry; when either is not recorded
//     the product is not uninstalled: its Add/Remove Programs entry alone
//     goes, in silence, and the answer is FALSE;
//  2. otherwise both folders are judged and held (files/judge.h), so that
//     nothing on their paths changes meanwhile, and `work` runs;
//  3. every hold is released, whatever `work` did, and the answer is TRUE.
BOOL UninstallRecordedProduct(void (*work)());
