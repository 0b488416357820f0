#!/usr/bin/env bash
# A second start while the confirmation dialog is open ends at once with
# exit code 0 and changes nothing, in interactive mode (no switch) and in
# cleanup mode ("/C"): it creates no window of its own, and the first run's
# dialog stays open, unchanged, until the user declines it. Registry and
# files are compared by full snapshots.
source "$(dirname "${BASH_SOURCE[0]}")/../gui_lib.sh"

gui_begin second_start
wk_install_sample
gui_full_snapshot before
gui_new_session
gui_drive run dialog second: second:/C dialog cancel
gui_expect run second.1.exit 0
gui_expect run second.2.args /C
gui_expect run second.2.exit 0
gui_expect run second.events 0
gui_expect run shown 1
gui_expect run dialog.1001 "$GUI_PROGRAM"
gui_expect run cancel.closed 1
gui_expect run exit_code 0
gui_expect_hidden_main run
gui_full_snapshot after
wk_expect_no_changes before after
