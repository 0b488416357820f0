#!/usr/bin/env bash
# The glibc locales of the scenarios that use names beyond ASCII, compiled
# once per build into build/native/wine/locales (the ctest fixture wine_locales).
#
# Wine reads Linux file names through the process's glibc locale. A machine
# that has only C and POSIX still gets the right ANSI code page from
# LC_ALL=ja_JP.UTF-8 (932) or de_DE.UTF-8 (1252), but then every non-ASCII
# file name is garbled. So these scenarios run every Wine process with
# LOCPATH=build/native/wine/locales and one of these locales; nothing is installed
# system-wide.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# shellcheck disable=SC2034 # read by wk_log and wk_fail
WK_NAME=locales

# <locale>: <localedef input>, one per locale the scenarios need.
locales=('ja_JP.UTF-8:ja_JP' 'de_DE.UTF-8:de_DE' 'en_US.UTF-8:en_US')

command -v localedef >/dev/null || wk_fail "no localedef: install the Debian package locales"
mkdir -p "$WK_LOCALE_DIR"
exec 9>"$WK_LOCALE_DIR.lock"
flock 9
for entry in "${locales[@]}"; do
    name=${entry%%:*}
    if [ -f "$WK_LOCALE_DIR/$name/LC_CTYPE" ]; then
        continue
    fi
    rm -rf "$WK_LOCALE_DIR/$name.new"
    localedef -i "${entry#*:}" -f UTF-8 "$WK_LOCALE_DIR/$name.new" ||
        wk_fail "localedef could not compile $name"
    rm -rf "${WK_LOCALE_DIR:?}/$name"
    mv "$WK_LOCALE_DIR/$name.new" "$WK_LOCALE_DIR/$name"
    wk_log "compiled the locale $name into $WK_LOCALE_DIR"
done
