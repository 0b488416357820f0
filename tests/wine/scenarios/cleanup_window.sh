#!/usr/bin/env bash
# A window titled "WKUninstall" (an interactive run in progress) makes every
# start end at once with exit code 0 and change nothing: "/C", "/S /C", "-C"
# and a start without switches, which would otherwise open the confirmation
# dialog (so a fault here shows as a timeout of that run).
#
# The window is a hidden top-level window of another program (wkwindow.exe),
# created through the null display driver of the template.
source "$(dirname "$0")/../lib.sh"

wk_begin cleanup_window
wk_install_sample --bystanders root,sibling
wk_start_background window.ready 'W:\bin\wkwindow.exe' WKUninstall 'W:\window.ready' 200

wk_snapshot before
for switches in '/C' '/S /C' '-C' ''; do
    WK_WINE_TIMEOUT=60 wk_launch "\"$WK_EXE_WIN\"${switches:+ $switches}"
    wk_assert_eq "the exit code with the window present and [$switches]" 0 "$WK_RC"
    wk_snapshot after
    wk_expect_no_changes before after
done
