// Which family of Windows the uninstaller runs on.
#pragma once

#include "platform/win32.h"

// TRUE on Windows 95, 98 and Me, where GetVersion sets its top bit; FALSE on
// the NT family. The two keep shell folders, shutdown rights and
// delete-at-restart in different places.
BOOL IsWindows9x();
