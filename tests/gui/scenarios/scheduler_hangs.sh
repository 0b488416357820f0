#!/usr/bin/env bash
# A scheduler that never ends: the uninstaller waits for its "/KILL" run
# without a time limit, and the user ends the session to get out (every
# process is killed, the registry saved), then the machine restarts. The
# cleanup run after the restart finds the program folder still full: the
# product is still installed, so it deletes nothing, not even the hook
# library, and the product is still listed in Add/Remove Programs. The
# uninstall that its entry names, with a scheduler that ends this time,
# finishes the job: afterwards the product is gone as after any whole
# uninstall and every bystander is byte-identical.
source "$(dirname "${BASH_SOURCE[0]}")/../gui_lib.sh"

gui_begin scheduler_hangs
wk_install_sample --register --bystanders beside,parent,root,sibling
gui_full_snapshot before
gui_whole_uninstall_changes | LC_ALL=C sort -u >"$WK_SNAPSHOTS/full.expected"

gui_new_session
# The stand-in's "/KILL" run then never ends (tests/fixtures/wksched.cpp).
wk_reg_set 'HKCU\Software\WKTest' KillHangs REG_DWORD 1
gui_start_scheduler
report=$WK_HARNESS/run.report
gui_showcase_drive "$report" --timeout=60000 --await-window=WKSchedulerWindow \
    "$WK_EXE_WIN" dialog ok box cancel
gui_await_event "the scheduler's /KILL run" "gui_prefix_process_running 'WKSCHED\\.EXE /KILL'"
# It keeps waiting: seconds later the restart question has not come.
sleep 5
gui_prefix_process_running 'WKSCHED\.EXE /KILL' || wk_fail "the /KILL run ended by itself"
gui_prefix_process_running 'WKUNINSTALL\.EXE' || wk_fail "the uninstaller ended while /KILL ran"
if grep -q '^box' "$report"; then
    wk_fail "the restart question came while the scheduler was still running: $(cat "$report")"
fi

# The session ends while the uninstaller waits, and the machine restarts.
wk_session_stop
wait "$GUI_DRIVER_PID" 2>/dev/null || true
wk_session_start
wk_assert_value "$WK_SETTINGS_KEY" InstallFolder "$GUI_PROGRAM"
wk_assert_value "$WK_SETTINGS_KEY" DataFolder "$GUI_DATA"
wk_assert_no_value "$WK_RUNONCE_KEY" WKCleanup # the cleanup run did run
wk_assert_file 'C:\WKINFO.TXT'
wk_assert_file "$GUI_PROGRAM\\WKHOOK.DLL"
wk_assert_file "$GUI_PROGRAM\\WAYPOINT.EXE"
wk_assert_value "$WK_UNINSTALL_ENTRY" DisplayName "Waypoint Keeper"
listed=$(wk_reg_get "$WK_UNINSTALL_ENTRY" UninstallString)
wk_assert_eq "the listed uninstall" "\"$WK_EXE_WIN\"" "$listed"

# Again, from the entry, with a scheduler that ends.
wk_reg_delete_value 'HKCU\Software\WKTest' KillHangs
gui_drive_command second "$listed" dialog ok box cancel
gui_expect second dialog.check 1
gui_expect second ok.closed 1
gui_expect second box.text "$GUI_TEXT_1029"
gui_expect second exit_code 0
wk_restart
gui_full_snapshot final
wk_expect_changes before final <"$WK_SNAPSHOTS/full.expected"
