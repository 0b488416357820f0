#!/usr/bin/env bash
# The switches of the command line: "/C" or "-C" anywhere in the text behind
# the program's path, exactly in this case, starts cleanup mode; anything else
# is an interactive run.
#
# Every row starts from the installed sample without the value DataFolder, so
# that the two modes leave different traces: cleanup mode, given a program
# folder that holds only WKHOOK.DLL (wk_leave_only_hook_library), deletes it,
# the folder and the product's records (a cleanup run that finds the product
# still installed changes nothing, which would tell nothing here); the
# interactive controller, finding a folder unrecorded, only takes the
# Add/Remove Programs entry away and ends without a window. Each command line
# is passed exactly (wklaunch.exe).
#   cleanup      rows that must run cleanup mode
#   interactive  rows that must not
# wk-cases: cleanup interactive
source "$(dirname "$0")/../lib.sh"

case_name=${1:?"usage: switches.sh <case>"}
wk_begin "switches_$case_name"

folder='C:\Program Files\Kestrova\Waypoint Keeper'
case $case_name in
    cleanup) rows=('/S /C' '-Copy' '/Silent -C' 'x/Cy' '/c /C') ;;
    interactive) rows=('/c' '-c -s /s' '' '/S' '-S /x' '/ C' 'C') ;;
    *) wk_fail "unknown case $case_name" ;;
esac

for row in "${rows[@]}"; do
    wk_install_sample --bystanders root,sibling
    wk_reg_delete_value "$WK_SETTINGS_KEY" DataFolder
    [ "$case_name" != cleanup ] || wk_leave_only_hook_library "$folder"
    wk_snapshot before
    wk_launch "\"$WK_EXE_WIN\"${row:+ $row}"
    wk_assert_eq "the exit code with [$row]" 0 "$WK_RC"
    wk_snapshot after
    if [ "$case_name" = cleanup ]; then
        wk_expect_changes before after < <(wk_expected_hook_library_cleanup "$folder" no-data)
    else
        wk_expect_changes before after < <(wk_expected_entry_removal)
    fi
done
