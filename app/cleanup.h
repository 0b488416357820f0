// Cleanup mode: the post-restart cleanup, started once by the RunOnce value
// "WKCleanup" at the next logon after the uninstall.
#pragma once

void RunPostRestartCleanup();
