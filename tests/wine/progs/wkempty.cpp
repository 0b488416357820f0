// wkempty "<folder>" 0|1: runs the uninstaller's own EmptyFolder on a real
// folder, without (0) or with (1) recursion, linked from the same logic
// library as WKUNINSTALL.EXE. Exit code 0 after the call, 2 on a wrong call.
#include <stdio.h>
#include <string.h>

#include "files/folders.h"

int main(int argc, char** argv) {
    if (argc != 3 || (strcmp(argv[2], "0") != 0 && strcmp(argv[2], "1") != 0)) {
        fprintf(stderr, "usage: wkempty <folder> 0|1\n");
        return 2;
    }
    EmptyFolder(argv[1], argv[2][0] == '1');
    return 0;
}
