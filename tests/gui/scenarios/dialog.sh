#!/usr/bin/env bash
# The confirmation dialog as the user sees it, with the real WKUNINSTALL.EXE
# and the sample installation: caption, buttons, the four texts of the
# string table, the two folders exactly as the registry records them, the
# check box ticked; its client area at the top-left corner of the hidden
# main window's client area (the template's position 0, 0 is taken relative
# to the owner's client area); and the main window "WKUninstall", there for
# the whole run, never visible.
#
# The folders are read back in two runs: as the sample records them, and
# with a final backslash on both, which the dialog shows unchanged.
source "$(dirname "${BASH_SOURCE[0]}")/../gui_lib.sh"

gui_begin dialog
wk_install_sample

# check_dialog <label> <program folder> <data folder>
check_dialog() {
    local label=$1
    gui_drive "$label" dialog cancel
    gui_expect "$label" dialog.found 1
    gui_expect "$label" dialog.caption "$GUI_DIALOG_CAPTION"
    gui_expect "$label" dialog.ok OK
    gui_expect "$label" dialog.cancel Cancel
    gui_expect "$label" dialog.1005 "$GUI_TEXT_1028"
    gui_expect "$label" dialog.1000 "$GUI_TEXT_1025"
    gui_expect "$label" dialog.1001 "$2"
    gui_expect "$label" dialog.1002 "$GUI_TEXT_1026"
    gui_expect "$label" dialog.1003 "$3"
    gui_expect "$label" dialog.1004 "$GUI_TEXT_1027"
    gui_expect "$label" dialog.check 1
    gui_expect "$label" dialog.main_present 1
    gui_expect "$label" dialog.main_visible 0
    gui_expect "$label" dialog.at_main_client 1
    # The owner stands where the main window was created, (100, 150), and
    # the dialog's frame lies around its client area.
    local origin
    origin=$(gui_get "$label" dialog.main_client_origin)
    [ "${origin%,*}" -gt 100 ] && [ "${origin#*,}" -gt 150 ] ||
        wk_fail "$label: the main window's client area starts at $origin, not inside (100, 150)"
    gui_expect "$label" cancel.closed 1
    gui_expect "$label" exit_code 0
    gui_expect_hidden_main "$label"
}

check_dialog as-recorded "$GUI_PROGRAM" "$GUI_DATA"

wk_reg_set "$WK_SETTINGS_KEY" InstallFolder REG_SZ "$GUI_PROGRAM\\"
wk_reg_set "$WK_SETTINGS_KEY" DataFolder REG_SZ "$GUI_DATA\\"
check_dialog final-backslash "$GUI_PROGRAM\\" "$GUI_DATA\\"
