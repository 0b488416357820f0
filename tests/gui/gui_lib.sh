# The GUI scenarios' additions to the Wine test bed (tests/wine/lib.sh): a
# display of the scenario's own, the driver that plays the user in front of
# the real WKUNINSTALL.EXE (driver/driver.c), a watcher on the X side, and
# snapshots of the whole registry.
#
# A GUI scenario is a bash script in scenarios/ that
#   1. calls gui_begin <name>: a fresh prefix (wk_begin), its own Xvfb and X
#      watcher, the driver in W:\bin;
#   2. installs the sample (wk_install_sample) and takes a full snapshot
#      (gui_full_snapshot), which ends the session; the next session starts
#      on the scenario's display;
#   3. runs the uninstaller under the driver (gui_drive), checks what the
#      driver saw (gui_expect, gui_expect_hidden_main) and what changed;
#   4. ends like every Wine scenario: server ended, Xvfb ended, prefix
#      deleted on success and kept on failure.
#
# Why Managed = N: without a window manager Wine's X11 driver waits up to two
# seconds for a window manager that never answers each time a managed window
# is hidden. Unmanaged windows are drawn by Wine itself, caption included, and
# close at once; positions and sizes are the same.

WK_GUI_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$WK_GUI_DIR/../wine/lib.sh"

WK_DRIVER_DIR=$WK_WIN32_DIR/tests/gui/driver
WK_GUI_TIMEOUT_MS=${WK_GUI_TIMEOUT_MS:-30000}

# The executable's texts as the dialog and the message boxes show them, read
# from its resource script (the language module of an English user holds the
# same table): the dialog's caption is its template's, the boxes' caption is
# string 1024.
WK_RCSCRIPT=$WK_SOURCE_DIR/tests/static/rcscript.py
gui_rc() {
    python3 -B "$WK_RCSCRIPT" "$@" || wk_fail "the resource script has no $*"
}
GUI_DIALOG_CAPTION=$(gui_rc caption 101)
for gui_id in 1024 1025 1026 1027 1028 1029 1030 1033; do
    printf -v "GUI_TEXT_$gui_id" '%s' "$(gui_rc string "$gui_id")"
done
unset gui_id

# gui_text_with <id> <argument>: string <id> with <argument> in place of its
# "%s", as the uninstaller's warning shows it.
gui_text_with() {
    local text
    text=$(gui_rc string "$1")
    printf '%s%s%s\n' "${text%%"%s"*}" "$2" "${text#*"%s"}"
}

# The sample installation's folders, as its installer records them.
GUI_PROGRAM='C:\Program Files\Kestrova\Waypoint Keeper'
GUI_DATA='C:\Program Files\Kestrova\Waypoint Keeper\Data'

# gui_begin <name>: the prefix, the display, the X watcher and the driver.
gui_begin() {
    wk_begin "gui_$1"
    trap gui_on_exit EXIT
    [ -f "$WK_DRIVER_DIR/WKDRIVER.EXE" ] || wk_fail "no $WK_DRIVER_DIR/WKDRIVER.EXE: build the win32 tree"
    cp "$WK_DRIVER_DIR/WKDRIVER.EXE" "$WK_DRIVER_DIR/WKENDWATCH.EXE" "$WK_HARNESS/bin/"
    wk_xvfb_start
    wk_reg_set 'HKCU\Software\Wine\X11 Driver' Managed REG_SZ N
    gui_xwatch_start
}

gui_on_exit() {
    local status=$?
    set +e
    gui_xwatch_stop
    if [ "$status" -ne 0 ]; then
        echo "Re-run: cd build/native && ctest -R '^${WK_TEST:-gui32_${WK_NAME#gui_}}\$' --output-on-failure" >&2
    fi
    # wk_on_exit ends the session and Xvfb, and keeps the prefix on failure.
    (exit "$status")
    wk_on_exit
}

# ----------------------------------------------------------------------------
# The X side: xev on the root window of the scenario's display logs every
# creation and mapping of a top-level window. Started and synchronised on a
# property change of the root window, so no event of the run can come before
# the watcher listens.

gui_xwatch_start() {
    GUI_XEV_LOG=$WK_PREFIX/xev.log
    xev -root -event substructure -event property >"$GUI_XEV_LOG" 2>&1 &
    GUI_XEV_PID=$!
    local waited=0
    while ! grep -q 'WK_XWATCH_READY' "$GUI_XEV_LOG" 2>/dev/null; do
        kill -0 "$GUI_XEV_PID" 2>/dev/null || wk_fail "xev did not start: $(cat "$GUI_XEV_LOG")"
        [ "$waited" -lt 100 ] || wk_fail "xev did not report the ready mark within 10 s"
        xprop -root -f WK_XWATCH_READY 8s -set WK_XWATCH_READY "$waited"
        sleep 0.1
        waited=$((waited + 1))
    done
}

gui_xwatch_stop() {
    if [ -n "${GUI_XEV_PID:-}" ]; then
        kill "$GUI_XEV_PID" 2>/dev/null || true
        wait "$GUI_XEV_PID" 2>/dev/null || true
        GUI_XEV_PID=
    fi
}

# ----------------------------------------------------------------------------
# The driver

# gui_drive <label> [--driver-option...] <step>...: runs WKUNINSTALL.EXE
# (interactive mode) under the driver with these steps; the report goes to
# W:\<label>.report. A driver that fails (a window that did not come, a step
# that did not work) fails the scenario with its report.
gui_drive() {
    local label=$1
    shift
    local options=()
    while [ $# -gt 0 ] && [ "${1:0:2}" = -- ]; do
        options+=("$1")
        shift
    done
    gui_drive_command "$label" "${options[@]}" "$WK_EXE_WIN" "$@"
}

# gui_drive_command <label> [--driver-option...] <uninstaller command line> <step>...
gui_drive_command() {
    local label=$1
    shift
    gui_run_driver "$label" "$WK_HARNESS" "$@"
}

# gui_drive_in <label> <current folder> [--driver-option...] <command line> <step>...:
# the same in this current folder (a Windows path). The scenarios of
# tests/wine drive the uninstaller this way, without Xvfb and X watcher.
gui_drive_in() {
    local label=$1 folder
    folder=$(wk_win_to_unix "$2")
    shift 2
    gui_run_driver "$label" "$folder" "$@"
}

gui_run_driver() {
    local label=$1 folder=$2
    shift 2
    local report=$WK_HARNESS/$label.report rc=0
    if [ -n "${GUI_XEV_LOG:-}" ]; then
        wc -l <"$GUI_XEV_LOG" >"$WK_HARNESS/$label.xevstart"
    fi
    # GUI_LC_ALL: the locale of the driver and so of the uninstaller, given
    # to those programs alone (the shell itself may not have that locale).
    # The report goes to a file, not a pipe: a program that the uninstaller
    # started and left running inherits the output, and a pipe would then
    # never end.
    (cd "$folder" && env LC_ALL="${GUI_LC_ALL:-$LC_ALL}" timeout "${WK_WINE_TIMEOUT:-120}" \
        wine 'W:\bin\WKDRIVER.EXE' --timeout="$WK_GUI_TIMEOUT_MS" \
        --dialog-caption="$GUI_DIALOG_CAPTION" "$@") >"$report.raw" || rc=$?
    tr -d '\r' <"$report.raw" >"$report"
    if [ "$rc" -ne 0 ] || ! grep -q '^exit_code=' "$report"; then
        wk_fail "the driver ($label: $*) ended with status $rc; its report:
$(cat "$report")"
    fi
}

# gui_start_scheduler: the product's scheduler, running as installed (it
# keeps WKHOOK.DLL in use). A driver run with
# --await-window=WKSchedulerWindow starts the uninstaller once it is up.
gui_start_scheduler() {
    (cd "$WK_HARNESS" && exec wine "$GUI_PROGRAM\WKSCHED.EXE") >"$WK_HARNESS/scheduler.log" 2>&1 &
}

# gui_get <label> <key> [<n>]: a value of a driver report; with <n>, of the
# n-th message box the driver waited for (keys box.*).
gui_get() {
    local report=$WK_HARNESS/$1.report
    [ -f "$report" ] || wk_fail "no driver report $1"
    awk -v key="$2" -v box="${3:-0}" '
        /^box\.found=/ { boxes++ }
        box > 0 && boxes != box { next }
        index($0, key "=") == 1 { print substr($0, length(key) + 2); found = 1; exit }
        END { exit !found }' "$report" || wk_fail "the driver report $1 has no $2${3:+ for box $3}"
}

# gui_expect <label> <key> <expected value> [<n>]
gui_expect() {
    wk_assert_eq "$1: $2${4:+ (box $4)}" "$3" "$(gui_get "$1" "$2" "${4:-}")"
}

# gui_expect_shown <label> <n>: the run showed <n> windows (dialog, boxes),
# and the progress window too when the work after OK lasted more than a
# second, as a loaded machine can make even a small uninstall last, or a
# warning that waited for its OK; it never comes before that second.
gui_expect_shown() {
    local seen
    seen=$(gui_get "$1" progress.seen)
    if [ "$seen" = 1 ] && [ "$(gui_get "$1" progress.after_ok_ms)" -lt 1000 ]; then
        wk_fail "$1: the progress window came within a second of OK"
    fi
    gui_expect "$1" shown $(($2 + seen))
}

# gui_expect_buttons <label> <n> <id>...: the n-th message box has exactly
# these buttons (by command id).
gui_expect_buttons() {
    local label=$1 box=$2
    shift 2
    local seen
    seen=$(awk -v box="$box" '/^box\.found=/ { boxes++ } boxes == box && /^box\.button\./ {
        sub(/^box\.button\./, ""); sub(/=.*/, ""); print }' "$WK_HARNESS/$label.report" | xargs)
    wk_assert_eq "$label: the buttons of box $box" "$*" "$seen"
}

# gui_expect_hidden_main <label>: the main window "WKUninstall" existed, was
# the same window for the whole run and was never visible, by all three
# watchers: the driver's WinEvent hook and its poll thread, and the X server,
# which created the main window's X window once and never mapped it.
gui_expect_hidden_main() {
    gui_expect "$1" main.seen 1
    gui_expect "$1" main.changes 0
    gui_expect "$1" main.show_events 0
    gui_expect "$1" main.visible_ever 0
    local events
    events=$(gui_get "$1" hook.events)
    [ "$events" -gt 0 ] || wk_fail "$1: the WinEvent hook saw no event of the uninstaller"
    gui_xwatch_expect "$1" created 1
    gui_xwatch_expect "$1" mapped 0
    gui_xwatch_expect "$1" id_seen 1
}

# Where and how large the uninstaller creates its main window (screen pixels).
GUI_MAIN_GEOMETRY=100,150,450,215

# gui_xwatch <label> <what>: what the X server saw during the driver run
# <label> (see xwatch.py): created, mapped, maps, id_seen.
gui_xwatch() {
    local xid
    xid=$(gui_get "$1" main.x11_window)
    python3 "$WK_GUI_DIR/xwatch.py" "$GUI_XEV_LOG" "$(cat "$WK_HARNESS/$1.xevstart")" \
        "$GUI_MAIN_GEOMETRY" "$xid" | sed -n "s/^$2=//p"
}

gui_xwatch_expect() {
    wk_assert_eq "$1: X server, $2 (main window $(gui_get "$1" main.x11_window))" "$3" \
        "$(gui_xwatch "$1" "$2")"
}

# ----------------------------------------------------------------------------
# Full snapshots: every file of every drive and the whole registry as the
# wineserver saves it (both by tests/wine/snapshot.py, in the entry format of
# every snapshot). Taking one ends the session; the next Wine command starts
# a new one, which is a restart.

gui_full_snapshot() {
    wk_session_stop
    {
        python3 "$WK_SNAPSHOT_PY" files "$WK_PREFIX"
        python3 "$WK_SNAPSHOT_PY" saved-registry "$WK_PREFIX"
    } | LC_ALL=C sort >"$WK_SNAPSHOTS/$1"
}

# gui_live_snapshot <label>: wk_snapshot while the session runs (the files
# and the registry keys that the uninstaller may touch), less the volatile
# key in which Wine's user32 keeps the system parameters of a session (it
# creates "Temporary System Parameters" the first time a program of the
# session handles the mouse, and never saves it).
gui_live_snapshot() {
    wk_snapshot "$1"
    grep -v -F 'HKCU\Software\Wine\Temporary System Parameters' "$WK_SNAPSHOTS/$1" \
        >"$WK_SNAPSHOTS/$1.kept" || true
    mv "$WK_SNAPSHOTS/$1.kept" "$WK_SNAPSHOTS/$1"
}

# gui_new_session: after a full snapshot, the session the run happens in.
gui_new_session() {
    wk_session_start
}

# ----------------------------------------------------------------------------
# What a whole uninstall of the sample changes (installed with --register,
# the scheduler running), once the cleanup run after the restart is over.
# Everything else, every bystander included, stays byte for byte. The program
# folder itself stays: the bystander .wkstate in it starts with a dot, and
# files whose names start with a dot are never deleted. Once the program's own
# files are gone, the cleanup run removes the product's record (the settings
# and C:\WKINFO.TXT, gui_cleanup_changes); a dot-file or a subfolder left in
# the program folder does not hold it. The settings key stays in any case,
# with the value Version that the uninstaller does not know.

# The program files and the product's other files, shortcuts and records
# (the lists of tests/wine/lib.sh; the RunOnce value is gone again once the
# cleanup run is over).
gui_uninstalled_program_changes() {
    wk_expected_kill_request
    wk_expected_record_removal
    wk_expected_com_removal
    wk_expected_program_files "$GUI_PROGRAM"
}

# The data folder and everything the sample put in it.
gui_uninstalled_data_changes() {
    wk_expected_data_removal "$GUI_DATA"
}

# The whole uninstall of a sample installed without the dot-file bystander
# (--bystanders beside,parent,root,sibling): the program folder goes too, and
# so the cleanup run removes the product's record.
gui_whole_uninstall_changes() {
    gui_uninstalled_program_changes
    gui_uninstalled_data_changes
    echo "- dir $GUI_PROGRAM"
    gui_cleanup_changes
}

# What only the cleanup run after the restart removes, once the program's own
# files are gone.
gui_cleanup_changes() {
    echo '- file C:\WKINFO.TXT'
    wk_expected_settings_removal
}

# ----------------------------------------------------------------------------
# The demo and the README pictures (tools/demo.sh, tools/screenshots.sh): a
# prefix of their own, outside the scenarios, kept when they end, in which
# every program runs inside a Wine virtual desktop (HKCU\Software\Wine\
# Explorer "Desktop"), which draws the captions and frames that a bare X
# server has nobody to draw. A window is found only by the programs of its
# own desktop, so the scheduler, the driver and the uninstaller must all run
# in that one desktop: naming it for each program (`wine explorer
# /desktop=...`) would hand the second program to the desktop's first
# process, and its output would be lost.

GUI_DESKTOP=WaypointKeeper
GUI_DESKTOP_SIZE=800x600

# gui_showcase_begin <folder>: a fresh prefix <folder>/prefix, copied from
# the test bed's template (made first when it is missing), with the driver
# and the test programs in W:\bin and the fonts of Debian's fonts-wine in
# C:\windows\Fonts. Wine 8 as Debian builds it looks for its own fonts only
# in C:\windows\Fonts (and through fontconfig), never in /usr/share/wine/fonts
# where fonts-wine puts them: without the copy the close box shows the
# letter "r" (its glyph in the missing Marlett font) and "MS Sans Serif"
# falls back to another face. No session runs yet when it returns: see
# gui_showcase_display.
gui_showcase_begin() {
    local folder=$1
    WK_NAME=$(basename "$folder")
    mkdir -p "$WK_WINE_DIR"
    [ -f "$WK_TEMPLATE/.wk-template-stamp" ] ||
        echo "Making the Wine prefix template first (about 20 s, once per build)..."
    WK_PREFIX=$folder/prefix
    WK_HARNESS=$WK_PREFIX/harness
    WK_SNAPSHOTS=$WK_PREFIX/snapshots
    GUI_USER_DISPLAY=${DISPLAY:-}
    export WINEPREFIX=$WK_PREFIX
    wk_wine_env
    if ! bash "$WK_GUI_DIR/../wine/make_template.sh" 2>"$WK_WINE_DIR/template.log"; then
        cat "$WK_WINE_DIR/template.log" >&2
        wk_fail "the template prefix could not be made"
    fi
    if [ -d "$WK_PREFIX" ]; then
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
    fi
    rm -rf "$folder"
    mkdir -p "$folder"
    cp -a "$WK_TEMPLATE" "$WK_PREFIX"
    mkdir -p "$WK_HARNESS/bin" "$WK_SNAPSHOTS"
    cp "$WK_PROGS_DIR"/*.exe "$WK_DRIVER_DIR/WKDRIVER.EXE" "$WK_HARNESS/bin/"
    if [ -d /usr/share/wine/fonts ]; then
        cp /usr/share/wine/fonts/* "$WK_PREFIX/drive_c/windows/Fonts/"
    else
        wk_log "no /usr/share/wine/fonts (Debian package fonts-wine): captions drawn without Wine's fonts"
    fi
    trap gui_showcase_end EXIT
}

# gui_showcase_display own|user: the session, on an Xvfb of its own or on the
# user's display (the DISPLAY that gui_showcase_begin found), with the
# virtual desktop as the desktop of every program. For the user's display
# the template's null display driver goes before the first session starts;
# wk_xvfb_start takes it out itself. Both end with a restart, so the new
# desktop is in force.
gui_showcase_display() {
    if [ "$1" = user ]; then
        sed -i '/^"Graphics"="null"\r\{0,1\}$/d' "$WK_PREFIX/user.reg"
        export DISPLAY=$GUI_USER_DISPLAY
    fi
    wk_session_start
    wk_reg_set 'HKCU\Software\Wine\Explorer' Desktop REG_SZ "$GUI_DESKTOP"
    wk_reg_set 'HKCU\Software\Wine\Explorer\Desktops' "$GUI_DESKTOP" REG_SZ "$GUI_DESKTOP_SIZE"
    if [ "$1" = user ]; then
        wk_restart
    else
        wk_xvfb_start
    fi
}

gui_showcase_end() {
    local status=$?
    set +e
    wk_session_stop
    wk_xvfb_stop
    exit "$status"
}

# gui_showcase_drive <report> <driver option or step>...: starts the driver
# in the background; its report grows in <report> while it runs
# (GUI_DRIVER_PID is the background job).
gui_showcase_drive() {
    local report=$1
    shift
    (cd "$WK_HARNESS" && exec wine 'W:\bin\WKDRIVER.EXE' --dialog-caption="$GUI_DIALOG_CAPTION" "$@") >"$report" 2>"$report.stderr" &
    GUI_DRIVER_PID=$!
}

# gui_prefix_process_running <regex>: a process of this prefix runs whose
# command line (as Wine shows it to Linux: the Windows command line, split
# at blanks) matches the extended regex, case-insensitively. Processes of
# other prefixes on the machine are told apart by their WINEPREFIX.
gui_prefix_process_running() {
    local pid
    for pid in $(pgrep -f -i -- "$1"); do
        if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WK_PREFIX"; then
            return 0
        fi
    done
    return 1
}

# gui_await_event <what> <shell test> [seconds]: while the driver started by
# gui_showcase_drive runs, evaluates the test every 20 ms until it holds; fails
# when the driver ended first or after [seconds] (default 60).
gui_await_event() {
    local what=$1 deadline=$((SECONDS + ${3:-60}))
    until eval "$2"; do
        kill -0 "$GUI_DRIVER_PID" 2>/dev/null || eval "$2" || wk_fail "the uninstall ended before $what"
        [ "$SECONDS" -lt "$deadline" ] || wk_fail "no $what within ${3:-60} s"
        sleep 0.02
    done
}

# gui_await_report <report> <key> [seconds]: waits until the running driver
# has reported <key> (polled, at most [seconds], default 60).
gui_await_report() {
    local waited=0 limit=$((${3:-60} * 10))
    while ! grep -q "^$2=" "$1" 2>/dev/null; do
        # A driver that ended may have reported the key just before it did.
        if grep -q '^error=' "$1" 2>/dev/null ||
            { ! kill -0 "$GUI_DRIVER_PID" 2>/dev/null && ! grep -q "^$2=" "$1" 2>/dev/null; }; then
            wk_fail "the driver ended before it reported $2: $(cat "$1" "$1.stderr")"
        fi
        [ "$waited" -lt "$limit" ] || wk_fail "the driver did not report $2 in time"
        sleep 0.1
        waited=$((waited + 1))
    done
}

# gui_window_picture <report> <prefix> <file>: the window the driver
# reported as <prefix>.rect (desktop coordinates), cut out of the virtual
# desktop's X window. A window may still be painting when the driver has
# found it (Wine draws a message box's frame and close box a moment after
# the box itself), so pictures are taken until two in a row are the same,
# at most for five seconds; with a fourth argument "once", one picture is
# taken (a window whose count changes while it is up never settles). No
# time stamps in the file: the same pixels give the same bytes.
gui_window_picture() {
    local rect desktop left top right bottom tries=0 settle=${4:-settle}
    rect=$(tr -d '\r' <"$1" | sed -n "s/^$2\\.rect=//p" | head -n1)
    IFS=, read -r left top right bottom <<<"$rect"
    desktop=$(xwininfo -root -tree | awk -v name="\"$GUI_DESKTOP - Wine desktop\":" \
        'index($0, name) { print $1; exit }')
    [ -n "$desktop" ] || wk_fail "no X window of the virtual desktop $GUI_DESKTOP"
    take() {
        import -window "$desktop" -crop "$((right - left))x$((bottom - top))+$left+$top" +repage \
            -strip -define png:exclude-chunks=date,time "png:$1" ||
            wk_fail "ImageMagick's import could not take the picture $1"
    }
    take "$3"
    # A window that changes while it is up (the progress window) is taken once.
    [ "$settle" = settle ] || return 0
    while :; do
        sleep 0.2
        take "$3.next"
        if cmp -s "$3" "$3.next"; then
            rm -f "$3.next"
            return 0
        fi
        mv "$3.next" "$3"
        tries=$((tries + 1))
        [ "$tries" -lt 25 ] || wk_fail "the picture $3 did not settle in five seconds"
    done
}
