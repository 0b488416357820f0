// Stands in for ui/progress_window.cpp in the build that leaves the progress
// window out (bench/size.py): the uninstall runs with no window and no pump.
#include "ui/progress_window.h"

void BeginProgress() {}
void EndProgress() {}
