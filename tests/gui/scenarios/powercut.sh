#!/usr/bin/env bash
# The power fails during an interactive uninstall: every process of the Wine
# session is killed at once (wineserver -k, which then saves the registry),
# and the machine is restarted (RunOnce and the deletions at start-up run).
# At every moment, from the open confirmation dialog to the answered restart
# question, every bystander stays byte-identical, and after the restart
# either the product is gone, or it is still listed in Add/Remove Programs
# with its record, and one run of the uninstall that its entry names
# (UninstallString: OK, then a restart) removes all of it: an interrupted
# uninstall never looks finished.
#
# The data folder holds 3,000 more files, so that removing the data lasts
# seconds (Wine deletes a few hundred files a second, fewer on a loaded
# machine). The first cuts are timed from the moment OK is pressed; the later
# ones wait for what the Linux side sees happen (the registration tool
# running, the scheduler's "/KILL" run, the scheduler gone, the data going,
# the program files gone), because the steps move with the load of the
# machine. No dot-file bystander in the program folder here: it would keep
# the folder itself, which the product's end state here has gone.
#
# A case whose name ends in "_nosave" cuts with wineserver -k9 instead: the
# server dies without saving, so the registry is what the server last saved
# while the session ran (as a real power cut may lose what the disk cache
# held), and the programs that survive it are ended by their process ids.
# These cases are run by hand (bash powercut.sh data_half_nosave), not by
# ctest: what the server last saved depends on timing, and when the save is
# older than the unregistration that the registration tool made, its COM
# keys come back at the restart while the files are gone, which no run of the
# uninstaller can tell (it does not own those keys).
# The moment ok_500ms (half a second after OK, while the registration tool
# starts) is run by hand as well: a cut in the middle of a program's start
# can leave a Wine process that outlives its server, which the scenario then
# has to end by its process id (wk_kill_prefix_processes); the moments of
# the sweep cut while a program runs, not while it starts.
#
# Each case prints one line "powercut: ..." with the moment, the steps seen
# done at the cut (in the order the uninstall takes them), what the restart
# left of the product, and whether a second run was needed and finished the
# job.
# wk-timeout: 600
# wk-cases: dialog ok registering sched_stopping sched_stopped data_first data_half data_gone files_gone question answered
# wk-prefixes: win32 win64
source "$(dirname "${BASH_SOURCE[0]}")/../gui_lib.sh"

case_name=${1:?"usage: powercut.sh <moment>[_nosave]"}
moment=${case_name%_nosave}
gui_begin "powercut_$case_name"

BULK=${WK_POWERCUT_BULK:-3000}
BULK_FOLDER="$GUI_DATA\\First\\Bulk"
CUT_TIMEOUT=240 # seconds an event may take to come
WK_WINE_TIMEOUT=$CUT_TIMEOUT

wk_install_sample --register --bystanders beside,parent,root,sibling
bulk_unix=$(wk_win_to_unix "$GUI_DATA\\First")/Bulk
mkdir -p "$bulk_unix"
python3 - "$bulk_unix" "$BULK" <<'EOF'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    with open(os.path.join(folder, "CP%05d.DAT" % i), "wb") as f:
        f.write(b"checkpoint %05d\r\n" % i)
EOF
gui_full_snapshot before

# Everything a whole uninstall of this sample changes, once the cleanup run
# after the restart is over.
full_changes() {
    gui_whole_uninstall_changes
    echo "- dir $BULK_FOLDER"
    seq -f "- file $BULK_FOLDER\\CP%05g.DAT" 0 $((BULK - 1))
}
full_changes | grep -v -e '^#' -e '^$' | LC_ALL=C sort -u >"$WK_SNAPSHOTS/full.expected"

# ----------------------------------------------------------------------------
# Events seen from the Linux side

bulk_left() {
    find "$bulk_unix" -maxdepth 1 -name 'CP*.DAT' 2>/dev/null | wc -l
}
await() {
    gui_await_event "$1" "$2" "$CUT_TIMEOUT"
}

program_unix=$(wk_win_to_unix "$GUI_PROGRAM")
data_unix=$(wk_win_to_unix "$GUI_DATA")

# ----------------------------------------------------------------------------
# The uninstall, and the cut

gui_new_session
# The registration tool and the scheduler's "/KILL" run last only as long as
# the hook library takes to unregister and the scheduler to stop: to cut
# while the uninstaller waits for one of them, that stand-in takes seconds
# (tests/fixtures/test_request.h). The request is taken back after the
# restart, before any snapshot is compared.
delay_request=
case $moment in
    registering) delay_request=UnregisterDelayMs ;;
    sched_stopping) delay_request=StopDelayMs ;;
esac
stop_delay=
if [ -n "$delay_request" ]; then
    stop_delay="+ value HKCU\Software\WKTest: $delay_request"
    wk_reg_set 'HKCU\Software\WKTest' "$delay_request" REG_DWORD 4000
fi
gui_start_scheduler
scheduler_pid=$!
report=$WK_HARNESS/run.report
gui_showcase_drive "$report" --timeout=$((CUT_TIMEOUT * 1000)) --await-window=WKSchedulerWindow \
    "$WK_EXE_WIN" dialog ok box cancel

case $moment in
    dialog) gui_await_report "$report" dialog.found "$CUT_TIMEOUT" ;;
    ok) gui_await_report "$report" ok.closed "$CUT_TIMEOUT" ;;
    ok_500ms)
        gui_await_report "$report" ok.closed "$CUT_TIMEOUT"
        sleep 0.5
        ;;
    registering) await "the registration tool" "gui_prefix_process_running 'REGSVR32\\.EXE -u -s'" ;;
    sched_stopping) await "the scheduler's /KILL run" "gui_prefix_process_running 'WKSCHED\\.EXE /KILL'" ;;
    sched_stopped) await "the scheduler's end" "! kill -0 $scheduler_pid 2>/dev/null" ;;
    data_first) await "the first bulk file going" '[ "$(bulk_left)" -lt "$BULK" ]' ;;
    data_half) await "half of the bulk files going" '[ "$(bulk_left)" -le "$((BULK / 2))" ]' ;;
    data_gone) await "the data folder going" '[ ! -e "$data_unix" ]' ;;
    files_gone) await "the program files going" '[ ! -e "$program_unix/WAYPOINT.EXE" ]' ;;
    question) gui_await_report "$report" box.found "$CUT_TIMEOUT" ;;
    answered) gui_await_report "$report" exit_code "$CUT_TIMEOUT" ;;
    *) wk_fail "unknown moment $moment" ;;
esac

wk_log "the cut at $moment, $((SECONDS - WK_START_SECONDS)) s in"
# The cut: every process of the session killed at once; the server saves the
# registry as it is at that instant, unless it is killed first.
if [ "$case_name" != "$moment" ]; then
    wineserver -k9 2>/dev/null || true
    wk_kill_prefix_processes
    WK_SESSION=
fi
wk_session_stop
wait "$GUI_DRIVER_PID" 2>/dev/null || true
gui_full_snapshot cut

# The restart.
gui_new_session
if [ -n "$delay_request" ]; then
    wk_reg_delete_value 'HKCU\Software\WKTest' "$delay_request"
fi
gui_full_snapshot restarted

# ----------------------------------------------------------------------------
# What the cut and the restart left

# Changes outside a whole uninstall's: a bystander changed, or something
# new appeared. Before the restart, the RunOnce command may wait too.
expect_within_full() {
    local stray
    stray=$(wk_changes before "$1" | LC_ALL=C sort -u | comm -23 - "$WK_SNAPSHOTS/full.expected" |
        grep -v -x -F "${2:-}" || true)
    [ -z "$stray" ] || wk_fail "after the $1 snapshot, changes that no uninstall makes:
$stray"
}
expect_within_full cut "$(printf '%s\n' "+ value $WK_RUNONCE_KEY: WKCleanup" "$stop_delay")"
expect_within_full restarted

# The product's parts that a snapshot's changes show gone or present.
changed() {
    wk_changes before "$1" | grep -q -F -x -- "$2"
}
steps_done() {
    local s=$1 steps=()
    changed "$s" "+ value $WK_RUNONCE_KEY: WKCleanup" && steps+=(runonce)
    changed "$s" "- file $WK_COMMON_DESKTOP\\Waypoint Keeper.LNK" && steps+=(shortcuts)
    changed "$s" "- value $WK_RUN_KEY: WaypointKeeper" && steps+=(run)
    changed "$s" "- key $WK_HOOK_CLSID_KEY" && steps+=(com)
    changed "$s" "+ value HKCU\\Software\\WKTest: KillRequests" && steps+=(kill)
    local bulk_gone
    bulk_gone=$(wk_changes before "$s" | grep -c -F -- "- file $BULK_FOLDER\\" || true)
    [ "$bulk_gone" -eq 0 ] || steps+=("data:$bulk_gone/$BULK")
    changed "$s" "- dir $GUI_DATA" && steps+=(data-folder)
    changed "$s" "- file $GUI_PROGRAM\\WAYPOINT.EXE" && steps+=(program-files)
    changed "$s" "- dir $GUI_PROGRAM" && steps+=(program-folder)
    changed "$s" "- key $WK_UNINSTALL_ENTRY" && steps+=(entry)
    echo "${steps[*]:-none}"
}
# What is left of the product: the changes of a whole uninstall not seen
# yet, by kind, with the number of files, folders, keys and values of each.
left_over() {
    wk_changes before "$1" | LC_ALL=C sort -u | comm -13 - "$WK_SNAPSHOTS/full.expected" |
        awk -v program="$GUI_PROGRAM" -v data="$GUI_DATA" '
            function kind(line) {
                if (index(line, "WKTest")) return "no /KILL yet"
                if (index(line, "Kestrova\\Waypoint Keeper:") || index(line, "Kestrova\\WaypointKeeper")) return "settings"
                if (index(line, "WKINFO.TXT")) return "WKINFO.TXT"
                if (index(line, "\\Classes\\")) return "COM registration"
                if (index(line, "Uninstall\\Waypoint Keeper")) return "Add/Remove entry"
                if (index(line, "Run: WaypointKeeper")) return "Run value"
                if (index(line, "Start Menu") || index(line, ".LNK")) return "shortcuts"
                if (index(line, data)) return "data"
                if (line == "- dir " program) return "program folder"
                if (index(line, program)) return "program files"
                return line
            }
            { n[kind($0)]++ }
            END { for (k in n) { printf "%s%s (%d)", sep, k, n[k]; sep = ", " } }'
}

at_cut=$(steps_done cut)
left=$(left_over restarted)
if [ -z "$left" ]; then
    wk_expect_changes before restarted <"$WK_SNAPSHOTS/full.expected"
    second="not needed"
else
    # Not gone: the product is still listed, its record still names it, and
    # the uninstall that its entry names finishes it.
    gui_new_session
    wk_assert_value "$WK_UNINSTALL_ENTRY" DisplayName "Waypoint Keeper"
    wk_assert_value "$WK_SETTINGS_KEY" InstallFolder "$GUI_PROGRAM"
    listed=$(wk_reg_get "$WK_UNINSTALL_ENTRY" UninstallString)
    WK_GUI_TIMEOUT_MS=$((CUT_TIMEOUT * 1000))
    gui_drive_command second "$listed" dialog ok box cancel
    gui_expect second dialog.check 1
    gui_expect second exit_code 0
    wk_restart
    gui_full_snapshot final
    wk_expect_changes before final <"$WK_SNAPSHOTS/full.expected"
    second="finished it"
fi
echo "powercut: moment=$case_name | steps done at the cut: $at_cut | the restart left: ${left:-nothing} | second run: $second" >&2
