#!/usr/bin/env bash
# The hardened EXE at work: its stack protector ends a process whose guard
# was overwritten, and it still runs where the system reports Windows 98.
# (That its relocations cover every absolute address is proven statically:
# Wine never moves a program's own EXE, see docs/wine-notes.md.)
#   stack_guard  wkguard.exe, built like the EXE with its guard and seed: a
#                copy that fits returns, an overrun ends the process at once
#                with 0xC0000409, and two processes have different guards
#   win98        with HKCU\Software\Wine Version=win98: the cleanup run and an
#                interactive run on the sample make their usual changes
# wk-cases: stack_guard win98
source "$(dirname "$0")/../lib.sh"

case_name=${1:?"usage: hardened_exe.sh <case>"}
wk_begin "hardened_exe_$case_name"

# wk_expect_launch_exit <command line> <full exit code>: wk_launch, and the
# child's exit code as the launcher read it (the shell sees only 8 bits).
wk_expect_launch_exit() {
    wk_launch "$1"
    local code
    code=$(sed -n 's/^wklaunch: exit code \([0-9]*\)\r*$/\1/p' "$WK_HARNESS/launch.log")
    wk_assert_eq "the exit code of [$1]" "$2" "$code"
}

case $case_name in
    stack_guard)
        cp "$WK_WIN32_DIR/tests/wine/progs/wkguard.exe" "$WK_HARNESS/bin/"
        out=$(wk_wine 'W:\bin\wkguard.exe' copy 0123456789abcde | tr -d '\r')
        wk_assert_eq "the output of a copy that fits" returned "$out"
        wk_expect_launch_exit '"W:\bin\wkguard.exe" copy 0123456789abcdef0123456789abcdef' \
            3221226505
        if grep -q returned "$WK_HARNESS/launch.log"; then
            wk_fail "the overrun function returned: $(cat "$WK_HARNESS/launch.log")"
        fi
        first=$(wk_wine 'W:\bin\wkguard.exe' guard | tr -d '\r')
        second=$(wk_wine 'W:\bin\wkguard.exe' guard | tr -d '\r')
        [[ $first =~ ^guard\ [0-9a-f]{6}00$ ]] || wk_fail "unexpected guard: [$first]"
        [ "$first" != "$second" ] || wk_fail "two processes had the same guard: $first"
        [ "$first" != "guard 00000000" ] || wk_fail "the guard was never seeded"
        ;;
    win98)
        wk_reg_set 'HKCU\Software\Wine' Version REG_SZ win98
        # Cleanup mode, then an interactive run that finds no data folder
        # recorded (see switches.sh): each makes exactly its usual changes.
        wk_install_sample --bystanders root,sibling
        wk_reg_delete_value "$WK_SETTINGS_KEY" DataFolder
        wk_leave_only_hook_library 'C:\Program Files\Kestrova\Waypoint Keeper'
        wk_snapshot before
        wk_launch "\"$WK_EXE_WIN\" /C"
        wk_assert_eq "the exit code of the cleanup run" 0 "$WK_RC"
        wk_snapshot after
        wk_expect_changes before after < <(
            wk_expected_hook_library_cleanup 'C:\Program Files\Kestrova\Waypoint Keeper' no-data
        )
        wk_install_sample --bystanders root,sibling
        wk_reg_delete_value "$WK_SETTINGS_KEY" DataFolder
        wk_snapshot before
        wk_launch "\"$WK_EXE_WIN\""
        wk_assert_eq "the exit code of the interactive run" 0 "$WK_RC"
        wk_snapshot after
        wk_expect_changes before after < <(wk_expected_entry_removal)
        ;;
    *) wk_fail "unknown case $case_name" ;;
esac
