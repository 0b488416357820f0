#!/usr/bin/env bash
# The test bed's own eyes in the 64-bit prefix: a value written through the
# 32-bit view of the registry (where the 32-bit EXE reads and writes) shows
# in both kinds of snapshot as HKLM, one written through the 64-bit view as
# HKLM64, and a COM class registered by the 32-bit tool as the class of
# HKLM\Software\Classes that the EXE sees. Were the 64-bit view not
# snapshotted, or the two views mixed up, every 64-bit scenario would pass
# whatever the EXE did there.
# wk-prefixes: win64
source "$(dirname "$0")/../lib.sh"

wk_begin registry_views
KEY='Software\Kestrova\Waypoint Keeper'
RUN='Software\Microsoft\Windows\CurrentVersion\Run'
WK_SNAPSHOT_KEYS+=("$WK_HOOK_CLSID_KEY" "$WK_HOOK_PROGID_KEY")

wk_install_sample --register
wk_snapshot before
wk_reg add "HKLM\\$KEY" /v Seen32 /d 32 /f >/dev/null
wk_wine reg add "HKLM\\$KEY" /v Seen64 /d 64 /f /reg:64 >/dev/null
wk_wine reg add "HKLM\\$RUN" /v Seen64 /d 64 /f /reg:64 >/dev/null
wk_snapshot after
wk_expect_changes before after <<CHANGES
+ value HKLM\\$KEY: Seen32
+ key HKLM64\\Software\\Kestrova
+ key HKLM64\\$KEY
+ value HKLM64\\$KEY: Seen64
+ value HKLM64\\$RUN: Seen64
CHANGES

# The saved registry, as the GUI scenarios' full snapshots read it.
wk_session_stop
saved=$WK_SNAPSHOTS/saved
python3 "$WK_SNAPSHOT_PY" saved-registry "$WK_PREFIX" >"$saved"
expect_entry() {
    grep -q -x -F "$1" "$saved" || wk_fail "the saved registry has no entry [$1]"
}
expect_entry "$(printf 'value\tHKLM\\%s: Seen32\t"32"' "$KEY")"
expect_entry "$(printf 'value\tHKLM64\\%s: Seen64\t"64"' "$KEY")"
expect_entry "$(printf 'value\tHKLM64\\%s: Seen64\t"64"' "$RUN")"
expect_entry "$(printf 'key\t%s\\InprocServer32\t' "$WK_HOOK_CLSID_KEY")"
expect_entry "$(printf 'key\t%s\t' "$WK_HOOK_PROGID_KEY")"
if grep -q -i -F 'Wow6432Node\Kestrova' "$saved"; then
    wk_fail "the saved registry names the 32-bit view by its place in system.reg"
fi
