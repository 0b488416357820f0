#!/usr/bin/env bash
# The program folder and the data folder as links: the registry names a
# folder, and that folder (or one above it) is a link that leads somewhere
# else. Before anything is deleted in either folder or started from it, the
# uninstaller holds its whole path and judges where it leads; a link to a
# protected folder, or one another user made, leaves the folder alone.
#
# Each case is a whole interactive uninstall with the real WKUNINSTALL.EXE,
# driven by WKDRIVER.EXE (null display driver): OK with the check box ticked,
# Cancel at the restart question; then the restart. The snapshots compare
# every file of drive C: (links included) and the product's registry keys.
# Every link here is made from the Linux side and so owned, under Wine, by
# the user running the uninstaller (see docs/wine-notes.md): the owner rule
# is shown by the native tests.
#
#   program_windows  InstallFolder is a link to C:\windows, where the sample
#       put decoys of the product's files (WKSCHED.EXE, WKHOOK.DLL, a
#       registered COM server): nothing in C:\windows is deleted, no program
#       is started from it (no "/KILL" reaches the decoy scheduler), the decoy
#       COM server stays registered; the data folder and the records go as
#       usual. After the restart nothing there is deleted either.
#   data_shared      DataFolder is a link to the shared documents
#       (C:\users\Public\Documents), holding First, Latest, Preserved and WK
#       of someone else's work: all of it stays; the program folder goes.
#   data_swapped     While the confirmation dialog waits, another program
#       (wkfsprobe move, MoveFileA) tries to rename the data folder and each
#       folder of the program folder's path, to put a link to C:\Archive in
#       its place: every rename fails with 32 (the paths are held from the
#       moment the folders were read), and after OK C:\Archive is whole and
#       the product goes as usual.
#   program_moved    The user moved the product to C:\Moved\Waypoint Keeper
#       and left a link of their own at the recorded place, with the data
#       folder inside: the product is removed from there as usual (files,
#       data, COM registration, scheduler told to stop, the folder pruned up
#       to C:\Moved, which holds other things), nothing else is touched, and
#       the link itself stays.
# wk-cases: program_windows data_shared data_swapped program_moved
# wk-prefixes: win32 win64
# wk-cases-win64: program_windows data_shared
source "$(dirname "$0")/../../gui/gui_lib.sh"

case_name=${1:?"usage: folder_links.sh <case>"}
case $case_name in
    program_windows | data_shared | data_swapped | program_moved) ;;
    *) echo "unknown case $case_name" >&2; exit 2 ;;
esac
wk_begin "folder_links_$case_name"

WK_DRIVER=$WK_WIN32_DIR/tests/gui/driver/WKDRIVER.EXE
[ -f "$WK_DRIVER" ] || wk_fail "no $WK_DRIVER: build the win32 tree"
cp "$WK_DRIVER" "$WK_HARNESS/bin/"

UNINSTALL_COMMAND='"C:\windows\WKUNINSTALL.EXE"'
WK_SNAPSHOT_KEYS=(-x 'Temporary System Parameters' "${WK_SNAPSHOT_KEYS[@]}" "$WK_HOOK_CLSID_KEY" "$WK_HOOK_PROGID_KEY")
RECORDED_PROGRAM='C:\Program Files\Kestrova\Waypoint Keeper'
drive_c=$WK_PREFIX/drive_c

# link <windows path> <unix target, relative to the link's folder>: a
# symbolic link from Linux, which must lead to a folder.
link() {
    local at
    at=$(wk_win_to_unix "$1")
    mkdir -p "$(dirname "$at")"
    ln -s "$2" "$at"
    [ -d "$at" ] || wk_fail "the link $1 leads to no folder"
}

# ----------------------------------------------------------------------------
# The installation of the case.

case $case_name in
    program_windows)
        program='C:\windows'
        data='C:\WK Data'
        wk_install_sample --register --program-folder "$program" --data-folder "$data"
        link "$RECORDED_PROGRAM" ../../windows
        wk_reg_set "$WK_SETTINGS_KEY" InstallFolder REG_SZ "$RECORDED_PROGRAM"
        shown_program=$RECORDED_PROGRAM
        shown_data=$data
        ;;
    data_shared)
        program=$RECORDED_PROGRAM
        data='C:\users\Public\Documents'
        wk_install_sample --register --program-folder "$program" --data-folder "$data"
        link 'C:\WK Data' users/Public/Documents
        wk_reg_set "$WK_SETTINGS_KEY" DataFolder REG_SZ 'C:\WK Data'
        shown_program=$program
        shown_data='C:\WK Data'
        ;;
    data_swapped)
        program=$RECORDED_PROGRAM
        data='C:\WK Data'
        wk_install_sample --register --program-folder "$program" --data-folder "$data"
        mkdir -p "$drive_c/Archive/First"
        printf 'an archived checkpoint\r\n' >"$drive_c/Archive/First/OLD.DAT"
        printf 'notes of the archive\r\n' >"$drive_c/Archive/NOTES.TXT"
        shown_program=$program
        shown_data=$data
        ;;
    program_moved)
        program='C:\Moved\Waypoint Keeper'
        data="$program\\Data"
        # No dot-file in the program folder, so that it can be pruned.
        wk_install_sample --register --program-folder "$program" --data-folder "$data" \
            --bystanders beside,parent,root,sibling
        link "$RECORDED_PROGRAM" '../../Moved/Waypoint Keeper'
        wk_reg_set "$WK_SETTINGS_KEY" InstallFolder REG_SZ "$RECORDED_PROGRAM"
        wk_reg_set "$WK_SETTINGS_KEY" DataFolder REG_SZ "$RECORDED_PROGRAM\\Data"
        shown_program=$RECORDED_PROGRAM
        shown_data="$RECORDED_PROGRAM\\Data"
        ;;
esac
wk_assert_value "$WK_HOOK_CLSID_KEY\\InprocServer32" '' "$program\\WKHOOK.DLL"

wk_snapshot before
if [ "$case_name" = data_swapped ]; then
    # The driver waits at the open dialog until W:\go exists; meanwhile the
    # other program tries its renames.
    gui_drive_in run 'C:\' "$UNINSTALL_COMMAND" dialog 'wait:W:\go' ok box cancel &
    driver=$!
    for ((waited = 0; waited < 300; waited++)); do
        grep -q '^dialog\.1003=' "$WK_HARNESS/run.report.raw" 2>/dev/null && break
        sleep 0.1
    done
    grep -q '^dialog\.1003=' "$WK_HARNESS/run.report.raw" ||
        wk_fail "the dialog did not open: $(cat "$WK_HARNESS/run.report.raw" 2>/dev/null)"
    for folder in "$data" 'C:\Program Files\Kestrova' "$program"; do
        moved=$(wk_wine 'W:\bin\wkfsprobe.exe' move "$folder" 'C:\Swapped' | tr -d '\r')
        wk_assert_eq "renaming $folder while the dialog is open" 'MoveFileA=0 error=32' "$moved"
    done
    # Had a rename gone through, the link would now take the folder's place;
    # none did, so there is no place for it.
    [ ! -e "$drive_c/Swapped" ] || wk_fail "a folder was renamed away"
    touch "$WK_HARNESS/go"
    wait "$driver" || wk_fail "the driver failed"
else
    gui_drive_in run 'C:\' "$UNINSTALL_COMMAND" dialog ok box cancel
fi
gui_expect run dialog.1001 "$shown_program"
gui_expect run dialog.1003 "$shown_data"
gui_expect run dialog.check 1
gui_expect run ok.closed 1
gui_expect run box.text "$GUI_TEXT_1029"
gui_expect run exit_code 0
wk_assert_value "$WK_RUNONCE_KEY" WKCleanup "$WK_RUNONCE_COMMAND"
wk_snapshot after

case $case_name in
    program_windows)
        # Only the data folder and the records: no decoy deleted, no program
        # started, the decoy COM server still registered.
        wk_assert_no_value 'HKCU\Software\WKTest' KillRequests
        {
            wk_expected_data_removal "$data"
            wk_expected_record_changes
        } | wk_expect_changes before after
        ;;
    data_shared)
        {
            wk_expected_program_files "$program"
            wk_expected_com_removal
            wk_expected_record_changes
            wk_expected_kill_request
        } | wk_expect_changes before after
        ;;
    data_swapped)
        {
            wk_expected_program_files "$program"
            wk_expected_data_removal "$data"
            wk_expected_com_removal
            wk_expected_record_changes
            wk_expected_kill_request
        } | wk_expect_changes before after
        ;;
    program_moved)
        {
            wk_expected_program_files "$program"
            wk_expected_data_removal "$data"
            echo "- dir $program"
            wk_expected_com_removal
            wk_expected_record_changes
            wk_expected_kill_request
        } | wk_expect_changes before after
        wk_assert_eq "the user's link" '../../Moved/Waypoint Keeper' \
            "$(readlink "$(wk_win_to_unix "$RECORDED_PROGRAM")")"
        ;;
esac

# After the restart: the cleanup run deletes nothing where a link led it
# astray, finds the moved product gone, and removes the record.
wk_restart
wk_snapshot final
wk_expected_restart_changes "$program" | wk_expect_changes after final
