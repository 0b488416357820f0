// Stands in for files/hold_to_empty.cpp in the builds that leave out the
// holds of the folders the removal empties (bench/size.py, and the test beds
// that show the race those holds close): nothing is opened, and every folder
// is entered as its listing showed it. The judged folders are still held
// (files/hold.cpp).
#include "files/hold.h"

BOOL HoldFolderToEmpty(const char*, HANDLE* held) {
    *held = INVALID_HANDLE_VALUE;
    return TRUE;
}
