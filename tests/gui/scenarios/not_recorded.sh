#!/usr/bin/env bash
# A product whose folders are not both recorded is not uninstalled: with the
# value DataFolder or the value InstallFolder missing, the uninstaller shows
# no window at all, only takes the product's entry out of Add/Remove
# Programs, changes nothing else (every file and the whole registry, by full
# snapshots) and ends with exit code 0.
#
# "No window" is seen from both sides: the driver sees no top-level window
# of the uninstaller become visible, and the X server maps no window during
# the run, while it does see the hidden main window's X window being created
# (so it was watching). The main window lives for a moment only here, too
# short for the driver to be sure to see it.
source "$(dirname "${BASH_SOURCE[0]}")/../gui_lib.sh"

gui_begin not_recorded

for missing in DataFolder InstallFolder; do
    wk_install_sample
    wk_reg_delete_value "$WK_SETTINGS_KEY" "$missing"
    gui_full_snapshot "before-$missing"
    gui_new_session
    gui_drive "no-$missing"
    gui_expect "no-$missing" exit_code 0
    gui_expect "no-$missing" shown 0
    gui_expect "no-$missing" main.visible_ever 0
    gui_xwatch_expect "no-$missing" created 1
    gui_xwatch_expect "no-$missing" maps 0
    gui_full_snapshot "after-$missing"
    wk_expect_changes "before-$missing" "after-$missing" <<EXPECTED
- key $WK_UNINSTALL_ENTRY
- value $WK_UNINSTALL_ENTRY: DisplayName
- value $WK_UNINSTALL_ENTRY: UninstallString
- value $WK_UNINSTALL_ENTRY: QuietUninstallString
EXPECTED
    gui_new_session
done
