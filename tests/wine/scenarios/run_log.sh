#!/usr/bin/env bash
# The log of every run, with the real WKUNINSTALL.EXE: each run leaves one new
# file "Waypoint Keeper Uninstall <date> <time> #<n>.log" in its temporary
# folder, and its lines tell what the disk shows afterwards.
#
#   interactive  a whole interactive uninstall (dialog OK, restart question
#                Cancel) with README.TXT held open and WKRES.DAT read-only,
#                then the restart: two logs, the run's and the cleanup run's.
#                The counts of each folder step are the files and folders the
#                snapshots show gone; the held file is the one line of an
#                entry that stayed, handed to the restart.
#   quiet_fresh_temp  "/Q" with TEMP and TMP naming an empty folder of their
#                own: the one log of the run is there, and ends with the exit
#                code the run returned.
#   planted      a file at the log's name #1 for every second around the run,
#                and a link at #2 to a file elsewhere: the log is #3; every
#                planted file and the link's target stay byte for byte.
# wk-cases: interactive quiet_fresh_temp planted
source "$(dirname "$0")/../interactive_lib.sh"

case_name=${1:?"usage: run_log.sh <case>"}
wk_begin "run_log_$case_name"
wk_interactive_begin

PROGRAM='C:\Program Files\Kestrova\Waypoint Keeper'
DATA="$PROGRAM\\Data"
LOG_GLOB='Waypoint Keeper Uninstall ????-??-?? ??-??-?? #*.log'

# new_logs <marker file>: the logs anywhere on drive C: newer than the marker.
new_logs() {
    find "$WK_PREFIX/drive_c" -name "$LOG_GLOB" -newer "$1" -print | LC_ALL=C sort
}

# one_new_log <marker> <what>: the one new log's path, or a failure.
one_new_log() {
    local logs count
    logs=$(new_logs "$1")
    count=$(printf '%s' "$logs" | grep -c . || true)
    [ "$count" -eq 1 ] || wk_fail "$2: $count new logs instead of one: $logs"
    printf '%s\n' "$logs"
}

# log_has <log> <text>: a line of the log, after its milliseconds, is exactly <text>.
log_has() {
    tr -d '\r' <"$1" | sed 's/^ *[0-9]*  //' | grep -q -x -F -- "$2" ||
        wk_fail "no line [$2] in $(basename "$1"):
$(tr -d '\r' <"$1")"
}

# log_line <log> <start>: the text of the first line that starts with <start>.
log_line() {
    tr -d '\r' <"$1" | sed 's/^ *[0-9]*  //' | grep -m1 -F -- "$2" || true
}

# Every line: milliseconds, two blanks, a text, CR LF.
expect_line_form() {
    local bad
    bad=$(grep -c -v -E $'^ *[0-9]+  [^ ].*\r$' "$1" || true)
    [ "$bad" -eq 0 ] || wk_fail "$bad lines of $(basename "$1") are not '<ms>  <text>' with CR LF"
}

# changed_count <before> <after> <kind> <folder>: how many "- <kind>" changes
# lie inside <folder>, the folder itself included for "dir".
changed_count() {
    wk_changes "$1" "$2" | HEAD="- $3 $4" awk 'BEGIN { head = ENVIRON["HEAD"] }
        index($0, head "\\") == 1 || $0 == head || index($0, head "\t") == 1' | grep -c . || true
}

case_interactive() {
    wk_install_sample --register --program-folder "$PROGRAM" --data-folder "$DATA" \
        --bystanders beside,parent,root,sibling
    chmod a-w "$(wk_win_to_unix "$PROGRAM\\WKRES.DAT")"  # read-only under Wine
    start_scheduler
    wk_start_background open.ready 'W:\bin\wkopen.exe' "$PROGRAM\\README.TXT" 'W:\open.ready'
    touch "$WK_HARNESS/marker.run"
    sleep 1
    wk_snapshot before
    gui_drive_in run 'W:\' --await-window=WKSchedulerWindow "$UNINSTALL_COMMAND" dialog ok box cancel
    gui_expect run exit_code 0
    wk_snapshot after
    local log files folders
    log=$(one_new_log "$WK_HARNESS/marker.run" "the interactive run")
    expect_line_form "$log"
    log_line "$log" "Waypoint Keeper Uninstall 1.00.01, interactive mode, Windows " | grep -q . ||
        wk_fail "no header in $log"
    log_has "$log" "Folders \"$PROGRAM\" \"$DATA\""
    log_has "$log" "Command line $UNINSTALL_COMMAND"
    [[ $(log_line "$log" 'Ran "C:\windows\system32\REGSVR32.EXE" -u -s') == *": exit code 0, "*" ms" ]] ||
        wk_fail "the registration tool's line: $(log_line "$log" 'Ran "C:\windows\system32\')"
    [[ $(log_line "$log" "Ran \"$PROGRAM\\WKSCHED.EXE\" /KILL") == *": exit code 0, "*" ms" ]] ||
        wk_fail "the scheduler's line: $(log_line "$log" 'Ran "C:\Program')"
    # The data folder: what the snapshots show gone, and nothing left.
    files=$(changed_count before after file "$DATA")
    folders=$(changed_count before after dir "$DATA")
    log_has "$log" "End data folder: $files files, $folders folders removed; 0 at restart; 0 left"
    # The program folder: all but the held file went, the read-only one too.
    wk_assert_no_file "$PROGRAM\\WKRES.DAT"
    files=$(wk_changes before after | grep -c -F -e "- file $PROGRAM\\" || true)
    files=$((files - $(changed_count before after file "$DATA")))
    [ "$files" -eq 5 ] || wk_fail "$files program files went instead of 5"
    log_has "$log" "End program folder's files: 5 files, 0 folders removed; 1 at restart; 0 left"
    local held
    held=$(log_line "$log" "Left $PROGRAM\\README.TXT: in use, deleted at the next start-up, error ")
    [ -n "$held" ] || wk_fail "no line for the held file in $log"
    [ "$(tr -d '\r' <"$log" | grep -c '^ *[0-9]*  Left ')" -eq 1 ] ||
        wk_fail "more than the held file stayed: $(tr -d '\r' <"$log" | grep '  Left ')"
    log_has "$log" "Exit code 0, restart needed"

    # The restart: the cleanup run writes a log of its own.
    touch "$WK_HARNESS/marker.cleanup"
    sleep 1
    wk_restart
    wk_snapshot final
    wk_assert_no_file "$PROGRAM\\README.TXT"
    local cleanup_log
    cleanup_log=$(one_new_log "$WK_HARNESS/marker.cleanup" "the cleanup run")
    expect_line_form "$cleanup_log"
    log_has "$cleanup_log" "Command line $WK_RUNONCE_COMMAND"
    log_line "$cleanup_log" ", cleanup mode, " | grep -q . ||
        wk_fail "no cleanup header in $cleanup_log"
    # The held file went at the restart itself: the cleanup finds the folder
    # empty and removes it, then the settings and the information file.
    wk_changes after final | grep -q -x -F -- "- dir $PROGRAM" || wk_fail "the program folder stays"
    log_has "$cleanup_log" "End hook library: 0 files, 0 folders removed; 0 at restart; 0 left"
    log_has "$cleanup_log" \
        "End prune after the restart: 0 files, 1 folders removed; 0 at restart; 0 left"
    log_has "$cleanup_log" "End settings: 0 files, 0 folders removed; 0 at restart; 0 left"
    log_has "$cleanup_log" "End information file: 1 files, 0 folders removed; 0 at restart; 0 left"
    log_has "$cleanup_log" "Exit code 0, restart not needed"
    wk_assert_no_file 'C:\WKINFO.TXT'
}

case_quiet_fresh_temp() {
    wk_install_sample --program-folder "$PROGRAM" --data-folder "$DATA"
    local fresh='C:\Fresh Temp'
    mkdir -p "$(wk_win_to_unix "$fresh")"
    touch "$WK_HARNESS/marker.run"
    sleep 1
    # Wine takes TEMP and TMP from the registry's environment, not from Linux.
    wk_reg_set 'HKCU\Environment' TEMP REG_SZ "$fresh"
    wk_reg_set 'HKCU\Environment' TMP REG_SZ "$fresh"
    wk_launch "$UNINSTALL_COMMAND /Q"
    local log
    log=$(one_new_log "$WK_HARNESS/marker.run" "the quiet run")
    case $log in
        "$(wk_win_to_unix "$fresh")"/*) ;;
        *) wk_fail "the log is not in the fresh temporary folder: $log" ;;
    esac
    expect_line_form "$log"
    log_line "$log" ", quiet mode, Windows " | grep -q . || wk_fail "no quiet header in $log"
    log_has "$log" "Exit code $WK_RC, restart $([ "$WK_RC" -eq 3010 ] && echo needed || echo not needed)"
    wk_assert_no_file "$PROGRAM\\WKSCHED.EXE"
}

case_planted() {
    wk_install_sample --program-folder "$PROGRAM" --data-folder "$DATA"
    local temp second stamp target
    temp=$(find "$WK_PREFIX/drive_c/users" -mindepth 2 -maxdepth 2 -name Temp -type d | head -1)
    [ -d "$temp" ] || wk_fail "no temporary folder in the prefix"
    target=$(wk_win_to_unix 'C:\TARGET.TXT')
    printf 'a file that a link at the log name points to\r\n' >"$target"
    # Every second from now to two minutes on: #1 a file, #2 a link.
    for second in $(seq 0 120); do
        stamp=$(date -d "+$second seconds" '+%Y-%m-%d %H-%M-%S')
        printf 'planted at %s\r\n' "$stamp" >"$temp/Waypoint Keeper Uninstall $stamp #1.log"
        ln -s "$target" "$temp/Waypoint Keeper Uninstall $stamp #2.log"
    done
    (cd "$temp" && sha256sum -- *.log) >"$WK_HARNESS/planted.sha256"
    sha256sum "$target" >"$WK_HARNESS/target.sha256"
    wk_launch "$UNINSTALL_COMMAND /Q"
    local logs
    logs=$(cd "$temp" && ls -- *'#3.log' 2>/dev/null || true)
    [ "$(printf '%s' "$logs" | grep -c .)" -eq 1 ] || wk_fail "not one log #3 in $temp: $logs"
    (cd "$temp" && sha256sum --quiet -c "$WK_HARNESS/planted.sha256") ||
        wk_fail "a planted file at a log's name changed"
    sha256sum --quiet -c "$WK_HARNESS/target.sha256" || wk_fail "the link's target changed"
    log_has "$temp/$logs" "Exit code $WK_RC, restart $([ "$WK_RC" -eq 3010 ] && echo needed || echo not needed)"
}

case $case_name in
    interactive) case_interactive ;;
    quiet_fresh_temp) case_quiet_fresh_temp ;;
    planted) case_planted ;;
    *) echo "unknown case $case_name" >&2; exit 2 ;;
esac
