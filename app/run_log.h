// The log of a run: one new plain-text file in the temporary folder for
// every run of every mode, read by support and collected by deployment tools.
//
// It is a listener of the run's events (base/events.h) and only hears: when
// the log cannot be made (no temporary folder, a path too long, a folder
// that refuses the file) or cannot be written (a full disk), the run goes on
// exactly as it would without it.
#pragma once

#include "platform/win32.h"

// The log's file name in the temporary folder: the local time of the start
// and a number that counts up while a name is taken.
const char kRunLogNameFormat[] =
    "%sWaypoint Keeper Uninstall %04u-%02u-%02u %02u-%02u-%02u #%u.log";
// How many numbers are tried before the run goes on without a log.
const UINT kRunLogNameTries = 10;
// Entries that stayed, listed one per line, per run; the rest are counted.
const DWORD kRunLogLeftLines = 1000;

// Creates the log (CREATE_NEW: a name that exists, whatever it is, is never
// opened), writes its header with `mode` and starts listening.
void OpenRunLog(const char* mode);
// Writes the exit code and whether a restart is needed, flushes and closes
// the log, and ends the run's listening. Nothing when no log was made.
void CloseRunLog(int exitCode);
