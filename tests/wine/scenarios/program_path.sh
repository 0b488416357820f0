#!/usr/bin/env bash
# Only the text behind the program's own path is searched for switches: a
# copy of the uninstaller in a folder whose name holds "-C" or "-S", started
# with no switches, is an interactive run, quoted or not, and also when the
# unquoted path holds blanks (the system then finds the program by trying the
# path up to each blank).
# The last row of each case adds "/C" and must run cleanup mode.
#
# Traces as in switches.sh: the installed sample without DataFolder; cleanup
# (given a program folder that holds only WKHOOK.DLL) deletes it, the folder
# and the product's records, an interactive run removes only the Add/Remove
# Programs entry.
#   setup_c  C:\Setup-C\WKUNINSTALL.EXE
#   blanks   C:\Setup -S -C\WKUNINSTALL.EXE
# wk-cases: setup_c blanks
source "$(dirname "$0")/../lib.sh"

case_name=${1:?"usage: program_path.sh <case>"}
wk_begin "program_path_$case_name"

case $case_name in
    setup_c) copy='C:\Setup-C\WKUNINSTALL.EXE' ;;
    blanks) copy='C:\Setup -S -C\WKUNINSTALL.EXE' ;;
    *) wk_fail "unknown case $case_name" ;;
esac
lower=${copy,,}
rows=("$copy" "\"$copy\"" "$lower" "\"$copy\" /C")

folder='C:\Program Files\Kestrova\Waypoint Keeper'
unix_copy=$(wk_win_to_unix "$copy")
mkdir -p "$(dirname "$unix_copy")"
cp "$WK_EXE" "$unix_copy"

# What a program in that folder receives as its command line. Wine hands an
# unquoted path with blanks on with quotes added (Windows passes the command
# line unchanged), so under Wine the "blanks" rows reach the uninstaller
# quoted: its handling of an unquoted path with blanks is proven by the
# native tests, not here.
cp "$WK_HARNESS/bin/wkargs.exe" "$(dirname "$unix_copy")/wkargs.exe"
probe=${copy%\\*}\\wkargs.exe
received=$(wk_wine 'W:\bin\wklaunch.exe' "$probe" | tr -d '\r' | sed -n 's/^\[\(.*\)\]$/\1/p')
rm "$(dirname "$unix_copy")/wkargs.exe"
case $case_name in
    setup_c) wk_assert_eq "the command line received" "$probe" "$received" ;;
    blanks) wk_assert_eq "the command line received" "\"$probe\"" "$received" ;;
esac

for row in "${rows[@]}"; do
    wk_install_sample --bystanders root,sibling
    wk_reg_delete_value "$WK_SETTINGS_KEY" DataFolder
    [[ $row != *' /C' ]] || wk_leave_only_hook_library "$folder"
    wk_snapshot before
    wk_launch "$row"
    wk_assert_eq "the exit code of [$row]" 0 "$WK_RC"
    wk_snapshot after
    if [[ $row == *' /C' ]]; then
        wk_expect_changes before after < <(wk_expected_hook_library_cleanup "$folder" no-data)
    else
        wk_expect_changes before after < <(wk_expected_entry_removal)
    fi
done
