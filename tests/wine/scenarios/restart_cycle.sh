#!/usr/bin/env bash
# The whole restart cycle of an uninstall. Before the restart: the uninstall
# has left WKHOOK.DLL, and WKSCHED.EXE is still held open by a running
# program, so it was handed to the system for deletion at the restart; the
# RunOnce value WKCleanup holds the cleanup command. Then the session ends
# and a new one starts, as a restart: the system deletes the pending file,
# deletes the RunOnce value and runs it once; cleanup mode then deletes
# WKHOOK.DLL, prunes the now empty program folder and its empty parent,
# removes the settings and C:\WKINFO.TXT. Nothing else changes.
# wk-prefixes: win32 win64
source "$(dirname "$0")/../lib.sh"

wk_begin restart_cycle

folder='C:\Apps\Kestrova\Waypoint Keeper'
held="$folder\\WKSCHED.EXE"
wk_install_sample --state uninstalled --left "WKHOOK.DLL WKSCHED.EXE" \
    --program-folder "$folder" --bystanders root
printf 'a file in the grandparent\r\n' >"$(wk_win_to_unix 'C:\Apps')/KEEP.TXT"
wk_assert_value "$WK_RUNONCE_KEY" WKCleanup "$WK_RUNONCE_COMMAND"

# The file in use: DeleteFileA fails, MoveFileExA records it for the restart.
wk_start_background hold.ready 'W:\bin\wkhold.exe' "$held" 'W:\hold.ready'
report=$(tr -d '\r' <"$WK_HARNESS/hold.ready")
[[ $report == *"delete=0 "* ]] || wk_fail "the held file could be deleted: $report"
[[ $report == *"delay=1 "* ]] || wk_fail "MoveFileExA refused the held file: $report"
wk_assert_file "$held"
wk_assert_value "$WK_SESSION_MANAGER" PendingFileRenameOperations "\\??\\$held%00%00"

wk_snapshot before
wk_restart
wk_snapshot after

wk_expect_changes before after < <(
    echo "- file $held"
    echo "- file $folder\\WKHOOK.DLL"
    echo "- dir $folder"
    echo "- dir C:\\Apps\\Kestrova"
    echo "- file C:\\WKINFO.TXT"
    wk_expected_settings_removal
    echo "- value $WK_RUNONCE_KEY: WKCleanup"
    echo "- value $WK_SESSION_MANAGER: PendingFileRenameOperations"
)
wk_assert_value "$WK_SETTINGS_KEY" Version 1.0.1
