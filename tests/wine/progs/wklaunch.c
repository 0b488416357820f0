// wklaunch "<command line>": starts a program with exactly this command line
// through CreateProcessA (no application name, so the system takes the
// program from the command line the way a shell or Add/Remove Programs
// does), waits for it and exits with its exit code.
//
// `wine` itself rewrites the command line that a program receives (it joins
// its own arguments and quotes those that hold blanks), so a scenario that
// must control every character, quotes included, goes through this launcher.
// The command line arrives as the launcher's first argument; the C runtime
// undoes the quoting that `wine` added.
//
// Exit codes: the child's exit code; 250 on a wrong call; 251 when the child
// cannot be started.
#include <stdio.h>
#include <string.h>
#include <windows.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: wklaunch \"<command line>\"\n");
        return 250;
    }
    char commandLine[4096];
    if (strlen(argv[1]) >= sizeof(commandLine)) {
        fprintf(stderr, "wklaunch: command line too long\n");
        return 250;
    }
    strcpy(commandLine, argv[1]);
    printf("wklaunch: [%s]\n", commandLine);
    fflush(stdout);

    STARTUPINFOA startup;
    memset(&startup, 0, sizeof(startup));
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process;
    if (!CreateProcessA(NULL, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
        fprintf(stderr, "wklaunch: CreateProcessA failed, error %lu\n", GetLastError());
        return 251;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 251;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    printf("wklaunch: exit code %lu\n", code);
    return (int)code;
}
