#!/usr/bin/env bash
# OK in the confirmation dialog after clearing its check box: the product
# goes, its data stays. Every folder and file of the data folder is
# byte-identical afterwards, before the restart and after it (the cleanup
# run after the restart does not touch it either), while everything else of
# the product goes as in a whole uninstall.
source "$(dirname "${BASH_SOURCE[0]}")/../gui_lib.sh"

gui_begin keep_data
wk_install_sample --register
gui_full_snapshot before
gui_new_session
gui_live_snapshot live-before
gui_start_scheduler
gui_drive run --await-window=WKSchedulerWindow dialog untick ok box cancel
gui_expect run untick.check 0
gui_expect run ok.closed 1
gui_expect run box.text "$GUI_TEXT_1029"
gui_expect run exit_code 0
gui_expect_hidden_main run

wk_assert_value "$WK_RUNONCE_KEY" WKCleanup "$WK_RUNONCE_COMMAND"
gui_live_snapshot live-after
{
    gui_uninstalled_program_changes | grep -v -F 'HKLM\Software\Classes'
    echo "+ value $WK_RUNONCE_KEY: WKCleanup"
} | wk_expect_changes live-before live-after

wk_restart
gui_full_snapshot final
{
    gui_uninstalled_program_changes
    gui_cleanup_changes
} | wk_expect_changes before final
