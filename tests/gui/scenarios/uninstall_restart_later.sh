#!/usr/bin/env bash
# OK in the confirmation dialog with the check box ticked, then Cancel at the
# restart question: the whole uninstall runs at once, the machine keeps
# running and the RunOnce command WKCleanup waits for the next restart; the
# uninstaller ends with exit code 0. Then the session is restarted on
# purpose, the cleanup run finishes the job, and every bystander file, key
# and value is byte-identical to what it was before.
#
# The sample is installed as the product's installer leaves it: COM server
# registered, scheduler running (it holds WKHOOK.DLL until it is told to
# stop with "/KILL").
source "$(dirname "${BASH_SOURCE[0]}")/../gui_lib.sh"

gui_begin uninstall_restart_later
wk_install_sample --register
gui_full_snapshot before
gui_new_session
gui_live_snapshot live-before
gui_start_scheduler
gui_drive run --await-window=WKSchedulerWindow dialog ok box cancel

gui_expect run dialog.check 1
gui_expect run ok.closed 1
gui_expect run box.caption "$GUI_TEXT_1024"
gui_expect run box.text "$GUI_TEXT_1029"
gui_expect run box.button.1 OK
gui_expect run box.button.2 Cancel
gui_expect run box.main_present 1
gui_expect run box.main_visible 0
gui_expect run cancel.closed 1
gui_expect run exit_code 0
gui_expect_shown run 2
gui_expect_hidden_main run

# Before the restart: the uninstall has run, the cleanup waits. (The live
# snapshot does not cover HKLM\Software\Classes; the full one below does.)
wk_assert_value "$WK_RUNONCE_KEY" WKCleanup "$WK_RUNONCE_COMMAND"
wk_assert_value 'HKCU\Software\WKTest' KillRequests 00000001
gui_live_snapshot live-after
{
    gui_uninstalled_program_changes | grep -v -F 'HKLM\Software\Classes'
    gui_uninstalled_data_changes
    echo "+ value $WK_RUNONCE_KEY: WKCleanup"
} | wk_expect_changes live-before live-after

wk_restart
gui_full_snapshot final
{
    gui_uninstalled_program_changes
    gui_uninstalled_data_changes
    gui_cleanup_changes
} | wk_expect_changes before final
