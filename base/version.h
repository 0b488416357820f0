// The uninstaller's version, in the one place that both the resource script
// (the version block) and the log's header read. Macros, since the resource
// compiler knows no C++ constants.
#pragma once

#define WK_VERSION_NUMBERS 1, 0, 1, 0
#define WK_VERSION_TEXT "1.00.01"
