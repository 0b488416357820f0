#!/usr/bin/env bash
# The signed release at work: the EXE that `make release` signed (the
# fixture release.make, named by WK_SIGNED_EXE) installed as the product's
# installer places it, then a whole quiet uninstall ("/Q", nothing shown,
# nothing held): exit code 0, and every change one that the build's EXE
# makes, the program folder and the product's record gone at once, every
# bystander byte-identical. The signature is data behind the image; Windows
# never loads it, and neither may it change what the program does.
source "$(dirname "${BASH_SOURCE[0]}")/../wine/lib.sh"

[ -f "${WK_SIGNED_EXE:-}" ] ||
    wk_fail "no signed EXE at [${WK_SIGNED_EXE:-}]: run the test release.make first"
WK_EXE=$WK_SIGNED_EXE
PROGRAM='C:\Program Files\Kestrova\Waypoint Keeper'
DATA="$PROGRAM\\Data"

wk_begin release_wine_signed
# The snapshots cover the hook library's COM registration too.
WK_SNAPSHOT_KEYS+=("$WK_HOOK_CLSID_KEY" "$WK_HOOK_PROGID_KEY")

# Without the dot-file bystander, which would keep the program folder.
wk_install_sample --register --bystanders beside,parent,root,sibling
cmp -s "$WK_SIGNED_EXE" "$(wk_win_to_unix "$WK_EXE_WIN")" ||
    wk_fail "the installed $WK_EXE_WIN is not the signed EXE"
wk_snapshot before
wk_run_uninstaller /Q
wk_assert_eq "the exit code of /Q" 0 "$WK_RC"
wk_assert_no_value "$WK_RUNONCE_KEY" WKCleanup
wk_snapshot after

wk_expect_changes before after < <(
    wk_expected_kill_request
    wk_expected_record_removal
    wk_expected_com_removal
    wk_expected_program_files "$PROGRAM"
    wk_expected_data_removal "$DATA"
    echo "- dir $PROGRAM"
    echo '- file C:\WKINFO.TXT'
    wk_expected_settings_removal
)
