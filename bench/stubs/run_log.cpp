// Stands in for app/run_log.cpp in the build that leaves the log out
// (bench/size.py, and the bench's uninstaller against which the log's cost is
// measured): the run is the same, and nothing is written.
#include "app/run_log.h"

void OpenRunLog(const char*) {}
void CloseRunLog(int) {}
