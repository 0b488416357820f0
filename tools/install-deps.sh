#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the demo need,
# and only those that are missing. Silent when everything is already there.
set -euo pipefail

# The one clang version of the project: the format check and the fuzzer.
clang_version=$(cat "$(dirname "${BASH_SOURCE[0]}")/../cmake/clang_version.txt")
want=(cmake make g++ mingw-w64 googletest libgtest-dev wine wine32:i386 wine64 xvfb
      xauth x11-utils fonts-wine imagemagick python3 file binutils-mingw-w64-i686 git
      locales perl "clang-format-$clang_version" osslsigncode openssl)
if [ "${1:-}" = "--bench" ]; then
  want+=(hyperfine gnuplot-nox time)
fi
if [ "${1:-}" = "--fuzz" ]; then
  want+=("clang-$clang_version" "libclang-rt-$clang_version-dev")
fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi
echo "Installing missing packages: ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
