#!/usr/bin/env bash
# The progress window of a long interactive uninstall, and its absence from a
# short one. A thread of the driver sends WM_NULL to the hidden main window
# every 20 ms for the whole run: it must answer every time within the five
# seconds after which Windows calls a window not responding, before, during
# and after the work.
#   long    a data folder of 20,000 files: the window appears, has no close
#           box and survives WM_CLOSE, SC_CLOSE and Alt+F4, its count grows
#           and never goes back, and it is gone before the restart question;
#   german  the same for a German user with the German module, as many
#           files: the step lines and the count are the module's (with
#           fewer, a fast machine removed them all before the window had
#           shown two counts);
#   small   the sample as installed, its scheduler not running: the work is
#           over within a second and the window never appears.
# wk-cases: long german small
# wk-timeout: 420
source "$(dirname "${BASH_SOURCE[0]}")/../gui_lib.sh"

case=${1:?usage: progress.sh long|german|small}
gui_begin "progress_$case"
wk_install_sample --register
case $case in
    long | german) files=20000 ;;
    small) files=0 ;;
    *) wk_fail "unknown case $case" ;;
esac
data_unix=$(wk_win_to_unix "$GUI_DATA")
if [ "$files" -gt 0 ]; then
    python3 "$WK_SOURCE_DIR/bench/gentree.py" "$data_unix" "$files" >/dev/null ||
        wk_fail "the data folder of $files files could not be made"
fi

# The text of string <id> in the German module's resource script.
german_text() {
    sed -n "s/^ *$1 \"\\(.*\\)\"\$/\\1/p" "$WK_SOURCE_DIR/tests/fixtures/deuwk32.rc"
}

wk_restart  # a session of its own, as after the installation
[ "$case" = small ] || gui_start_scheduler
started=$SECONDS
if [ "$case" = small ]; then
    gui_drive run --ping-main dialog ok box cancel
    # The window waits for a second of work. A loaded machine can make even
    # this work last longer (two programs start under Wine); then the window
    # may appear, but never before that second.
    work_ms=$(gui_get run box.after_ok_ms)
    seen=$(gui_get run progress.seen)
    echo "progress_small: the work took $work_ms ms, the window seen: $seen" >&2
    if [ "$work_ms" -lt 1000 ]; then
        gui_expect run progress.seen 0
    elif [ "$work_ms" -ge 1500 ]; then
        gui_expect run progress.seen 1
    fi
    gui_expect_shown run 2
else
    locale=$LC_ALL
    [ "$case" = german ] && locale=de_DE.UTF-8
    # A loaded machine may take minutes to remove 20,000 files from disk.
    GUI_LC_ALL=$locale WK_WINE_TIMEOUT=360 gui_drive run --await-window=WKSchedulerWindow --ping-main \
        dialog ok progress box cancel
    gui_expect run progress.found 1
    gui_expect run progress.caption "$GUI_DIALOG_CAPTION"
    gui_expect run progress.owner_is_main 1
    # WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_SETFONT, with
    # the WS_CLIPSIBLINGS and DS_3DLOOK that the system adds: no system menu,
    # so no close box.
    gui_expect run progress.style 0x94C000C4
    gui_expect run progress.closed_early 0
    gui_expect run progress.gone 1
    gui_expect run progress.count_decreased 0
    increasing=$(gui_get run progress.counts_increasing)
    [ "$increasing" -ge 2 ] || wk_fail "run: the count was read increasing $increasing times"
    last=$(gui_get run progress.count_last)
    [ "$last" -ge 1000 ] || wk_fail "run: the last count read was $last"
    # A count as the user's language writes it ("1,234 files removed").
    count_text=$(gui_get run progress.count_text)
    if [ "$case" = german ]; then
        format=$(german_text 1047) step=$(german_text 1044) question=$(german_text 1029)
    else
        format=$(gui_rc string 1047) step=$(gui_rc string 1044) question=$GUI_TEXT_1029
    fi
    [[ "$count_text" =~ ^[0-9][0-9.,]*"${format#%s}"$ ]] ||
        wk_fail "run: the count \"$count_text\" is not of the form \"$format\""
    grep -q -F -x "progress.step=$step" "$WK_HARNESS/run.report" ||
        wk_fail "run: no step line \"$step\""
    gui_expect run box.text "$question"
    gui_expect run box.progress_present 0
    gui_expect run shown 3
fi
echo "progress_$case: the driver's run took $((SECONDS - started)) s" >&2
grep -E "^(progress\.|main\.ping)" "$WK_HARNESS/run.report" >&2 || true
# SendMessageTimeout itself holds the limit of five seconds after which
# Windows calls a window not responding: a failure is a message not answered
# in time. (The slowest answer, main.ping_max_ms in the log, also holds the
# driver's own wait for the CPU on a loaded machine.)
gui_expect run main.ping_failures 0
pings=$(gui_get run main.pings)
[ "$pings" -ge 3 ] || wk_fail "run: only $pings answers of the main window"
gui_expect run exit_code 0
gui_expect_hidden_main run
[ ! -e "$data_unix" ] || wk_fail "the data folder is still there"
