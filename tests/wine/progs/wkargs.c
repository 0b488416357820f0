// wkargs: prints the command line exactly as the process received it, between
// brackets, then each argument as the C runtime splits it. Used to show how
// `wine` composes a command line from its arguments, and that wklaunch passes
// its command line through unchanged.
#include <stdio.h>
#include <windows.h>

int main(int argc, char** argv) {
    printf("[%s]\n", GetCommandLineA());
    for (int i = 0; i < argc; ++i) {
        printf("argv[%d]=[%s]\n", i, argv[i]);
    }
    return 0;
}
