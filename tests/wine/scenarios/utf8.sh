#!/usr/bin/env bash
# Every name, through UTF-8: the shipped WKUNINSTALL.EXE, whose manifest asks
# for UTF-8 as its ANSI code page, in prefixes whose system code page is
# 1252. Wine honours the entry as Windows 10 version 1903 and later do
# (GetACP gives 65001), so names that code page 1252 cannot spell reach the
# uninstaller as they are. Every Wine process of a case, the sample
# installation and the restart included, runs in the case's compiled locale,
# so the Linux names (UTF-8) are the Unicode names the Windows side sees.
#
# The harness's own Win32 programs (wkfsprobe, wkregdump) have no such
# manifest: they still see code page 1252, and the stand-ins write their
# trace in UTF-8 (tests/fixtures/trace.h).
#
# The cases:
#   folders  a German system, the product installed in
#                 C:\Programme\Kestrova\Путевой хранитель with its data in
#                 C:\ProgramData\Kestrova\Путевой 数据, which code page 1252
#                 would give as "??????? ?????????" and "??????? ??": names
#                 in Cyrillic, CJK and emoji in the program folder and in
#                 each of the data folder's known contents, beside siblings
#                 whose names begin the same, the scheduler running and
#                 README.TXT held open. The dialog shows both folders as
#                 recorded, in the German module's texts; the scheduler of
#                 the program folder is stopped and its hook library
#                 unregistered; after the restart every entry of the product
#                 is gone and every bystander is byte-identical.
#   data_names  an English system, the data folder's First holding
#                 Ｎｏｔｅｓ.txt (fullwidth letters: best fit would list it as
#                 Notes.txt, the name of the file beside it) and WK the
#                 read-only Кэш\Ω.TMP, which code page 1252 cannot spell:
#                 both go, and with them First and WK.
#   long_path     an English system, the data folder's WK holding a folder of
#                 60 CJK characters (180 bytes) and in it a file of 30 more:
#                 fewer than 260 characters, but 310 bytes, longer than
#                 MAX_PATH. That file stays, with its folders, and the log
#                 says why; the file beside it that fits goes, and so does
#                 everything else of the product.
# wk-cases: folders data_names long_path
# wk-locales: yes
source "$(dirname "$0")/../interactive_lib.sh"

case_name=${1:?"usage: utf8.sh <case>"}
case $case_name in
    folders) wk_use_locale de_DE.UTF-8 CP1252 ;;
    data_names | long_path) wk_use_locale en_US.UTF-8 CP1252 ;;
    *) echo "unknown case $case_name" >&2; exit 2 ;;
esac
wk_begin "utf8_$case_name"
wk_interactive_begin

export WKTEST_TRACE='W:\trace.txt'
TRACE_FILE=$WK_HARNESS/trace.txt

# ----------------------------------------------------------------------------
# Helpers

# The system's code page, and the uninstaller's: UTF-8 through its manifest.
expect_code_pages() {
    local seen
    seen=$(wk_wine 'W:\bin\wkfsprobe.exe' acp | tr -d '\r')
    wk_assert_eq "the ANSI code page of the prefix" "acp=1252" "${seen%% *}"
}

# bystander <windows path>: a file that no uninstall may touch.
bystander() {
    local target
    target=$(wk_win_to_unix "$1")
    mkdir -p "$(dirname "$target")"
    printf 'a bystander: %s\r\n' "$1" >"$target"
}

# product_file <windows path>: a file of the product that the sample does not
# make, in a folder it does.
product_file() {
    printf 'a product file: %s\r\n' "$1" >"$(wk_win_to_unix "$1")"
}

# The names beyond code page 1252 that each folder of the product gets.
NAMES=('Путь.dll' '数据.dat' '😀.txt')

expect_trace() {
    local seen="" expected=""
    [ ! -f "$TRACE_FILE" ] || seen=$(tr -d '\r' <"$TRACE_FILE")
    [ $# -eq 0 ] || expected=$(printf '%s\n' "$@")
    wk_assert_eq "the programs the stand-ins saw started (trace)" "$expected" "$seen"
}

# The uninstaller's log of the run names the code page it ran in.
expect_log_code_page() {
    local log
    log=$(find "$WK_PREFIX/drive_c" -name 'Waypoint Keeper Uninstall *.log' | head -n 1)
    [ -n "$log" ] || wk_fail "no log of the run"
    grep -q ', code page 65001' "$log" || wk_fail "the log names no code page 65001: $(head -n 1 "$log")"
}

# ----------------------------------------------------------------------------
# The cases

case_folders() {
    expect_code_pages
    PROGRAM='C:\Programme\Kestrova\Путевой хранитель'
    DATA='C:\ProgramData\Kestrova\Путевой 数据'
    # Siblings whose names begin like the folders, and what 1252 would give.
    bystander 'C:\Programme\Kestrova\Путевой хранитель 2\KEEP.TXT'
    bystander 'C:\Programme\Kestrova\Путевой\KEEP.TXT'
    bystander 'C:\Programme\Kestrova\??????? ?????????.TXT'
    bystander 'C:\ProgramData\Kestrova\Путевой 数据X\KEEP.TXT'
    bystander 'C:\ProgramData\Kestrova\Путевой 数\WKLOG.TXT'
    wk_install_sample --register --program-folder "$PROGRAM" --data-folder "$DATA" \
        --bystanders beside,parent,root,sibling
    # What an ANSI reader of code page 1252 gets: no folder at all.
    wk_assert_value "$WK_SETTINGS_KEY" InstallFolder 'C:\Programme\Kestrova\??????? ?????????'
    local name sub
    for name in "${NAMES[@]}"; do
        product_file "$PROGRAM\\$name"
        for sub in First Latest Preserved WK; do
            product_file "$DATA\\$sub\\$name"
        done
    done
    start_scheduler
    wk_start_background open.ready 'W:\bin\wkopen.exe' "$PROGRAM\\README.TXT" 'W:\open.ready'
    wk_snapshot before
    drive run 'W:\' --await-window=WKSchedulerWindow "$UNINSTALL_COMMAND" dialog ok box cancel
    expect run await.found WKSchedulerWindow
    local rc=deuwk32.rc
    expect_dialog run "$(module_text $rc 1025)" "$(module_text $rc 1026)" \
        "$(module_text $rc 1027)" "$(module_text $rc 1028)"
    expect_restart_question run 1 "$(module_text $rc 1024)" "$(module_text $rc 1029)"
    expect_scheduler_ended
    expect_trace "unregister $PROGRAM\\WKHOOK.DLL" "kill $PROGRAM\\WKSCHED.EXE"
    expect_log_code_page
    wk_snapshot after
    {
        wk_expected_program_files "$PROGRAM" README.TXT
        wk_expected_data_removal "$DATA"
        for name in "${NAMES[@]}"; do
            echo "- file $PROGRAM\\$name"
            for sub in First Latest Preserved WK; do
                echo "- file $DATA\\$sub\\$name"
            done
        done
        wk_expected_record_changes
        wk_expected_kill_request
        wk_expected_com_removal
        echo "+ value $WK_SESSION_MANAGER: PendingFileRenameOperations"
    } | wk_expect_changes before after

    wk_restart
    wk_snapshot final
    wk_expected_restart_changes "$PROGRAM" README.TXT | wk_expect_changes after final
    expect_trace "unregister $PROGRAM\\WKHOOK.DLL" "kill $PROGRAM\\WKSCHED.EXE"
}

case_data_names() {
    expect_code_pages
    PROGRAM='C:\Program Files\Kestrova\Waypoint Keeper'
    DATA='C:\ProgramData\Kestrova\WK Data'
    bystander 'C:\ProgramData\Kestrova\Notes.txt'
    bystander "$DATA\\Notes.txt"
    wk_install_sample --register --program-folder "$PROGRAM" --data-folder "$DATA" \
        --bystanders beside,parent,root,sibling
    product_file "$DATA\\First\\Notes.txt"
    product_file "$DATA\\First\\Ｎｏｔｅｓ.txt"
    mkdir -p "$(wk_win_to_unix "$DATA\\WK\\Кэш")"
    product_file "$DATA\\WK\\Кэш\\Ω.TMP"
    chmod a-w "$(wk_win_to_unix "$DATA\\WK\\Кэш\\Ω.TMP")"
    wk_snapshot before
    drive run 'W:\' "$UNINSTALL_COMMAND" dialog ok box cancel
    expect_dialog run
    expect_restart_question run 1
    expect_trace "unregister $PROGRAM\\WKHOOK.DLL" "kill $PROGRAM\\WKSCHED.EXE"
    wk_snapshot after
    {
        wk_expected_program_files "$PROGRAM"
        echo "- dir $PROGRAM"
        # The data folder stays with the user's notes; First and WK go whole.
        wk_expected_data_removal "$DATA" | grep -vxF -e "- dir $DATA"
        echo "- file $DATA\\First\\Notes.txt"
        echo "- file $DATA\\First\\Ｎｏｔｅｓ.txt"
        echo "- dir $DATA\\WK\\Кэш"
        echo "- file $DATA\\WK\\Кэш\\Ω.TMP"
        wk_expected_record_changes
        wk_expected_kill_request
        wk_expected_com_removal
    } | wk_expect_changes before after
    wk_assert_no_value "$WK_SESSION_MANAGER" PendingFileRenameOperations
}

case_long_path() {
    expect_code_pages
    PROGRAM='C:\Program Files\Kestrova\Waypoint Keeper'
    DATA='C:\ProgramData\Kestrova\WK Data'
    wk_install_sample --register --program-folder "$PROGRAM" --data-folder "$DATA" \
        --bystanders beside,parent,root,sibling
    local sixty thirty
    sixty=$(printf '数%.0s' {1..60})
    thirty=$(printf '数%.0s' {1..30})
    local deep="$DATA\\WK\\$sixty"
    mkdir -p "$(wk_win_to_unix "$deep")"
    product_file "$deep\\$thirty.dat"
    product_file "$deep\\fits.dat"
    wk_snapshot before
    drive run 'W:\' "$UNINSTALL_COMMAND" dialog ok box cancel
    expect_dialog run
    expect_restart_question run 1
    wk_snapshot after
    {
        wk_expected_program_files "$PROGRAM"
        echo "- dir $PROGRAM"
        # WK stays, with the folder that holds what does not fit.
        wk_expected_data_removal "$DATA" | grep -vxF -e "- dir $DATA" -e "- dir $DATA\\WK"
        echo "- file $deep\\fits.dat"
        wk_expected_record_changes
        wk_expected_kill_request
        wk_expected_com_removal
    } | wk_expect_changes before after
    wk_assert_file "$deep\\$thirty.dat"
    local log
    log=$(find "$WK_PREFIX/drive_c" -name 'Waypoint Keeper Uninstall *.log' | head -n 1)
    grep -qF "Left $deep\\: path too long, error 0" "$log" ||
        wk_fail "the log does not say why $deep stayed: $(grep Left "$log")"
}

"case_$case_name"
