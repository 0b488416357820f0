#!/usr/bin/env bash
# Makes the README pictures from the real WKUNINSTALL.EXE:
#   docs/screenshots/dialog.png            the confirmation dialog
#   docs/screenshots/restart-question.png  the restart question
#   docs/screenshots/progress.png          the progress window, during the
#                                          removal of 20,000 files
#
# The uninstaller runs on the sample installation in a prefix of its own
# (build/screenshots/prefix), inside a Wine virtual desktop on an X server of
# its own (Xvfb), so the pictures do not depend on the user's screen, theme
# or window manager. The driver (tests/gui/driver) waits for each window,
# the picture is cut out of the desktop at the window's own rectangle, and
# then the driver answers: OK in the dialog, Cancel at the question.
# The pictures are committed on purpose; run `make screenshots` after a
# change of the dialog or of its texts.
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$source_dir/tests/gui/gui_lib.sh"

out=$source_dir/docs/screenshots
work=$source_dir/build/screenshots

gui_showcase_begin "$work"
gui_showcase_display own
wk_install_sample >/dev/null
# A data folder of 20,000 files: a removal long enough for the progress window.
python3 "$source_dir/bench/gentree.py" \
    "$(wk_win_to_unix 'C:\Program Files\Kestrova\Waypoint Keeper\Data')" 20000 >/dev/null

report=$work/driver.report
gui_showcase_drive "$report" --timeout=60000 "$WK_EXE_WIN" \
    dialog 'wait:W:\dialog.taken' ok progress box 'wait:W:\box.taken' cancel
mkdir -p "$out"

gui_await_report "$report" dialog.main_x11_window
gui_window_picture "$report" dialog "$out/dialog.png"
: >"$WK_HARNESS/dialog.taken"

# The progress window, once its count has shown for a moment.
gui_await_report "$report" progress.main_x11_window
sleep 1.5
gui_window_picture "$report" progress "$out/progress.png" once

gui_await_report "$report" box.main_x11_window
gui_window_picture "$report" box "$out/restart-question.png"
: >"$WK_HARNESS/box.taken"

gui_await_report "$report" exit_code
wait "$GUI_DRIVER_PID" || wk_fail "the driver failed: $(cat "$report")"
for picture in dialog.png progress.png restart-question.png; do
    echo "docs/screenshots/$picture: $(identify -format '%wx%h' "$out/$picture")"
done
# The prefix has served its purpose.
wk_session_stop
[ -n "${WK_KEEP:-}" ] || rm -rf "$work"
