// Stands in for files/pin.cpp in the builds that leave the folder pin out
// (bench/size.py, and the test beds that show the race the pin closes):
// nothing is opened, and every folder is entered as its listing showed it.
#include "files/pin.h"

BOOL PinFolder(const char*, HANDLE* pin) {
    *pin = INVALID_HANDLE_VALUE;
    return TRUE;
}

void UnpinFolder(HANDLE) {}
