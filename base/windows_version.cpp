#include "base/windows_version.h"

BOOL IsWindows9x() {
    return (GetVersion() & 0x80000000) != 0;
}
