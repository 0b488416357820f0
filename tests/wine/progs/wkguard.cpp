// wkguard: the stack protector of WKUNINSTALL.EXE at work, in a program built
// the same way (no C runtime, the same compiler flags, the same guard and
// seed, platform/stack_guard.cpp).
//
//   wkguard guard        prints the guard of this process in hex
//   wkguard copy <text>  copies <text> into a 16-byte buffer on the stack,
//                        unbounded, then prints "returned" and exits with 0
//
// A text of 16 characters or more overruns the buffer: the function finds the
// guard overwritten on its way out and the process ends at once with
// 0xC0000409, without printing "returned". Exit code 2 on a wrong call.
#include "platform/stack_guard.h"

extern "C" ULONG_PTR __stack_chk_guard;

namespace {

void Print(const char* text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, lstrlenA(text), &written, NULL);
}

// The text behind the program's own path, quoted or not.
const char* Arguments() {
    const char* p = GetCommandLineA();
    if (*p == '"') {
        for (p++; *p != '\0' && *p != '"'; p++) {
        }
        if (*p == '"') {
            p++;
        }
    } else {
        for (; *p != '\0' && *p != ' '; p++) {
        }
    }
    for (; *p == ' '; p++) {
    }
    return p;
}

bool StartsWith(const char* text, const char* head) {
    for (; *head != '\0'; text++, head++) {
        if (*text != *head) {
            return false;
        }
    }
    return true;
}

// The fault on purpose: no bound on the copy.
__attribute__((noinline)) int CopyUnbounded(const char* text) {
    char buffer[16];
    char* out = buffer;
    while ((*out++ = *text++) != '\0') {
    }
    return lstrlenA(buffer);
}

__attribute__((noinline)) UINT Run() {
    const char* arguments = Arguments();
    if (StartsWith(arguments, "guard")) {
        char line[32];
        wsprintfA(line, "guard %08lx\n", static_cast<unsigned long>(__stack_chk_guard));
        Print(line);
        return 0;
    }
    if (StartsWith(arguments, "copy ")) {
        CopyUnbounded(arguments + 5);
        Print("returned\n");
        return 0;
    }
    Print("usage: wkguard guard | wkguard copy <text>\n");
    return 2;
}

}  // namespace

extern "C" __attribute__((no_stack_protector)) void WkGuardStartup(void) {
    WkSeedStackGuard();
    ExitProcess(Run());
}
