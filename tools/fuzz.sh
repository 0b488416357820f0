#!/usr/bin/env bash
# Builds the removal fuzzer with clang in build/fuzz and runs it for a bounded
# time. The fuzz input, read as a stream of choices, picks a removal operation
# (EmptyFolder, PruneEmptyFolders, RemoveDataFolders, RemoveShortcuts,
# UninstallProduct) and the random machine it runs on; any broken invariant,
# buffer overrun or undefined behaviour aborts the run and leaves the input in
# build/fuzz/crash-*.
#
#   tools/fuzz.sh [seconds]       default 60, or WK_FUZZ_SECONDS
#   build/fuzz/removal_fuzzer build/fuzz/crash-<id>    replays one input
#
# The corpus grows in build/fuzz/corpus; the seed inputs are made here, one
# set per operation, from a fixed pseudo-random stream.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-${WK_FUZZ_SECONDS:-60}}
build="$root/build/fuzz"

bash "$root/tools/install-deps.sh" --fuzz
clang_version=$(cat "$root/cmake/clang_version.txt")

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root/tests/property/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_COMPILER="clang++-$clang_version" >/dev/null
fi
cmake --build "$build" -j"$(nproc)" -- --no-print-directory >/dev/null

# Seeds: for each operation four inputs of 256 bytes whose first byte selects
# the operation; the rest are choices from a fixed stream (xorshift), so the
# same seeds come out on every machine.
seeds="$build/seeds"
if [ ! -d "$seeds" ]; then
  mkdir -p "$seeds.tmp"
  python3 - "$seeds.tmp" <<'EOF'
import os, sys
state = 0x2545F491
def byte():
    global state
    state ^= (state << 13) & 0xFFFFFFFF
    state ^= state >> 17
    state ^= (state << 5) & 0xFFFFFFFF
    return state & 0xFF
for operation in range(6):
    for variant in range(4):
        data = bytes([operation]) + bytes(byte() for _ in range(255))
        with open(os.path.join(sys.argv[1], "op%d-%d" % (operation, variant)), "wb") as out:
            out.write(data)
EOF
  mv "$seeds.tmp" "$seeds"
fi
mkdir -p "$build/corpus"

echo "Fuzzing the removal operations for ${seconds}s (corpus: build/fuzz/corpus)"
"$build/removal_fuzzer" -max_total_time="$seconds" -timeout=20 -len_control=0 -max_len=512 \
  -print_final_stats=1 \
  -artifact_prefix="$build/" "$build/corpus" "$seeds"
