# shellcheck shell=bash disable=SC2034
# Whole interactive uninstalls under Wine: the real WKUNINSTALL.EXE started
# by WKDRIVER.EXE (tests/gui/driver), which confirms the dialog and answers
# the message boxes, with the null display driver of the template prefix.
# Sourced by the scenarios that run the dialog; it sources tests/gui/gui_lib.sh
# (and so tests/wine/lib.sh), whose driver helpers and texts it uses. Call
# wk_interactive_begin after wk_begin.
#
# The scenario sets PROGRAM and DATA, the folders as the sample records them;
# the dialog must show exactly those.
source "$(dirname "${BASH_SOURCE[0]}")/../gui/gui_lib.sh"

WK_DRIVER=$WK_WIN32_DIR/tests/gui/driver/WKDRIVER.EXE
WK_PROGS2_DIR=$WK_WIN32_DIR/tests/wine/progs2

# wk_interactive_begin: the driver and wkopen.exe in W:\bin, and snapshots that
# cover the hook library's COM registration.
wk_interactive_begin() {
    [ -f "$WK_DRIVER" ] || wk_fail "no $WK_DRIVER: build the win32 tree"
    [ -f "$WK_PROGS2_DIR/wkopen.exe" ] || wk_fail "no $WK_PROGS2_DIR/wkopen.exe: build the win32 tree"
    cp "$WK_DRIVER" "$WK_PROGS2_DIR/wkopen.exe" "$WK_HARNESS/bin/"
    # The snapshots cover the hook library's COM registration too, and leave
    # out the volatile key in which Wine's user32 keeps a session's system
    # parameters (it appears the first time a program of the session handles
    # the mouse, as the dialog does when the driver clicks its buttons).
    WK_SNAPSHOT_KEYS=(-x 'Temporary System Parameters' "${WK_SNAPSHOT_KEYS[@]}"
        "$WK_HOOK_CLSID_KEY" "$WK_HOOK_PROGID_KEY")
}

# The executable's own texts, as the user must see them (read by gui_lib.sh
# from the resource script).
CAPTION=$GUI_DIALOG_CAPTION
TEXT_1025=$GUI_TEXT_1025
TEXT_1026=$GUI_TEXT_1026
TEXT_1027=$GUI_TEXT_1027
TEXT_1028=$GUI_TEXT_1028
TEXT_1029=$GUI_TEXT_1029
# The system folder as the EXE names it (GetSystemDirectoryA): under WOW64
# too, where its files lie in WK_SYSTEM_FILES (C:\windows\syswow64).
SYSTEM_FOLDER='C:\windows\system32'
# How Add/Remove Programs starts the uninstaller: its UninstallString.
UNINSTALL_COMMAND='"C:\windows\WKUNINSTALL.EXE"'

# module_text <resource script> <id>: the text of string <id> in a string
# table of tests/fixtures (UTF-8, as the driver reports texts).
module_text() {
    local text
    text=$(sed -n "s/^ *$2 \"\\(.*\\)\"\$/\\1/p" "$WK_SOURCE_DIR/tests/fixtures/$1")
    [ -n "$text" ] || wk_fail "no string $2 in tests/fixtures/$1"
    printf '%s\n' "$text"
}

# ----------------------------------------------------------------------------
# The driver

# drive <label> <current folder> [--driver-option...] <command line> <step>...:
# runs the driver, and so the uninstaller, with this current folder (a Windows
# path); its report goes to W:\<label>.report (the driver reads the texts as
# Unicode and reports them in UTF-8, whatever the code page).
drive() {
    gui_drive_in "$@"
}

# report_get <label> <key> [<n>], expect <label> <key> <expected> [<n>] and
# expect_buttons <label> <n> <id>...: gui_get, gui_expect, gui_expect_buttons.
report_get() {
    gui_get "$@"
}
expect() {
    gui_expect "$@"
}
expect_buttons() {
    gui_expect_buttons "$@"
}

# The dialog as the run saw it: the folders as recorded, the check box ticked,
# and the descriptive texts given (default: the executable's own).
expect_dialog() {
    local label=$1
    expect "$label" dialog.caption "$CAPTION"
    expect "$label" dialog.1000 "${2:-$TEXT_1025}"
    expect "$label" dialog.1001 "$PROGRAM"
    expect "$label" dialog.1002 "${3:-$TEXT_1026}"
    expect "$label" dialog.1003 "$DATA"
    expect "$label" dialog.1004 "${4:-$TEXT_1027}"
    expect "$label" dialog.1005 "${5:-$TEXT_1028}"
    expect "$label" dialog.check 1
    expect "$label" ok.closed 1
}

# The restart question (the n-th box of the run), answered with Cancel.
expect_restart_question() {
    local label=$1 box=$2
    expect "$label" box.caption "${3:-$CAPTION}" "$box"
    expect "$label" box.text "${4:-$TEXT_1029}" "$box"
    expect_buttons "$label" "$box" 1 2
    expect "$label" cancel.closed 1
    expect "$label" exit_code 0
}

# ----------------------------------------------------------------------------
# Programs of the product and of the test bed

# start_scheduler: the product's scheduler, started from the program folder
# as the Run value starts it; SCHEDULER_PID is its process. The driver's
# --await-window=WKSchedulerWindow waits until its window exists.
start_scheduler() {
    (cd "$WK_HARNESS" && exec wine "$PROGRAM\\WKSCHED.EXE") >"$WK_HARNESS/scheduler.log" 2>&1 &
    SCHEDULER_PID=$!
}

# is_running <pid>: the process exists and has not ended (an ended child that
# has not been waited for yet is a zombie, state Z).
is_running() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [ "${stat%% *}" != Z ]
}

# The scheduler has ended by itself (through its window's WM_CLOSE) with exit
# code 0. The uninstaller waited for "/KILL", which waited for the scheduler,
# so at most the last moment of its exit is left to wait for.
expect_scheduler_ended() {
    local waited=0
    while is_running "$SCHEDULER_PID"; do
        [ "$waited" -lt 100 ] || wk_fail "the scheduler still runs 10 s after the uninstall"
        sleep 0.1
        waited=$((waited + 1))
    done
    local code=0
    wait "$SCHEDULER_PID" || code=$?
    wk_assert_eq "the scheduler's exit code" 0 "$code"
}

