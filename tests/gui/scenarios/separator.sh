#!/usr/bin/env bash
# The count of the progress window in the user's language, under the
# program's own code page: a French user, whose thousands separator is a
# no-break space, a character of two bytes in UTF-8. GetLocaleInfoA gives it
# in the locale's code page (1252, the lone byte 0xA0) unless asked for the
# program's; the window must show the no-break space itself, never the
# replacement character that a lone 0xA0 becomes in UTF-8.
#   french  5,000 files in the data folder, the sample otherwise as installed.
# wk-cases: french
source "$(dirname "${BASH_SOURCE[0]}")/../gui_lib.sh"

case=${1:?usage: separator.sh french}
[ "$case" = french ] || wk_fail "unknown case $case"
gui_begin "separator_$case"
wk_install_sample --register
data_unix=$(wk_win_to_unix "$GUI_DATA")
python3 "$WK_SOURCE_DIR/bench/gentree.py" "$data_unix" 5000 >/dev/null ||
    wk_fail "the data folder of 5,000 files could not be made"

wk_restart  # a session of its own, as after the installation
gui_start_scheduler
GUI_LC_ALL=fr_FR.UTF-8 WK_WINE_TIMEOUT=240 gui_drive run --await-window=WKSchedulerWindow \
    dialog ok progress box cancel
gui_expect run progress.found 1
last=$(gui_get run progress.count_last)
[ "$last" -ge 1000 ] || wk_fail "run: the last count read was $last, no thousands to separate"
# The driver reports the window's texts as Unicode, in UTF-8.
count_text=$(gui_get run progress.count_text_thousands)
format=$(gui_rc string 1047)
nbsp=$'\xc2\xa0'
[[ "$count_text" =~ ^[0-9]${nbsp}[0-9]{3}"${format#%s}"$ ]] ||
    wk_fail "run: the count \"$count_text\" does not separate its thousands with a no-break space"
gui_expect run exit_code 0
