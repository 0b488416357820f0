#!/usr/bin/env bash
# make bench: the uninstaller's benchmarks, in one interleaved run, written to
# build/bench/report.md and build/bench/removal.png (raw figures in
# results.json, every command and its output in run.log).
#
# Usage: tools/bench.sh [--quick] [--progress] [--analyse] [--cpu=N] [--keep]
#   --quick    a small run (2,000 and 20,000 files, fewer rounds): two minutes;
#              its report goes to build/bench/quick/, beside the full one
#   --progress only the progress window's cost: the real EXE against the build
#              without it (WK_LEAVE_OUT=progress) at 20,000 files, 5 rounds,
#              and the start-up; build/bench/progress/progress.md
#   --analyse  instead of the benchmarks, the evidence behind the removal
#              figures (bench/analyse.py): build/bench/analysis.md
#   --startup-only  only the start-up to the dialog, in the prefix of WK_ARCH
#              (win32 unless set): the full and the quick run call it with
#              WK_ARCH=win64 for the 64-bit prefix (results-win64.json)
#   --cpu=N    the CPU that the whole Wine session runs on (default: the last)
#   --keep     keep the bench prefix afterwards (build/bench/scenarios/bench)
#
# What it measures, on the same freshly generated trees in one Wine prefix
# (bench/run.py has the details, bench/report.py writes the report):
#   - the removal of a product data folder at 2,000, 20,000 and 100,000 files
#     by the uninstaller's own removal code (bench/remove.cpp), by the least
#     Win32 calls that can do it (bench/floor.c), by Wine's cmd /c rmdir /s /q,
#     by native rm -rf, and (every size) by the real WKUNINSTALL.EXE through a
#     scripted interactive uninstall of the sample installation;
#   - the peak memory of the bench program and of the real EXE at each size;
#   - at 20,000 files, the same uninstall by the EXE built without the log of
#     its runs (build/win32/bench/nolog), for what the log costs;
#   - the time from the start of WKUNINSTALL.EXE until its dialog exists,
#     against a minimal dialog program (bench/launch.c, bench/mindlg.c), in
#     the 32-bit prefix and, in a second prefix of its own, in the 64-bit one,
#     where the EXE runs under WOW64;
#   - the size of WKUNINSTALL.EXE, by feature: builds that leave out the
#     relocations, the stack protector, the folder pinning or the log each
#     (bench/size.py, in build/bench/size/), against the NSIS uninstaller.
#
# Why one CPU: on this kind of machine (a virtual one) a wake-up across CPUs
# costs tens of microseconds, and every Win32 file call under Wine is a
# request to the wineserver and back, so unpinned figures measure the
# hypervisor's wake-up latency more than either program. The whole session
# (wineserver, every Wine process, Xvfb, rm, the tree generator) runs on one
# CPU; a check at the smallest size repeats the removals unpinned.
#
# Why a RAM drive: the trees lie on drive R: of the prefix, a folder in
# /dev/shm (tmpfs), so the figures are those of the code, not of the disk
# (the disk of build/ is ext4 mounted with "discard": freeing the data block
# of a small file there costs more than all the rest of its removal, and
# varies much from run to run). A check at the smallest size repeats the
# removals on drive C: of the prefix, on that disk. The RAM folder is removed
# at the end.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bench_started=$SECONDS

quick=0
startup_only=0
progress=0
analyse=0
keep=0
cpu=$(($(nproc) - 1))
for arg in "$@"; do
    case $arg in
        --quick) quick=1 ;;
        --progress) progress=1 ;;
        --startup-only) startup_only=1 ;;
        --analyse) analyse=1 ;;
        --keep) keep=1 ;;
        --cpu=*) cpu=${arg#--cpu=} ;;
        -h|--help) sed -n '2,/^set -euo/p' "${BASH_SOURCE[0]}" | sed '$d' | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "bench.sh: unknown option $arg" >&2; exit 2 ;;
    esac
done

bash tools/install-deps.sh --bench

out=$root/build/bench
reports=$out
[ "$quick" -eq 0 ] || reports=$out/quick
[ "$progress" -eq 0 ] || reports=$out/progress
mkdir -p "$out" "$reports"
log=$out/build.log

say() {
    echo "bench: $*" >&2
}

# The Windows tree, with the bench programs and the driver.
say "building the Windows tree"
if [ ! -f build/win32/CMakeCache.txt ]; then
    cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
        -DCMAKE_BUILD_TYPE=MinSizeRel >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
fi
cmake --build build/win32 -j"$(nproc)" >>"$log" 2>&1 || { tail -40 "$log" >&2; exit 1; }
cmake --build build/win32 -j"$(nproc)" --target bench_programs >>"$log" 2>&1 ||
    { tail -40 "$log" >&2; exit 1; }
bench_bin=$root/build/win32/bench
driver=$root/build/win32/tests/gui/driver/WKDRIVER.EXE
# The same EXE without the progress window, for its cost (bench/progress.py).
noprogress=$out/noprogress
if [ ! -f "$noprogress/CMakeCache.txt" ]; then
    cmake -S . -B "$noprogress" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
        -DCMAKE_BUILD_TYPE=MinSizeRel -DWK_LEAVE_OUT=progress >>"$log" 2>&1 ||
        { tail -40 "$log" >&2; exit 1; }
fi
cmake --build "$noprogress" -j"$(nproc)" --target wkuninstall >>"$log" 2>&1 ||
    { tail -40 "$log" >&2; exit 1; }
for program in "$noprogress"/WKUNINSTALL.EXE "$bench_bin"/WKBREMOVE.EXE "$bench_bin"/WKBFLOOR.EXE "$bench_bin"/WKBPROBE.EXE \
    "$bench_bin"/WKBLAUNCH.EXE "$bench_bin"/WKBMINDLG.EXE "$driver"; do
    [ -f "$program" ] || { say "missing $program after the build"; exit 1; }
done

# The template prefix of the Wine test bed (made once, before any Xvfb).
WK_WINE_DIR=$root/build/native/wine bash tests/wine/make_template.sh 2>>"$log"

# From here on everything runs on one CPU.
taskset -p -c "$cpu" $$ >/dev/null

# The bench prefix: a copy of the template under build/bench, with its
# session kept alive (tests/wine/lib.sh).
# shellcheck source=tests/wine/lib.sh
source tests/wine/lib.sh
WK_WINE_DIR=$out  # the prefix goes to build/bench/scenarios/bench, HOME to build/bench/home
# wk_begin copies the template under the lock that make_template.sh takes to
# replace it; that lock lives beside the template, not in build/bench.
ln -sfn "$root/build/native/wine/template.lock" "$out/template.lock"
say "preparing the prefix and its session (CPU $cpu)"
wk_begin bench

ram=$(mktemp -d /dev/shm/wkbench.XXXXXX)
bench_on_exit() {
    local status=$?
    set +e
    rm -rf "$ram"
    if [ "$keep" -eq 1 ] && [ "$status" -eq 0 ]; then
        wk_session_stop
        wk_xvfb_stop
        say "the prefix is kept: $WK_PREFIX"
        exit 0
    fi
    (exit "$status")
    wk_on_exit
}
trap bench_on_exit EXIT

cp "$bench_bin"/*.EXE "$driver" "$WK_HARNESS/bin/"
ln -sfn "$ram" "$WK_PREFIX/dosdevices/r:"
mkdir -p "$WK_PREFIX/drive_c/WKBENCH"
wk_install_sample --data-folder 'R:\DATA' --bystanders none
cp "$noprogress/WKUNINSTALL.EXE" "$WK_HARNESS/WKUNNOPR.EXE"
locations=(--harness "$WK_HARNESS" --ram "$ram" --disk "$WK_PREFIX/drive_c/WKBENCH"
           --install "$WK_SAMPLE" --exe "$WK_EXE" --stand-ins "$WK_STAND_INS_DIR" --logs "$reports"
           --exe-without-progress "$WK_HARNESS/WKUNNOPR.EXE")
# The uninstaller without the log of its runs, for the log's cost.
log_cost=(--exe-nolog "$root/build/win32/bench/nolog/WKUNINSTALL.EXE")

if [ "$analyse" -eq 1 ]; then
    say "analysing (a minute or two)"
    python3 bench/analyse.py "${locations[@]}"
    say "analysis: $reports/analysis.md ($((SECONDS - bench_started)) s in all)"
    exit 0
fi

# A display of the bench's own. Windows of Wine's X11 driver are unmanaged:
# without a window manager a managed window that is hidden waits two seconds
# for an answer that never comes.
wk_xvfb_start
wk_reg_set 'HKCU\Software\Wine\X11 Driver' Managed REG_SZ N

if [ "$progress" -eq 1 ]; then
    say "measuring the progress window's cost"
    python3 bench/run.py "${locations[@]}" --out "$reports/results.json" --only-progress 1 \
        --rounds 5 --start-runs 4 || bench_failed=1
    python3 bench/progress.py --results "$reports/results.json" --out "$reports/progress.md" ||
        bench_failed=1
    say "report: $reports/progress.md ($((SECONDS - bench_started)) s in all)"
    [ -z "${bench_failed:-}" ] || { say "some measurements failed: see $reports/run.log"; exit 1; }
    exit 0
fi

if [ "$quick" -eq 1 ]; then
    plan=(--sizes 2000,20000 --rounds 3 --large-rounds 3 --start-runs 4 --unpinned-check 0
          --disk-check 0)
    start_plan=(--rounds 3 --start-runs 4)
else
    plan=(--sizes 2000,20000,100000 --rounds 4 --large-rounds 3 --start-runs 8)
    start_plan=(--rounds 4 --start-runs 8)
fi

if [ "$startup_only" -eq 1 ]; then
    say "measuring the start-up in the $WK_ARCH prefix"
    python3 bench/run.py "${locations[@]}" --out "$reports/results-$WK_ARCH.json" --only-start 1 \
        "${start_plan[@]}" || { say "some measurements failed: see $reports/run-$WK_ARCH.log"; exit 1; }
    exit 0
fi
say "measuring (every line is one job; the order is shuffled in each round)"
python3 bench/run.py "${locations[@]}" "${log_cost[@]}" --out "$reports/results.json" "${plan[@]}" ||
    bench_failed=1

# The start-up in the 64-bit prefix, where nearly every user runs the EXE: a
# prefix and a session of its own, on the same CPU.
say "measuring the start-up in the 64-bit prefix"
quick_flag=()
[ "$quick" -eq 0 ] || quick_flag=(--quick)
WK_ARCH=win64 bash tools/bench.sh --startup-only --cpu="$cpu" "${quick_flag[@]}" || bench_failed=1

say "building the size variants (the EXE without each protection)"
size_jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
python3 bench/size.py --source "$root" --build "$out/size" --exe "$WK_EXE" \
    --out "$reports/size.json" --jobs "$size_jobs" >>"$log" 2>&1 ||
    { tail -40 "$log" >&2; exit 1; }

python3 bench/progress.py --results "$reports/results.json" --out "$reports/progress.md" ||
    bench_failed=1
python3 bench/report.py --results "$reports/results.json" --exe "$WK_EXE" \
    --results64 "$reports/results-win64.json" \
    --size "$reports/size.json" \
    --template bench/report.md.in --out "$reports" --seconds $((SECONDS - bench_started)) \
    --quick "$quick"
if command -v gnuplot >/dev/null; then
    (cd "$reports" && gnuplot "$root/bench/removal.gp")
fi
say "report: $reports/report.md, plot: $reports/removal.png ($((SECONDS - bench_started)) s in all)"
[ -z "${bench_failed:-}" ] || { say "some measurements failed: see $reports/run.log"; exit 1; }
