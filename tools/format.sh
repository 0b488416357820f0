#!/usr/bin/env bash
# The C and C++ files that git tracks, formatted by the .clang-format of the
# repository, with the clang-format of the one clang version the project uses
# (cmake/clang_version.txt), so that every machine formats alike.
#
#   tools/format.sh            rewrites the files that differ (make format)
#   tools/format.sh --check    changes nothing; fails, naming every file that
#                              differs and the command that fixes them
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
clang_format=clang-format-$(cat cmake/clang_version.txt)
command -v "$clang_format" >/dev/null ||
    { echo "format: $clang_format is not installed (make deps installs it)" >&2; exit 1; }

mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
[ ${#files[@]} -gt 0 ] || { echo "format: git lists no C or C++ files in $root" >&2; exit 1; }

if [ "${1:-}" != "--check" ]; then
    "$clang_format" -i "${files[@]}"
    exit 0
fi
unformatted=()
for file in "${files[@]}"; do
    "$clang_format" --dry-run -Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done
if [ ${#unformatted[@]} -gt 0 ]; then
    # The first differences show where; the list and the fix come last, where
    # a reader of a long log looks.
    "$clang_format" --dry-run "${unformatted[@]}" 2>&1 | head -n 40 || true
    printf 'format: not formatted as .clang-format says: %s\n' "${unformatted[@]}"
    echo "format: run 'make format' to fix them"
    exit 1
fi
