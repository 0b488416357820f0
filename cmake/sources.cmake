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
    files/final_path.cpp
    files/hold.cpp
    files/hold_to_empty.cpp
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

# The stand-ins in bench/stubs/ for a feature that a build leaves out: the
# size variants of the bench (bench/size.py), which tell what each feature
# costs, and the test beds that show what a feature protects against. Each
# entry: the feature, the file it lives in, and the file that takes its place
# there. A stand-in keeps its file's layer (static.layers checks it as that
# file) and behaves as the real code wherever that code still runs.
set(WK_STAND_INS
    "stack-protector platform/stack_guard.cpp bench/stubs/stack_guard.cpp"
    "folder-hold files/hold_to_empty.cpp bench/stubs/hold_to_empty.cpp"
    "folder-judge files/judge.cpp bench/stubs/judge.cpp"
    "log app/run_log.cpp bench/stubs/run_log.cpp"
    "progress ui/progress_window.cpp bench/stubs/progress_window.cpp")

get_filename_component(WK_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)

# wk_sources_without(<variable> <sources> <feature>...): the `sources` (a list,
# relative to the source root) as absolute paths, with the file of each
# feature named swapped for its stand-in.
function(wk_sources_without variable sources)
    foreach(stand_in IN LISTS WK_STAND_INS)
        separate_arguments(stand_in)
        list(GET stand_in 0 feature)
        list(GET stand_in 1 file)
        list(GET stand_in 2 stub)
        list(FIND sources ${file} at)
        if(feature IN_LIST ARGN AND at GREATER_EQUAL 0)
            list(REMOVE_AT sources ${at})
            list(INSERT sources ${at} ${stub})
        endif()
    endforeach()
    list(TRANSFORM sources PREPEND ${WK_SOURCE_ROOT}/)
    set(${variable} ${sources} PARENT_SCOPE)
endfunction()
