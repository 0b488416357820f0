#!/usr/bin/env bash
# Cleanup mode ("/C") after an uninstall that removed the product's files and
# data, where only WKHOOK.DLL was left (it was in use): the hook library goes,
# the program folder and each parent it leaves empty are removed, a parent
# that still holds something stays, the product's settings go while the
# settings key stays, and C:\WKINFO.TXT goes. Every other file, folder, key
# and value, the bystanders included, stays byte-identical.
#
# One case per program-folder layout:
#   beside       C:\Program Files\Kestrova\Waypoint Keeper, with another
#                product, a file and a sibling "Waypoint KeeperX" in Kestrova:
#                only the program folder is removed
#   chain        C:\Apps\Kestrova\Waypoint Keeper, Kestrova holds nothing else
#                and C:\Apps holds a file: the program folder and Kestrova go,
#                C:\Apps stays
#   drive_child  C:\WK beside C:\WKX: C:\WK goes, C:\WKX and the root stay
#   trailing     InstallFolder "C:\Apps\WK\" with a final backslash: the same
#                walk as without it (C:\Apps\WK, then C:\Apps)
#   dotfile      the program folder holds a dot-file: only WKHOOK.DLL goes,
#                no folder is removed
# wk-cases: beside chain drive_child trailing dotfile
# wk-prefixes: win32 win64
# wk-cases-win64: beside chain
source "$(dirname "$0")/../lib.sh"

case_name=${1:?"usage: cleanup_prune.sh <case>"}
wk_begin "cleanup_prune_$case_name"

uninstalled() {
    wk_install_sample --state uninstalled "$@"
}

# The changes every case shares: the hook library of the program folder
# $1, the information file and the settings.
common_changes() {
    echo "- file $1\\WKHOOK.DLL"
    echo "- file C:\\WKINFO.TXT"
    wk_expected_settings_removal
}

case $case_name in
    beside)
        folder='C:\Program Files\Kestrova\Waypoint Keeper'
        uninstalled --bystanders beside,parent,root,sibling
        removed=("$folder")
        ;;
    chain)
        folder='C:\Apps\Kestrova\Waypoint Keeper'
        uninstalled --program-folder "$folder" --bystanders root
        mkdir -p "$(wk_win_to_unix 'C:\Apps')"
        printf 'a file in the grandparent\r\n' >"$(wk_win_to_unix 'C:\Apps')/KEEP.TXT"
        removed=("$folder" 'C:\Apps\Kestrova')
        ;;
    drive_child)
        folder='C:\WK'
        uninstalled --program-folder "$folder" --bystanders root,sibling
        removed=("$folder")
        ;;
    trailing)
        folder='C:\Apps\WK'
        uninstalled --program-folder 'C:\Apps\WK\' --bystanders root
        removed=("$folder" 'C:\Apps')
        ;;
    dotfile)
        folder='C:\Program Files\Kestrova\Waypoint Keeper'
        uninstalled --bystanders all
        removed=()
        ;;
    *) wk_fail "unknown case $case_name" ;;
esac
wk_assert_file "$folder\\WKHOOK.DLL"

wk_snapshot before
wk_run_uninstaller /C
wk_assert_eq "the exit code of /C" 0 "$WK_RC"
wk_snapshot after

wk_expect_changes before after < <(
    common_changes "$folder"
    for dir in "${removed[@]}"; do
        echo "- dir $dir"
    done
)
# The settings key itself stays, with the value the uninstaller does not own.
wk_assert_value "$WK_SETTINGS_KEY" Version 1.0.1
