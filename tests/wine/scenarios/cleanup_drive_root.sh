#!/usr/bin/env bash
# Cleanup mode with a drive root as the program folder: InstallFolder "D:\"
# (a drive D: of the prefix) or "C:\". The hook library at the root goes
# (D:\WKHOOK.DLL, with no doubled backslash), and nothing else on the drive
# changes: no other file, not a file of the same name in a subfolder, not an
# empty folder, and the root itself is never examined for removal.
# wk-cases: d_root c_root
source "$(dirname "$0")/../lib.sh"

case_name=${1:?"usage: cleanup_drive_root.sh <case>"}
wk_begin "cleanup_drive_root_$case_name"

case $case_name in
    d_root)
        wk_map_drive d
        root='D:\'
        ;;
    c_root) root='C:\' ;;
    *) wk_fail "unknown case $case_name" ;;
esac
wk_install_sample --state uninstalled --program-folder "$root" --bystanders root,dotfile
unix_root=$(wk_win_to_unix "$root")
mkdir -p "$unix_root/Backup" "$unix_root/Empty" "$unix_root/Other/Sub"
printf 'a hook library of the same name in a subfolder\r\n' >"$unix_root/Backup/WKHOOK.DLL"
printf 'other data\r\n' >"$unix_root/Other/Sub/OTHER.DAT"
wk_assert_file "${root}WKHOOK.DLL"

wk_snapshot before
wk_run_uninstaller /C
wk_assert_eq "the exit code of /C" 0 "$WK_RC"
wk_snapshot after

wk_expect_changes before after < <(
    echo "- file ${root}WKHOOK.DLL"
    echo "- file C:\\WKINFO.TXT"
    wk_expected_settings_removal
)
