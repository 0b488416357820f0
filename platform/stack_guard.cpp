// The stack protector's two symbols, in place of the C runtime's: the guard
// value that -fstack-protector-strong places between a function's buffers and
// its return address, and the function that ends the process when a function
// finds that value overwritten on its way out. Windows build only.
//
// The guard must differ from process to process, or an attacker who learnt it
// once would know it everywhere. WkSeedStackGuard mixes what changes between
// runs: the stack address and the module base (both moved by address-space
// layout randomisation where the system has it), the process and thread ids,
// the tick count, the time and the performance counter. The counters are
// reached through GetProcAddress so that the EXE imports nothing new; all of
// them exist on Windows 98. No processor instruction newer than the 486 is
// used (no RDTSC).
#include "platform/stack_guard.h"

#include "platform/proc_as.h"

// Zero until the seed runs (and so in .bss, without a byte in the file): only
// the seed's own callers run before, and they are built without the protector.
extern "C" {
ULONG_PTR __stack_chk_guard;
}

namespace {

typedef DWORD(WINAPI* DwordProc)(void);
typedef BOOL(WINAPI* CounterProc)(LARGE_INTEGER*);
typedef void(WINAPI* FileTimeProc)(FILETIME*);
typedef BOOL(WINAPI* TerminateProc)(HANDLE, UINT);

// The finaliser of MurmurHash3: every input bit reaches every output bit.
DWORD Avalanche(DWORD value) {
    value ^= value >> 16;
    value *= 0x85EBCA6Bu;
    value ^= value >> 13;
    value *= 0xC2B2AE35u;
    value ^= value >> 16;
    return value;
}

FARPROC Kernel32Proc(const char* name) {
    HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
    return kernel32 == NULL ? NULL : GetProcAddress(kernel32, name);
}

DWORD CallDword(const char* name) {
    DwordProc proc = ProcAs<DwordProc>(Kernel32Proc(name));
    return proc == NULL ? 0 : proc();
}

DWORD PerformanceCounter() {
    LARGE_INTEGER counter;
    counter.LowPart = 0;
    counter.HighPart = 0;
    CounterProc proc = ProcAs<CounterProc>(Kernel32Proc("QueryPerformanceCounter"));
    if (proc != NULL) {
        proc(&counter);
    }
    return counter.LowPart ^ static_cast<DWORD>(counter.HighPart);
}

DWORD SystemTime() {
    FILETIME now;
    now.dwLowDateTime = 0;
    now.dwHighDateTime = 0;
    FileTimeProc proc = ProcAs<FileTimeProc>(Kernel32Proc("GetSystemTimeAsFileTime"));
    if (proc != NULL) {
        proc(&now);
    }
    return now.dwLowDateTime ^ now.dwHighDateTime;
}

}  // namespace

DWORD MixStackGuard(const DWORD* values, int count) {
    DWORD guard = 0x9E3779B9u;
    for (int i = 0; i < count; i++) {
        guard = Avalanche(guard ^ values[i]) + 0x9E3779B9u;
    }
    // A zero low byte ends every text copy at the guard, so an overflow
    // through a string function can neither read it out nor write it back.
    guard &= 0xFFFFFF00u;
    return guard != 0 ? guard : 0x2F6A4C00u;
}

extern "C" __attribute__((no_stack_protector, noinline)) void WkSeedStackGuard(void) {
    DWORD values[7];
    values[0] = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(&values));
    values[1] = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(GetModuleHandleA(NULL)));
    values[2] = CallDword("GetCurrentProcessId");
    values[3] = CallDword("GetCurrentThreadId");
    values[4] = CallDword("GetTickCount");
    values[5] = PerformanceCounter();
    values[6] = SystemTime();
    __stack_chk_guard = MixStackGuard(values, 7);
}

extern "C" __attribute__((noreturn)) void __stack_chk_fail(void) {
    // At once: no DLL is told of the exit, nothing of this process runs again.
    TerminateProc terminate = ProcAs<TerminateProc>(Kernel32Proc("TerminateProcess"));
    if (terminate != NULL) {
        terminate(GetCurrentProcess(), kStackSmashedExitCode);
    }
    ExitProcess(kStackSmashedExitCode);
}
