#!/usr/bin/env bash
# OK in the confirmation dialog, then OK at the restart question: the
# uninstaller asks the system to restart. A bystander program with a hidden
# window (WKENDWATCH.EXE) records the request the way every running program
# learns of it: WM_QUERYENDSESSION, then WM_ENDSESSION, for a restart (not a
# log-off, lParam 0). Under Wine the session then restarts by itself, so the
# cleanup run follows without any help from the scenario, and the final
# state is the same as after Cancel at the question and a restart.
# wk-prefixes: win32 win64
source "$(dirname "${BASH_SOURCE[0]}")/../gui_lib.sh"

gui_begin restart_now
wk_install_sample --register
gui_full_snapshot before
gui_new_session
gui_start_scheduler
wk_start_background endsession.record 'W:\bin\WKENDWATCH.EXE' 'W:\endsession.record'
# After the uninstaller has ended, the restart is carried out by wineboot in
# this session: it ends the programs, runs the RunOnce commands (the cleanup
# run is another WKUNINSTALL.EXE) and waits for them.
gui_drive run --await-window=WKSchedulerWindow dialog ok box ok end \
    settle:wineboot.exe,WKUNINSTALL.EXE,WKENDWATCH.EXE

gui_expect run box.text "$GUI_TEXT_1029"
gui_expect run ok.closed 1
gui_expect run exit_code 0
gui_expect run settle.done wineboot.exe,WKUNINSTALL.EXE,WKENDWATCH.EXE
gui_expect_hidden_main run
wk_assert_eq "what WKENDWATCH.EXE recorded" \
    "$(printf '%s\n' ready 'queryendsession lparam=0x00000000' 'endsession wparam=1 lparam=0x00000000')" \
    "$(tr -d '\r' <"$WK_HARNESS/endsession.record")"

gui_full_snapshot final
{
    gui_uninstalled_program_changes
    gui_uninstalled_data_changes
    gui_cleanup_changes
} | wk_expect_changes before final
