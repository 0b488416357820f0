// WKBREMOVE.EXE "<data folder>": the uninstaller's data step (step 6) on a real folder,
// timed from inside the process.
//
// It calls the uninstaller's own RemoveDataFolders on the data folder and
// then RemoveDirectoryA on the folder itself, linked from the same logic
// library as WKUNINSTALL.EXE, and reports on standard output, one key=value
// line each:
//   span_us    QueryPerformanceCounter around the two calls, in microseconds
//   tick_ms    GetTickCount around the same calls
//   removed    1 when the data folder is gone afterwards
//   peak_ws    PeakWorkingSetSize of this process at the end, in bytes
//              (K32GetProcessMemoryInfo; under Wine the VmHWM of the process)
//   peak_pagefile  PeakPagefileUsage (private bytes at their peak)
// Nothing but the removal lies between the two clock readings: the path is
// taken from the command line before the first one.
#include <windows.h>
#include <psapi.h>

#include <stdio.h>

#include "files/shortcuts.h"

static ULONGLONG Microseconds(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER frequency) {
    ULONGLONG ticks = static_cast<ULONGLONG>(to.QuadPart - from.QuadPart);
    return ticks * 1000000ULL / static_cast<ULONGLONG>(frequency.QuadPart);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: WKBREMOVE.EXE <data folder>\n");
        return 2;
    }
    const char* folder = argv[1];
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);

    DWORD tickStart = GetTickCount();
    QueryPerformanceCounter(&start);
    RemoveDataFolders(folder);
    RemoveDirectoryA(folder);
    QueryPerformanceCounter(&end);
    DWORD tickEnd = GetTickCount();

    BOOL removed = GetFileAttributesA(folder) == INVALID_FILE_ATTRIBUTES;
    PROCESS_MEMORY_COUNTERS counters;
    ZeroMemory(&counters, sizeof counters);
    counters.cb = sizeof counters;
    K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);

    printf("span_us=%llu\n", Microseconds(start, end, frequency));
    printf("tick_ms=%lu\n", static_cast<unsigned long>(tickEnd - tickStart));
    printf("removed=%d\n", removed ? 1 : 0);
    printf("peak_ws=%lu\n", static_cast<unsigned long>(counters.PeakWorkingSetSize));
    printf("peak_pagefile=%lu\n", static_cast<unsigned long>(counters.PeakPagefileUsage));
    return removed ? 0 : 1;
}
