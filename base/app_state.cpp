#include "base/app_state.h"

// Zero-initialised: no static constructor runs, and none may.
AppStateFields AppState;

void ResetAppState() {
    ZeroMemory(&AppState, sizeof(AppState));
}
