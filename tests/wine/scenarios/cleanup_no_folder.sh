#!/usr/bin/env bash
# Cleanup mode without a recorded program folder does nothing at all: with
# the value InstallFolder missing, present but empty, or the whole settings
# key missing, no file is deleted (not WKHOOK.DLL, not C:\WKINFO.TXT) and no
# key or value changes; the exit code is 0.
# wk-cases: missing empty no_key
# wk-prefixes: win32 win64
# wk-cases-win64: missing
source "$(dirname "$0")/../lib.sh"

case_name=${1:?"usage: cleanup_no_folder.sh <case>"}
wk_begin "cleanup_no_folder_$case_name"

folder='C:\Program Files\Kestrova\Waypoint Keeper'
wk_install_sample --state uninstalled --bystanders root,sibling
case $case_name in
    missing) wk_reg_delete_value "$WK_SETTINGS_KEY" InstallFolder ;;
    empty) wk_reg_set "$WK_SETTINGS_KEY" InstallFolder REG_SZ '' ;;
    no_key)
        wk_reg delete "$WK_SETTINGS_KEY" /f >/dev/null 2>&1 ||
            wk_fail "could not delete the settings key"
        ;;
    *) wk_fail "unknown case $case_name" ;;
esac
wk_assert_file "$folder\\WKHOOK.DLL"
wk_assert_file 'C:\WKINFO.TXT'

wk_snapshot before
wk_run_uninstaller /C
wk_assert_eq "the exit code of /C" 0 "$WK_RC"
wk_snapshot after
wk_expect_no_changes before after
