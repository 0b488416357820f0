#!/usr/bin/env bash
# Whole interactive uninstalls with the real WKUNINSTALL.EXE, driven by
# WKDRIVER.EXE (tests/gui/driver): the confirmation dialog is confirmed with
# OK (check box ticked, so the data goes too) and the restart question is
# answered with Cancel. Then the real registry and files are compared with
# the state before, and every bystander file, key and value must be
# byte-identical. Windows are created with the null display driver of the
# template prefix: the dialog, the message boxes and the driver's clicks work
# without any display, so no Xvfb is needed.
#
# The cases:
#   full        the sample as installed: COM server registered, the scheduler
#               running and holding WKHOOK.DLL, README.TXT held open by a
#               viewer. The scheduler is stopped before the program files go,
#               the hook library is unregistered through the system's
#               REGSVR32.EXE, the file still open is handed to the system for
#               deletion at the restart; after the restart the cleanup run
#               prunes the program folder and removes the settings.
#   blanks      the same with a program folder and a data folder whose names
#               hold blanks, on different branches of drive C:; nothing is
#               held open, so the program folder chain goes at once.
#   no_regsvr32 the system's REGSVR32.EXE is missing (renamed), while copies of
#               it lie in the current folder and beside the uninstaller: the
#               warning names the tool's full path in the system folder, the
#               copies are not used, and after OK the uninstall goes on.
#   no_regsvr32_silent  the same with "/S": no warning, the uninstall completes.
#   plant_current_folder  a library with code (PLANTWK32.dll) planted as
#               ENUWK32.dll and ENAWK32.dll in the uninstaller's current
#               folder, no language module anywhere else: its code never runs
#               and its texts are not used; the dialog shows the executable's
#               own English texts.
#   plant_exe_folder  the same library as ENUWK32.dll beside the uninstaller
#               (C:\windows), the real English module in the system folder:
#               the module beside the executable comes first and its texts are
#               used, but it is loaded as data only, so its code never runs.
# wk-cases: full blanks no_regsvr32 no_regsvr32_silent plant_current_folder plant_exe_folder
# wk-prefixes: win32 win64
# wk-cases-win64: full no_regsvr32
source "$(dirname "$0")/../interactive_lib.sh"

case_name=${1:?"usage: uninstall_interactive.sh <case>"}
case $case_name in
    full | blanks | no_regsvr32 | no_regsvr32_silent | plant_current_folder | plant_exe_folder) ;;
    *) echo "unknown case $case_name" >&2; exit 2 ;;
esac
wk_begin "uninstall_interactive_$case_name"

wk_interactive_begin

# ----------------------------------------------------------------------------
# What an uninstall changes (the lists of expected changes are in lib.sh)

# The state between the uninstall and the restart, common to every case.
expect_uninstalled() {
    wk_assert_value "$WK_RUNONCE_KEY" WKCleanup "$WK_RUNONCE_COMMAND"
    wk_assert_value 'HKCU\Software\WKTest' KillRequests 00000001
    wk_assert_no_value 'HKCU\Software\WKTest' Planted
}

# ----------------------------------------------------------------------------
# The cases

# full and blanks: the whole cycle, the restart included.
case_whole_cycle() {
    local held=$1 bystanders=$2
    wk_install_sample --register --program-folder "$PROGRAM" --data-folder "$DATA" \
        --bystanders "$bystanders"
    wk_assert_value "$WK_HOOK_CLSID_KEY\\InprocServer32" '' "$PROGRAM\\WKHOOK.DLL"
    start_scheduler
    if [ -n "$held" ]; then
        wk_start_background open.ready 'W:\bin\wkopen.exe' "$PROGRAM\\$held" 'W:\open.ready'
    fi
    wk_snapshot before
    gui_drive_in run 'W:\' --await-window=WKSchedulerWindow "$UNINSTALL_COMMAND" dialog ok box cancel
    gui_expect run await.found WKSchedulerWindow
    expect_dialog run
    expect_restart_question run 1
    gui_expect_shown run 2
    expect_scheduler_ended
    expect_uninstalled
    wk_snapshot after
    {
        wk_expected_program_files "$PROGRAM" "$held"
        wk_expected_data_removal "$DATA"
        wk_expected_record_changes
        wk_expected_kill_request
        wk_expected_com_removal
        if [ -n "$held" ]; then
            echo "+ value $WK_SESSION_MANAGER: PendingFileRenameOperations"
        else
            echo "- dir $PROGRAM"
            echo "${PRUNED_AT_ONCE:-}" | tr ';' '\n'
        fi
    } | wk_expect_changes before after
    if [ -n "$held" ]; then
        # Only the file still open: the scheduler's files were free by then.
        wk_assert_value "$WK_SESSION_MANAGER" PendingFileRenameOperations \
            "\\??\\$PROGRAM\\$held%00%00"
    fi

    # The restart: the pending deletion, then the cleanup run of RunOnce.
    wk_restart
    wk_snapshot final
    wk_expected_restart_changes "$PROGRAM" "$held" | wk_expect_changes after final
    wk_assert_value "$WK_SETTINGS_KEY" Version 1.0.1
}

# no_regsvr32 and no_regsvr32_silent
case_no_regsvr32() {
    local silent=$1
    wk_install_sample --register --program-folder "$PROGRAM" --data-folder "$DATA"
    local system32
    system32=$(wk_win_to_unix "$WK_SYSTEM_FILES")
    # Copies of the tool where a search for it would look first: beside the
    # uninstaller and in its current folder. Neither may be used.
    cp "$system32/regsvr32.exe" "$(wk_win_to_unix 'C:\windows')/REGSVR32.EXE"
    cp "$system32/regsvr32.exe" "$WK_HARNESS/REGSVR32.EXE"
    mv "$system32/regsvr32.exe" "$system32/regsvr32.exe.away"
    wk_snapshot before
    if [ -z "$silent" ]; then
        gui_drive_in run 'W:\' "$UNINSTALL_COMMAND" dialog ok box ok box cancel
        gui_expect run box.caption "$GUI_TEXT_1024" 1
        gui_expect run box.text "$(gui_text_with 1033 "$SYSTEM_FOLDER\\REGSVR32.EXE")" 1
        gui_expect_buttons run 1 1
        expect_restart_question run 2
        gui_expect_shown run 3
    else
        gui_drive_in run 'W:\' "$UNINSTALL_COMMAND /S" dialog ok box cancel
        expect_restart_question run 1
        gui_expect_shown run 2
    fi
    expect_dialog run
    expect_uninstalled
    wk_snapshot after
    # Everything but the COM registration, which stays.
    {
        wk_expected_program_files "$PROGRAM"
        wk_expected_data_removal "$DATA"
        wk_expected_record_changes
        wk_expected_kill_request
    } | wk_expect_changes before after
}

# The text of string <id> in the planted library's resource script.
planted_text() {
    module_text plantwk32.rc "$1"
}

# plant_current_folder and plant_exe_folder
case_plant() {
    local where=$1
    wk_install_sample --register --program-folder "$PROGRAM" --data-folder "$DATA"
    local plant=$WK_STAND_INS_DIR/PLANTWK32.dll folder='W:\'
    if [ "$where" = current ]; then
        # No language module in the safe folders: only the plant could serve.
        rm -f "$(wk_win_to_unix "$SYSTEM_FOLDER")/ENUWK32.dll"
        local module
        for module in ENUWK32.dll ENAWK32.dll; do
            wk_assert_no_file "$SYSTEM_FOLDER\\$module"
            wk_assert_no_file "C:\\windows\\$module"
        done
        folder='C:\Work'
        mkdir -p "$(wk_win_to_unix "$folder")"
        cp "$plant" "$(wk_win_to_unix "$folder")/ENUWK32.dll"
        cp "$plant" "$(wk_win_to_unix "$folder")/ENAWK32.dll"
    else
        wk_assert_file "$SYSTEM_FOLDER\\ENUWK32.dll"
        cp "$plant" "$(wk_win_to_unix 'C:\windows')/ENUWK32.dll"
    fi
    wk_snapshot before
    gui_drive_in run "$folder" "$UNINSTALL_COMMAND" dialog ok box cancel
    if [ "$where" = current ]; then
        expect_dialog run
        expect_restart_question run 1
    else
        expect_dialog run "$(planted_text 1025)" "$(planted_text 1026)" \
            "$(planted_text 1027)" "$(planted_text 1028)"
        expect_restart_question run 1 "$(planted_text 1024)" "$(planted_text 1029)"
    fi
    expect_uninstalled
    wk_snapshot after
    {
        wk_expected_program_files "$PROGRAM"
        wk_expected_data_removal "$DATA"
        wk_expected_record_changes
        wk_expected_kill_request
        wk_expected_com_removal
    } | wk_expect_changes before after
}

case $case_name in
    full)
        PROGRAM='C:\Program Files\Kestrova\Waypoint Keeper'
        DATA="$PROGRAM\\Data"
        # No dot-file bystander in the program folder (dot-files are never
        # deleted), so the folder can go after the restart; its parent keeps
        # other products' files.
        case_whole_cycle README.TXT beside,parent,root,sibling
        ;;
    blanks)
        PROGRAM='C:\Program Files\Kestrova\Way Point Keeper'
        DATA='C:\Users Data\WK Data'
        mkdir -p "$(wk_win_to_unix 'C:\Users Data')"
        printf 'a file beside the data folder\r\n' >"$(wk_win_to_unix 'C:\Users Data')/KEEP.TXT"
        # Nothing else in C:\Program Files\Kestrova: it goes with the program
        # folder; C:\Program Files stays (and is protected).
        PRUNED_AT_ONCE='- dir C:\Program Files\Kestrova'
        case_whole_cycle "" root
        ;;
    no_regsvr32)
        PROGRAM='C:\Program Files\Kestrova\Waypoint Keeper'
        DATA="$PROGRAM\\Data"
        case_no_regsvr32 ""
        ;;
    no_regsvr32_silent)
        PROGRAM='C:\Program Files\Kestrova\Waypoint Keeper'
        DATA="$PROGRAM\\Data"
        case_no_regsvr32 silent
        ;;
    plant_current_folder)
        PROGRAM='C:\Program Files\Kestrova\Waypoint Keeper'
        DATA="$PROGRAM\\Data"
        case_plant current
        ;;
    plant_exe_folder)
        PROGRAM='C:\Program Files\Kestrova\Waypoint Keeper'
        DATA="$PROGRAM\\Data"
        case_plant exe
        ;;
esac
