#!/usr/bin/env bash
# Every way of declining the confirmation dialog changes nothing: Cancel,
# Escape after clearing the check box, and the close box of the caption.
# Each run ends with exit code 0 and leaves the prefix as it was: after each
# run the files and the uninstaller's registry keys are compared with the
# state before (tests/wine/lib.sh snapshots, while the session runs), and
# after the last one every file and the whole registry, as the wineserver
# saves it.
# wk-prefixes: win32 win64
source "$(dirname "${BASH_SOURCE[0]}")/../gui_lib.sh"

gui_begin decline
wk_install_sample
gui_full_snapshot before
gui_new_session
gui_live_snapshot live-before

# label: driver steps after the dialog has opened
cases=(
    'cancel:cancel'
    'untick-then-escape:untick escape'
    'close-box:close'
)
for case in "${cases[@]}"; do
    label=${case%%:*}
    read -r -a steps <<<"${case#*:}"
    gui_drive "$label" dialog "${steps[@]}"
    gui_expect "$label" "${steps[-1]}.closed" 1
    gui_expect "$label" exit_code 0
    gui_expect "$label" shown 1
    gui_expect_hidden_main "$label"
    gui_live_snapshot "live-after-$label"
    wk_expect_no_changes live-before "live-after-$label"
done
gui_expect untick-then-escape untick.check 0

gui_full_snapshot after
wk_expect_no_changes before after
