#!/usr/bin/env bash
# Quiet mode ("/Q"), as deployment tools start it: no one at the screen, the
# outcome in the exit code. Every case runs on a display of its own with the
# X-server watcher of the GUI layer and the driver's watchers, so a window
# that is ever shown fails the case; the driver starts the uninstaller with
# exactly the command line a tool takes from QuietUninstallString.
#
#   restart       the scheduler runs and the hook library is also loaded in
#                 another program (as a global hook stays loaded where it was
#                 injected): 3010, everything but the hook library gone at
#                 once, the RunOnce value in place; after the restart the
#                 product is gone and every bystander byte-identical.
#   at_once       the scheduler runs, nothing else holds a file: 0, the
#                 product gone before any restart, no RunOnce value left.
#   keep_data     "/Q /K": 0, the data folder byte for byte as it was; it lies
#                 inside the program folder, which therefore stays, while the
#                 program's files and the product's record go, as after an
#                 interactive run and its restart.
#
# Where the product must be gone as a whole, its program folder included, the
# sample is installed without its dot-file bystander in the program folder
# (which would keep the folder).
#   second_start  "/Q" while an interactive run shows its dialog: 1618, no
#                 window of its own, nothing changed.
#   not_recorded  "/Q" without the value InstallFolder: 0, only the
#                 Add/Remove Programs entry goes.
#   endless       a scheduler that never ends, with an uninstaller built with
#                 a 15 s wait limit: the run goes on after the limit and ends
#                 with 3010, the running scheduler's file waiting for the
#                 restart.
#
# wk-cases: restart at_once keep_data second_start not_recorded endless
# wk-prefixes: win32 win64
# wk-cases-win64: restart at_once second_start not_recorded
source "$(dirname "${BASH_SOURCE[0]}")/../../gui/gui_lib.sh"

CASE=${1:?usage: quiet.sh <case>}
QUIET_COMMAND='"C:\windows\WKUNINSTALL.EXE" /Q'
SHORT_WAIT_EXE=$WK_WIN32_DIR/short-wait/WKUNINSTALL.EXE
SHORT_WAIT_SECONDS=15
# The sample's bystanders less the dot-file in the program folder.
WHOLE_BYSTANDERS=beside,parent,root,sibling

gui_begin "quiet_$CASE"
WK_NAME=quiet_$CASE
cp "$WK_WIN32_DIR/tests/wine/progs2/wkload.exe" "$WK_HARNESS/bin/"

# quiet_run <label> [driver option...] <switches>: the uninstaller with
# "/Q"-style switches under the driver, no steps: the driver only watches and
# reports the exit code.
quiet_run() {
    local label=$1
    shift
    local options=()
    while [ $# -gt 1 ]; do
        options+=("$1")
        shift
    done
    gui_drive_command "$label" "${options[@]}" "\"$WK_EXE_WIN\" $1"
}

# Nothing was ever visible, by the driver's watchers and by the X server,
# which saw the hidden main window's X window created and mapped nothing.
quiet_expect_nothing_shown() {
    gui_expect "$1" shown 0
    gui_expect "$1" main.visible_ever 0
    gui_xwatch_expect "$1" created 1
    gui_xwatch_expect "$1" maps 0
}

# The changes of a whole uninstall that a live snapshot covers (it does not
# cover HKLM\Software\Classes), less the lines matching the given texts.
live_uninstall_changes() {
    local filter=(-e 'HKLM\Software\Classes')
    local text
    for text in "$@"; do
        filter+=(-e "$text")
    done
    gui_uninstalled_program_changes | grep -v -F "${filter[@]}"
}

case $CASE in
restart)
    wk_install_sample --register --bystanders "$WHOLE_BYSTANDERS"
    gui_full_snapshot before
    gui_new_session
    gui_live_snapshot live-before
    gui_start_scheduler
    wk_start_background hook.loaded 'W:\bin\wkload.exe' "$GUI_PROGRAM\\WKHOOK.DLL" 'W:\hook.loaded'
    quiet_run run --await-window=WKSchedulerWindow /Q
    gui_expect run exit_code 3010
    quiet_expect_nothing_shown run
    gui_expect run main.seen 1

    # Before the restart: all but the hook library is gone, the cleanup waits.
    wk_assert_value "$WK_RUNONCE_KEY" WKCleanup "$WK_RUNONCE_COMMAND"
    wk_assert_value "$WK_SESSION_MANAGER" PendingFileRenameOperations \
        "\\??\\$GUI_PROGRAM\\WKHOOK.DLL%00%00"
    gui_live_snapshot live-after
    {
        live_uninstall_changes 'WKHOOK.DLL'
        gui_uninstalled_data_changes
        echo "+ value $WK_RUNONCE_KEY: WKCleanup"
        echo "+ value $WK_SESSION_MANAGER: PendingFileRenameOperations"
    } | wk_expect_changes live-before live-after

    wk_restart
    gui_full_snapshot final
    gui_whole_uninstall_changes | wk_expect_changes before final
    ;;
at_once)
    wk_install_sample --register --bystanders "$WHOLE_BYSTANDERS"
    gui_full_snapshot before
    gui_new_session
    gui_live_snapshot live-before
    gui_start_scheduler
    quiet_run run --await-window=WKSchedulerWindow /Q
    gui_expect run exit_code 0
    quiet_expect_nothing_shown run
    gui_expect run main.seen 1

    # Gone at once, before any restart: no RunOnce value, nothing pending.
    wk_assert_no_value "$WK_RUNONCE_KEY" WKCleanup
    wk_assert_no_value "$WK_SESSION_MANAGER" PendingFileRenameOperations
    gui_live_snapshot live-after
    gui_whole_uninstall_changes | grep -v -F 'HKLM\Software\Classes' |
        wk_expect_changes live-before live-after

    # The restart that follows has nothing left to do.
    gui_full_snapshot after
    gui_whole_uninstall_changes | wk_expect_changes before after
    ;;
keep_data)
    wk_install_sample --register
    gui_full_snapshot before
    gui_new_session
    gui_live_snapshot live-before
    gui_start_scheduler
    quiet_run run --await-window=WKSchedulerWindow '/Q /K'
    gui_expect run exit_code 0
    quiet_expect_nothing_shown run
    gui_expect run main.seen 1

    # Nothing waits for a restart; the data folder is untouched.
    wk_assert_no_value "$WK_RUNONCE_KEY" WKCleanup
    wk_assert_no_value "$WK_SESSION_MANAGER" PendingFileRenameOperations
    gui_live_snapshot live-after
    {
        live_uninstall_changes
        gui_cleanup_changes
    } | wk_expect_changes live-before live-after

    # The restart that follows has nothing left to do.
    gui_full_snapshot after
    {
        gui_uninstalled_program_changes
        gui_cleanup_changes
    } | wk_expect_changes before after
    ;;
second_start)
    wk_install_sample
    gui_full_snapshot before
    gui_new_session
    gui_drive run dialog second:/Q dialog cancel
    gui_expect run second.1.args /Q
    gui_expect run second.1.exit 1618
    gui_expect run second.events 0
    gui_expect run cancel.closed 1
    gui_expect run exit_code 0
    gui_full_snapshot after
    wk_expect_no_changes before after
    ;;
not_recorded)
    wk_install_sample
    wk_reg_delete_value "$WK_SETTINGS_KEY" InstallFolder
    gui_full_snapshot before
    gui_new_session
    quiet_run run /Q
    gui_expect run exit_code 0
    quiet_expect_nothing_shown run
    gui_full_snapshot after
    wk_expected_entry_removal | wk_expect_changes before after
    ;;
endless)
    [ -f "$SHORT_WAIT_EXE" ] || wk_fail "no $SHORT_WAIT_EXE: build the win32 tree"
    wk_install_sample --exe "$SHORT_WAIT_EXE"
    # The scheduler that never ends, even when told "/KILL".
    cp "$WK_PROGS_DIR/wkhang.exe" "$(wk_win_to_unix "$GUI_PROGRAM\\WKSCHED.EXE")"
    gui_live_snapshot live-before
    started=$SECONDS
    WK_GUI_TIMEOUT_MS=120000 quiet_run run /Q
    took=$((SECONDS - started))
    gui_expect run exit_code 3010
    quiet_expect_nothing_shown run
    [ "$took" -ge "$SHORT_WAIT_SECONDS" ] ||
        wk_fail "the run took $took s: it did not wait the $SHORT_WAIT_SECONDS s limit"
    [ "$took" -lt $((SHORT_WAIT_SECONDS + 60)) ] ||
        wk_fail "the run took $took s: it waited far beyond the $SHORT_WAIT_SECONDS s limit"

    wk_assert_value "$WK_RUNONCE_KEY" WKCleanup "$WK_RUNONCE_COMMAND"
    wk_assert_value "$WK_SESSION_MANAGER" PendingFileRenameOperations \
        "\\??\\$GUI_PROGRAM\\WKSCHED.EXE%00%00"
    gui_live_snapshot live-after
    {
        # The endless scheduler counts no "/KILL" request.
        live_uninstall_changes 'WKSCHED.EXE' 'HKCU\Software\WKTest'
        gui_uninstalled_data_changes
        echo "+ value $WK_RUNONCE_KEY: WKCleanup"
        echo "+ value $WK_SESSION_MANAGER: PendingFileRenameOperations"
    } | wk_expect_changes live-before live-after
    ;;
*)
    wk_fail "no case $CASE"
    ;;
esac
