#!/usr/bin/env bash
# A German user (LC_ALL=de_DE.UTF-8, so the abbreviated language name is
# DEU) with the German language module DEUWK32.dll in the system folder: the
# four descriptive texts of the dialog and the restart question are German,
# taken from the module, while the dialog's caption and both buttons stay as
# the executable's dialog template has them. The message box caption is the
# module's string 1024.
#
# Wine takes the user's locale from LC_ALL even when the glibc locale
# de_DE.UTF-8 is not installed. The expected texts are read from the
# module's resource script.
source "$(dirname "${BASH_SOURCE[0]}")/../gui_lib.sh"

gui_begin german
wk_install_sample

# The text of string <id> in the German module's resource script.
german_text() {
    sed -n "s/^ *$1 \"\\(.*\\)\"\$/\\1/p" "$WK_SOURCE_DIR/tests/fixtures/deuwk32.rc"
}
[ -n "$(german_text 1028)" ] || wk_fail "no string 1028 in tests/fixtures/deuwk32.rc"

GUI_LC_ALL=de_DE.UTF-8 gui_drive run locale dialog ok box cancel
gui_expect run locale.abbrev DEU
gui_expect run dialog.caption "$GUI_DIALOG_CAPTION"
gui_expect run dialog.ok OK
gui_expect run dialog.cancel Cancel
gui_expect run dialog.1005 "$(german_text 1028)"
gui_expect run dialog.1000 "$(german_text 1025)"
gui_expect run dialog.1002 "$(german_text 1026)"
gui_expect run dialog.1004 "$(german_text 1027)"
gui_expect run dialog.1001 "$GUI_PROGRAM"
gui_expect run dialog.1003 "$GUI_DATA"
gui_expect run box.caption "$(german_text 1024)"
gui_expect run box.text "$(german_text 1029)"
gui_expect run exit_code 0
gui_expect_hidden_main run
