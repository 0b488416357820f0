#include "base/app_state.h"

// Zero-initialised: no static constructor runs, and none may.
AppStateFields AppState;

void ResetAppState() {
    char* bytes = reinterpret_cast<char*>(&AppState);
    for (unsigned i = 0; i < sizeof(AppState); ++i) {
        bytes[i] = 0;
    }
}
