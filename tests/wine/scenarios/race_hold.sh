#!/usr/bin/env bash
# Another program races a whole interactive uninstall (data removal chosen)
# and tries to turn it against a bystander's files: while the uninstaller
# empties the data folder's First, which holds 200 subfolders S000..S199 of
# a few files each, a Win32 racer (race/wkracer.exe) renames every
# subfolder it can into C:\RaceAway, and a Linux-side helper
# (race/linker.py) at once puts a symbolic link to the bystander folder
# C:\Bystanders\B<n> in the place of each S<n> renamed away. The racer
# starts as soon as S000 is gone, that is while First's listing is open.
#
# The cases:
#   held      the real WKUNINSTALL.EXE: every folder is held open while it
#             is emptied, so the racer's rename is refused or the link is
#             seen once the folder is held; every bystander file stays
#             byte-identical.
#   unheld    WKUNHELD.EXE, the same program built without the holds (never
#             shipped): a folder swapped between the listing and the descent
#             is entered through the link, and the bystander's files go.
#             Fails when nothing is lost. Not a ctest case: whether files go
#             depends on timing, although here 213 or 216 of the 600 went in
#             every run. Run it by hand:
#             bash tests/wine/scenarios/race_hold.sh unheld
# wk-cases: held
source "$(dirname "$0")/../lib.sh"

case_name=${1:?"usage: race_hold.sh held|unheld"}
case $case_name in
    held) exe=$WK_EXE ;;
    unheld) exe=$WK_WIN32_DIR/tests/wine/race/WKUNHELD.EXE ;;
    *) echo "unknown case $case_name" >&2; exit 2 ;;
esac
wk_begin "race_hold_$case_name"

WK_DRIVER=$WK_WIN32_DIR/tests/gui/driver/WKDRIVER.EXE
WK_RACER=$WK_WIN32_DIR/tests/wine/race/wkracer.exe
for program in "$exe" "$WK_DRIVER" "$WK_RACER"; do
    [ -f "$program" ] || wk_fail "no $program: build the win32 tree"
done
cp "$WK_DRIVER" "$WK_RACER" "$WK_HARNESS/bin/"

PROGRAM='C:\Program Files\Kestrova\Waypoint Keeper'
DATA="$PROGRAM\\Data"
SUBFOLDERS=200
wk_install_sample --exe "$exe" --program-folder "$PROGRAM" --data-folder "$DATA"

first=$(wk_win_to_unix "$DATA\\First")
drive_c=$WK_PREFIX/drive_c
bystanders=$drive_c/Bystanders
away=$drive_c/RaceAway
mkdir -p "$away"
for ((n = 0; n < SUBFOLDERS; n++)); do
    printf -v id '%03d' "$n"
    mkdir -p "$first/S$id" "$bystanders/B$id"
    for f in 1 2 3; do
        echo "checkpoint $id.$f of the product" >"$first/S$id/CP$f.DAT"
        echo "another program's file $id.$f" >"$bystanders/B$id/KEEP$f.TXT"
    done
done

# bystander_state: every bystander file with its hash, and every folder.
bystander_state() {
    (cd "$bystanders" && find . -type f -exec sha256sum {} + | LC_ALL=C sort -k2 &&
        find . -type d | LC_ALL=C sort)
}
bystander_state >"$WK_SNAPSHOTS/bystanders.before"

# The Linux side first, then the Win32 racer, each ready before the run.
python3 "$WK_SOURCE_DIR/tests/wine/race/linker.py" "$away" "$first" "$bystanders" \
    "$WK_HARNESS/linker.ready" "$WK_HARNESS/linker.log" 2>"$WK_HARNESS/linker.err" &
linker_pid=$!
# wk_on_exit reads the scenario's exit status first: hand it on.
trap 'status=$?; set +e; kill "$linker_pid" 2>/dev/null; (exit $status); wk_on_exit' EXIT
waited=0
until [ -s "$WK_HARNESS/linker.ready" ]; do
    kill -0 "$linker_pid" 2>/dev/null || wk_fail "the linker ended: $(cat "$WK_HARNESS/linker.err")"
    [ "$waited" -lt 100 ] || wk_fail "the linker was not ready after 10 s"
    sleep 0.1
    waited=$((waited + 1))
done
wk_start_background racer.ready 'W:\bin\wkracer.exe' "$DATA\\First" 'C:\RaceAway' S000 \
    'W:\racer.ready' 'W:\racer.stop'

report=$WK_HARNESS/run.report
rc=0
wk_wine 'W:\bin\WKDRIVER.EXE' --timeout=60000 \
    '"C:\windows\WKUNINSTALL.EXE"' dialog ok box cancel | tr -d '\r' >"$report" || rc=$?
grep -q '^exit_code=0$' "$report" || wk_fail "the driver ended with status $rc; its report:
$(cat "$report")"

# Stop the racer and wait for its line, then end the linker.
echo stop >"$WK_HARNESS/racer.stop"
waited=0
until grep -q '^swapped=' "$WK_HARNESS/background.log" 2>/dev/null; do
    [ "$waited" -lt 300 ] || wk_fail "the racer did not end: $(cat "$WK_HARNESS/background.log")"
    sleep 0.1
    waited=$((waited + 1))
done
kill "$linker_pid" 2>/dev/null || true
racer=$(grep '^swapped=' "$WK_HARNESS/background.log" | tr -d '\r')
links=$(grep -cv taken "$WK_HARNESS/linker.log" || true)

bystander_state >"$WK_SNAPSHOTS/bystanders.after"
# A file line (hash and path) of before that after lacks: a file lost or changed.
lost=$(grep -v '^\.' "$WK_SNAPSHOTS/bystanders.before" |
    grep -cvxFf "$WK_SNAPSHOTS/bystanders.after" || true)
total=$(grep -vc '^\.' "$WK_SNAPSHOTS/bystanders.before")
wk_log "racer: $racer; links put in place: $links; bystander files lost: $lost of $total"

[[ $racer == *started=1* ]] || wk_fail "the racer never saw the uninstaller start: $racer"
swapped=${racer#swapped=}
swapped=${swapped%% *}
case $case_name in
    held)
        # The race was on: folders were swapped for links during the run.
        [ "$swapped" -gt 0 ] && [ "$links" -gt 0 ] ||
            wk_fail "no folder was swapped ($racer; $links links): the race did not happen"
        diff "$WK_SNAPSHOTS/bystanders.before" "$WK_SNAPSHOTS/bystanders.after" >&2 ||
            wk_fail "bystander files changed: $lost of $total lost"
        ;;
    unheld)
        echo "unheld: $lost of $total bystander files lost ($racer; $links links)"
        [ "$lost" -gt 0 ] || wk_fail "without the holds no bystander file was lost: the race did not show"
        ;;
esac
