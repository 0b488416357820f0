# The one list of the uninstaller's sources, relative to the source root. The
# Windows tree, the native tree and the fuzzer's tree (tests/property/fuzz)
# all include this file; docs/architecture.md tells which folder may call
# which, and the test static.layers holds every folder named here to it.

# The logic: the same in every tree.
set(WK_LOGIC_SOURCES
    base/app_state.cpp
    base/events.cpp
    base/paths.cpp
    base/windows_version.cpp
    records/registry.cpp
    texts/language.cpp
    texts/messages.cpp
    files/protected.cpp
    files/restart_delete.cpp
    files/pin.cpp
    files/judge.cpp
    files/folders.cpp
    files/shortcuts.cpp
    actions/external.cpp
    actions/uninstall.cpp
    actions/restart.cpp
    ui/confirm_dialog.cpp
    ui/main_window.cpp
    ui/progress_window.cpp
    app/cmdline.cpp
    app/cleanup.cpp
    app/quiet.cpp
    app/run_mutex.cpp
    app/winmain.cpp
    app/hardening.cpp
    app/run_log.cpp)

# The start-up code without C runtime: the EXE's entry point, which the
# native tree compiles too (the simulated ExitProcess ends a "process" by
# throwing).
set(WK_STARTUP_SOURCES
    app/startup.cpp)

# WKUNINSTALL.EXE's own start-up and compiler helpers (Windows tree only).
set(WK_EXE_SOURCES
    ${WK_STARTUP_SOURCES}
    platform/crt.cpp
    resources/wkuninstall.rc)

# The simulated machine that stands in for Win32 in the native trees.
set(WK_SIM_SOURCES
    platform/sim/sim_core.cpp
    platform/sim/sim_codepage.cpp
    platform/sim/sim_registry.cpp
    platform/sim/sim_files.cpp
    platform/sim/sim_system.cpp
    platform/sim/sim_windows.cpp)
