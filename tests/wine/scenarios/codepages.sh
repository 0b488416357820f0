#!/usr/bin/env bash
# Names beyond ASCII, in the two legacy code pages the uninstaller must
# handle: WKUNINSTALL.EXE in a Japanese prefix (ANSI code page 932) and in a
# German one (1252), with the program and data folders and the files in them
# named as a user of that system would name them, beside bystanders whose
# names look like them, and decoys named as a byte-wise path join would name
# them. Every Wine process of a case, the sample installation and the
# restart included, runs in the case's compiled locale, so the Linux names
# (UTF-8) are the Unicode names the Windows side sees.
#
# The EXE is the test build without the manifest's UTF-8 code page
# (build/win32/legacy-code-page): what Windows before 10 version 1903 runs,
# where the program's code page is the system's. The shipped EXE, which gets
# UTF-8 from Wine as from those later systems, is proven by utf8.sh.
#
# The stand-ins write a trace (WKTEST_TRACE, see tests/fixtures/trace.h): a
# line for each "/KILL" start of a scheduler and each unregistration of a hook
# library, with the full path of the copy that ran. So a start of the wrong
# program is seen even though any copy of the scheduler would stop the real
# one.
#
# In code page 932 the last byte of 表 (0x95 0x5C) and of ソ (0x83 0x5C) is
# the byte of the backslash: only a walk that steps over whole characters
# tells that such a folder name does not end in a separator.
#
# The cases:
#   cp932_whole   program folder ...\Kestrova\ソフト表, data folder
#                 C:\Kestrova Data\記録ソ, the scheduler running, README.TXT
#                 held open; siblings ソフト表X, ソフト表示, ソフト, 記録ソX,
#                 and the decoys ソフト表WKSCHED.EXE and ソフト表WKHOOK.DLL
#                 (working copies of the stand-ins), 記録ソWKLOG.TXT and
#                 記録ソFirst\CHECKPT.001. The whole interactive uninstall with
#                 the data, then the restart: the product is gone, the
#                 scheduler of the program folder was stopped and its hook
#                 library unregistered, nothing else was started, every
#                 bystander and decoy is byte-identical.
#   cp932_cleanup_beside  cleanup mode ("/C") alone on the program folder
#                 ...\Kestrova\ソフト表 that holds only WKHOOK.DLL, with the
#                 decoy ソフト表WKHOOK.DLL beside it: the library of the folder
#                 goes, the folder is pruned, the decoy stays.
#   cp932_cleanup_chain  the same in C:\Kestrova Apps\ツール表\ソ, whose parent
#                 holds nothing else: the library, the folder and its emptied
#                 parent go; C:\Kestrova Apps keeps its file.
#   cp1252_traps  a German prefix whose data folder's First subfolder holds
#                 names that the ANSI listing maps onto separators by best fit
#                 (fullwidth reverse solidus U+FF3C and full stop U+FF0E:
#                 x＼．．＼．．＼Notes.txt lists as x\..\..\Notes.txt) and names
#                 that code page 1252 cannot hold (文.WKC, 😀.WKC, a folder
#                 文件): the user's Notes.txt in and beside the data folder and
#                 another product's C:\ProgramData\Kestrova\Shared, which the
#                 traps name, stay byte-identical; every ordinary product file
#                 goes, and so do the trap and unrepresentable entries, through
#                 the 8.3 short names the listing gives for them. The limit of
#                 the ANSI listing: Preserved also holds ｎｏｔｅｓ.WKC
#                 (fullwidth letters), which best fit lists as the valid name
#                 notes.WKC; that name names no file, so the entry stays (and
#                 with it Preserved), and nothing is handed to the system for
#                 the next start-up under that name.
#   cp1252_unrepresentable_folder  a German prefix whose InstallFolder names
#                 ...\Kestrova\ソフト表, which code page 1252 gives the
#                 uninstaller as ...\Kestrova\????: such a folder value names
#                 no folder of the product, so nothing in the program folder
#                 is deleted, neither the scheduler nor the registration tool
#                 is started for it (the hook stays registered), before or
#                 after the restart; the data folder and the records go as
#                 always.
#   cp1252_accents  a German prefix, program folder ...\Kestrova\Wegpunkt
#                 Hüter, data folder C:\Kestrova Daten\Wegpunktdaten äöüßé,
#                 beside look-alikes (Wegpunkt Huter, the same name with a
#                 combining diaeresis, Wegpunktdaten ÄÖÜSSÉ, ...): the whole
#                 uninstall and the restart, product gone, bystanders
#                 byte-identical.
# wk-cases: cp932_whole cp932_cleanup_beside cp932_cleanup_chain cp1252_traps cp1252_unrepresentable_folder cp1252_accents
# wk-locales: yes
source "$(dirname "$0")/../interactive_lib.sh"

WK_EXE=$WK_WIN32_DIR/legacy-code-page/WKUNINSTALL.EXE

case_name=${1:?"usage: codepages.sh <case>"}
case $case_name in
    cp932_*) wk_use_locale ja_JP.UTF-8 CP932 ;;
    cp1252_*) wk_use_locale de_DE.UTF-8 CP1252 ;;
    *) echo "unknown case $case_name" >&2; exit 2 ;;
esac
wk_begin "codepages_$case_name"
wk_interactive_begin

# The stand-ins' trace, on the harness drive (outside every snapshot).
export WKTEST_TRACE='W:\trace.txt'
TRACE_FILE=$WK_HARNESS/trace.txt

# ----------------------------------------------------------------------------
# Helpers

# The code page the prefix really has: without it the case proves nothing.
expect_code_page() {
    local seen
    seen=$(wk_wine 'W:\bin\wkfsprobe.exe' acp | tr -d '\r')
    wk_assert_eq "the ANSI code page of the prefix" "acp=$1" "${seen%% *}"
}

# bystander <windows path> [<text>]: a file that no uninstall may touch; its
# folders are made as needed.
bystander() {
    local target
    target=$(wk_win_to_unix "$1")
    mkdir -p "$(dirname "$target")"
    printf '%s\r\n' "${2:-a bystander: $1}" >"$target"
}

# decoy <stand-in> <windows path>: a working copy of a stand-in
# (WKSCHED.EXE or WKHOOK.DLL) under another name.
decoy() {
    local target
    target=$(wk_win_to_unix "$2")
    mkdir -p "$(dirname "$target")"
    cp "$WK_STAND_INS_DIR/$1" "$target"
}

# expect_trace <line>...: the stand-ins' trace holds exactly these lines, in
# this order (none: nothing was started or unregistered).
expect_trace() {
    local seen=""
    if [ -f "$TRACE_FILE" ]; then
        seen=$(tr -d '\r' <"$TRACE_FILE")
    fi
    local expected=""
    [ $# -eq 0 ] || expected=$(printf '%s\n' "$@")
    wk_assert_eq "the programs the stand-ins saw started (trace)" "$expected" "$seen"
}

# expect_texts <label>: the dialog and the restart question of the run as
# the user of the case must see them: in German from DEUWK32.dll for the
# German prefix, the executable's own English texts for the Japanese one
# (there is no JPNWK32.dll).
expect_texts() {
    if [ "$WK_CODEPAGE" = CP1252 ]; then
        local rc=deuwk32.rc
        expect_dialog "$1" "$(module_text $rc 1025)" "$(module_text $rc 1026)" \
            "$(module_text $rc 1027)" "$(module_text $rc 1028)"
        expect_restart_question "$1" 1 "$(module_text $rc 1024)" "$(module_text $rc 1029)"
    else
        expect_dialog "$1"
        expect_restart_question "$1" 1
    fi
}

# The product's scheduler and hook library of $PROGRAM, and no other copy.
expect_right_programs() {
    expect_trace "unregister $PROGRAM\\WKHOOK.DLL" "kill $PROGRAM\\WKSCHED.EXE"
}

# ----------------------------------------------------------------------------
# The whole interactive uninstall, then the restart (cp932_whole,
# cp1252_accents): the sample in $PROGRAM and $DATA, registered, its
# scheduler running, README.TXT held open; $PARENT_CHANGES_AT_ONCE are the
# folders pruned with the program folder (none here: every parent keeps a
# bystander).
whole_cycle() {
    wk_install_sample --register --program-folder "$PROGRAM" --data-folder "$DATA" \
        --bystanders beside,parent,root,sibling
    wk_assert_value "$WK_HOOK_CLSID_KEY\\InprocServer32" '' "$PROGRAM\\WKHOOK.DLL"
    wk_assert_value "$WK_SETTINGS_KEY" InstallFolder "$PROGRAM"
    wk_assert_value "$WK_SETTINGS_KEY" DataFolder "$DATA"
    start_scheduler
    wk_start_background open.ready 'W:\bin\wkopen.exe' "$PROGRAM\\README.TXT" 'W:\open.ready'
    wk_snapshot before
    drive run 'W:\' --await-window=WKSchedulerWindow "$UNINSTALL_COMMAND" dialog ok box cancel
    expect run await.found WKSchedulerWindow
    expect_texts run
    gui_expect_shown run 2
    expect_scheduler_ended
    expect_right_programs
    wk_assert_value "$WK_RUNONCE_KEY" WKCleanup "$WK_RUNONCE_COMMAND"
    wk_assert_value 'HKCU\Software\WKTest' KillRequests 00000001
    wk_snapshot after
    {
        wk_expected_program_files "$PROGRAM" README.TXT
        wk_expected_data_removal "$DATA"
        wk_expected_record_changes
        wk_expected_kill_request
        wk_expected_com_removal
        echo "+ value $WK_SESSION_MANAGER: PendingFileRenameOperations"
    } | wk_expect_changes before after
    wk_assert_value "$WK_SESSION_MANAGER" PendingFileRenameOperations \
        "\\??\\$PROGRAM\\README.TXT%00%00"

    # The restart, in the same locale: the pending deletion, then the cleanup
    # run of RunOnce, which starts nothing.
    wk_restart
    wk_snapshot final
    wk_expected_restart_changes "$PROGRAM" README.TXT | wk_expect_changes after final
    expect_right_programs
    wk_assert_value "$WK_SETTINGS_KEY" Version 1.0.1
}

# Cleanup mode alone (cp932_cleanup_*): $PROGRAM holds only WKHOOK.DLL, as an
# interactive uninstall leaves it when the library was in use; $PRUNED are
# the folders that must go with it.
cleanup_only() {
    wk_install_sample --state uninstalled --program-folder "$PROGRAM" "$@"
    wk_assert_file "$PROGRAM\\WKHOOK.DLL"
    wk_snapshot before
    wk_run_uninstaller /C
    wk_assert_eq "the exit code of /C" 0 "$WK_RC"
    wk_snapshot after
    {
        echo "- file $PROGRAM\\WKHOOK.DLL"
        echo "- file C:\\WKINFO.TXT"
        wk_expected_settings_removal
        printf -- '- dir %s\n' "${PRUNED[@]}"
    } | wk_expect_changes before after
    expect_trace
}

# ----------------------------------------------------------------------------
# The cases

case_cp932_whole() {
    expect_code_page 932
    PROGRAM='C:\Program Files\Kestrova\ソフト表'
    DATA='C:\Kestrova Data\記録ソ'
    local kestrova='C:\Program Files\Kestrova'
    # Siblings whose names begin like the program and data folders.
    bystander "$kestrova\\ソフト表示\\KEEP.TXT"
    bystander "$kestrova\\ソフト\\KEEP.TXT"
    bystander 'C:\Kestrova Data\記録ソX\KEEP.TXT'
    bystander 'C:\Kestrova Data\記録\KEEP.TXT'
    # What a join that takes the 0x5C trail byte for a separator would name.
    decoy WKSCHED.EXE "$kestrova\\ソフト表WKSCHED.EXE"
    decoy WKHOOK.DLL "$kestrova\\ソフト表WKHOOK.DLL"
    bystander "$kestrova\\ソフト表README.TXT"
    bystander 'C:\Kestrova Data\記録ソWKLOG.TXT'
    bystander 'C:\Kestrova Data\記録ソFirst\CHECKPT.001'
    whole_cycle
}

case_cp932_cleanup_beside() {
    expect_code_page 932
    PROGRAM='C:\Program Files\Kestrova\ソフト表'
    decoy WKHOOK.DLL 'C:\Program Files\Kestrova\ソフト表WKHOOK.DLL'
    bystander 'C:\Program Files\Kestrova\ソフト表示\WKHOOK.DLL'
    PRUNED=("$PROGRAM")
    cleanup_only --bystanders beside,parent,root,sibling
}

case_cp932_cleanup_chain() {
    expect_code_page 932
    PROGRAM='C:\Kestrova Apps\ツール表\ソ'
    bystander 'C:\Kestrova Apps\KEEP.TXT'
    bystander 'C:\Kestrova Apps\ツール表示\KEEP.TXT'
    PRUNED=("$PROGRAM" 'C:\Kestrova Apps\ツール表')
    cleanup_only --bystanders root
}

case_cp1252_traps() {
    expect_code_page 1252
    PROGRAM='C:\Program Files\Kestrova\Waypoint Keeper'
    DATA='C:\ProgramData\Kestrova\WK Data'
    local first="$DATA\\First"
    # What the traps would name once their best-fit names were joined to
    # their folder: the user's notes in and beside the data folder, and
    # another product's folder beside it.
    bystander "$DATA\\Notes.txt" 'my own notes, in the data folder'
    bystander 'C:\ProgramData\Kestrova\Notes.txt' 'my own notes, beside the data folder'
    bystander 'C:\ProgramData\Kestrova\Shared\SHARED.DAT' 'another product'"'"'s shared data'
    bystander 'C:\ProgramData\Kestrova\Shared\Sub\SUB.DAT' 'more of it'
    wk_install_sample --register --program-folder "$PROGRAM" --data-folder "$DATA" \
        --bystanders beside,parent,root,sibling
    # The traps and the names code page 1252 cannot hold, in First.
    local traps=('file x＼．．＼．．＼Notes.txt' 'file z＼．．＼．．＼．．＼Notes.txt'
        'dir y＼．．＼．．＼．．＼Shared' 'file y＼．．＼．．＼．．＼Shared\SHARED.DAT'
        'dir y＼．．＼．．＼．．＼Shared\Sub' 'file y＼．．＼．．＼．．＼Shared\Sub\SUB.DAT'
        'file 文.WKC' 'file 😀.WKC' 'dir 文件' 'file 文件\文件.DAT' 'file 文件\PLAIN.DAT')
    local item
    for item in "${traps[@]}"; do
        case $item in
            dir\ *) mkdir -p "$(wk_win_to_unix "$first")/$(tr '\\' / <<<"${item#dir }")" ;;
            file\ *) printf 'a product file: %s\r\n' "${item#file }" \
                >"$(wk_win_to_unix "$first")/$(tr '\\' / <<<"${item#file }")" ;;
        esac
    done
    # A name that best fit maps onto another valid name.
    printf 'a product file in fullwidth letters\r\n' \
        >"$(wk_win_to_unix "$DATA\\Preserved")/ｎｏｔｅｓ.WKC"
    # The listing shows the traps as names with separators.
    wk_wine 'W:\bin\wkfsprobe.exe' list "$first" | tr -d '\r' >"$WK_HARNESS/first.list"
    grep -qxF '0x00000020 x\..\..\Notes.txt' "$WK_HARNESS/first.list" ||
        wk_fail "the listing of $first does not map the trap onto separators: $(cat "$WK_HARNESS/first.list")"
    wk_snapshot before
    drive run 'W:\' "$UNINSTALL_COMMAND" dialog ok box cancel
    expect_texts run
    expect_right_programs
    wk_snapshot after
    {
        wk_expected_program_files "$PROGRAM"
        echo "- dir $PROGRAM"
        # The data folder itself stays: it holds the user's notes; so does
        # Preserved, with the entry listed under a name not its own.
        wk_expected_data_removal "$DATA" | grep -vxF -e "- dir $DATA" -e "- dir $DATA\\Preserved"
        for item in "${traps[@]}"; do
            echo "- ${item%% *} $first\\${item#* }"
        done
        wk_expected_record_changes
        wk_expected_kill_request
        wk_expected_com_removal
    } | wk_expect_changes before after
    wk_assert_no_value "$WK_SESSION_MANAGER" PendingFileRenameOperations
}

case_cp1252_unrepresentable_folder() {
    expect_code_page 1252
    PROGRAM='C:\Program Files\Kestrova\ソフト表'
    DATA='C:\Kestrova Daten\WK'
    local shown_program='C:\Program Files\Kestrova\????'
    wk_install_sample --register --program-folder "$PROGRAM" --data-folder "$DATA" \
        --bystanders beside,parent,root,sibling
    # What every ANSI reader of the value gets in this code page.
    wk_assert_value "$WK_SETTINGS_KEY" InstallFolder "$shown_program"
    wk_snapshot before
    drive run 'W:\' "$UNINSTALL_COMMAND" dialog ok box cancel
    expect run dialog.1001 "$shown_program"
    expect run dialog.1003 "$DATA"
    expect run dialog.check 1
    expect run ok.closed 1
    expect_restart_question run 1 "$(module_text deuwk32.rc 1024)" "$(module_text deuwk32.rc 1029)"
    expect_trace
    wk_assert_no_value 'HKCU\Software\WKTest' KillRequests
    wk_snapshot after
    {
        wk_expected_data_removal "$DATA"
        wk_expected_record_changes
    } | wk_expect_changes before after
    wk_restart
    wk_snapshot final
    {
        echo "- value $WK_RUNONCE_KEY: WKCleanup"
        echo "- file C:\\WKINFO.TXT"
        wk_expected_settings_removal
    } | wk_expect_changes after final
    expect_trace
}

case_cp1252_accents() {
    expect_code_page 1252
    PROGRAM='C:\Program Files\Kestrova\Wegpunkt Hüter'
    DATA='C:\Kestrova Daten\Wegpunktdaten äöüßé'
    local kestrova='C:\Program Files\Kestrova'
    # Look-alikes: the same letters without their marks, the same name
    # decomposed (u and a combining diaeresis), capitals, ß as SS.
    bystander "$kestrova\\Wegpunkt Huter\\KEEP.TXT"
    bystander "$kestrova\\Wegpunkt Hu"$'\xcc\x88'"ter\\KEEP.TXT"
    bystander "$kestrova\\Wegpunkt Hüte\\KEEP.TXT"
    bystander 'C:\Kestrova Daten\Wegpunktdaten aousse\KEEP.TXT'
    bystander 'C:\Kestrova Daten\Wegpunktdaten ÄÖÜSSÉ\KEEP.TXT'
    bystander 'C:\Kestrova Daten\Wegpunktdaten äöüß\WKLOG.TXT'
    whole_cycle
}

"case_$case_name"
