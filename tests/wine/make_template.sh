#!/usr/bin/env bash
# The template prefix of the Wine scenarios, made once per build in
# build/native/wine/template; every scenario starts from a copy of it (cp -a takes a
# fraction of a second, a new prefix 20 s).
#
# Made in this order, before any scenario or Xvfb uses it:
#  1. a 32-bit prefix (WINEARCH=win32): with a 64-bit one a 32-bit program sees
#     HKLM\Software through its 32-bit view, where fixtures written by 64-bit
#     tools are not;
#  2. the user folders that Wine links into the real home folder (Desktop,
#     Documents, Music, ... of C:\users\<user>) become real folders inside
#     drive_c, so no test can create or delete anything in a home folder;
#  3. drive Z: (the host's root) goes, every other device link but C: too, and
#     the harness drive W: (the folder "harness" beside drive_c) comes;
#  4. automatic prefix updates are switched off (.update-timestamp "disable"),
#     so Wine never re-creates those links behind our back;
#  5. HKCU\Software\Wine\Drivers Graphics = null: windows can be created
#     without a display (a GUI scenario deletes it and starts Xvfb);
#  6. checked: no link out of the prefix is left, and the names the scenarios
#     rely on are as expected.
# The template is rebuilt when Wine or this script changes (the stamp file).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# shellcheck disable=SC2034 # read by wk_log and wk_fail
WK_NAME=template
wk_wine_env

stamp_text() {
    printf 'wine %s\nscript %s\n' "$(wine --version)" \
        "$(sha256sum "${BASH_SOURCE[0]}" | cut -d' ' -f1)"
}

mkdir -p "$WK_WINE_DIR"
exec 9>"$WK_WINE_DIR/template.lock"
flock 9

if [ -f "$WK_TEMPLATE/.wk-template-stamp" ] &&
    [ "$(cat "$WK_TEMPLATE/.wk-template-stamp")" = "$(stamp_text)" ]; then
    wk_log "the template prefix is up to date: $WK_TEMPLATE"
    exit 0
fi

new=$WK_WINE_DIR/template.new
export WINEPREFIX=$new
if [ -d "$new" ]; then
    wineserver -k 2>/dev/null || true
    rm -rf "$new"
fi

# 1. The prefix.
wk_log "making the template prefix (about 20 s)"
wineboot -i >/dev/null 2>&1 || wk_fail "wineboot -i failed"
wineserver -w

# 2. The user folders: links into the home folder become real folders.
while IFS= read -r -d '' link; do
    target=$(readlink -f "$link" || true)
    case $target in
        "$new"/*) continue ;;
    esac
    if [ -d "$link" ]; then
        rm "$link"
        mkdir "$link"
        wk_log "replaced the link ${link#"$new"/} -> $target with a folder"
    else
        wk_fail "a link out of the prefix that is not a folder: $link -> $target"
    fi
done < <(find "$new/drive_c" -type l -print0)

# 3. The drives.
for device in "$new"/dosdevices/*; do
    [ "${device##*/}" = c: ] || rm "$device"
done
mkdir -p "$new/harness"
ln -s ../harness "$new/dosdevices/w:"

# 4. No automatic updates of the prefix.
echo disable >"$new/.update-timestamp"

# 5. The null display driver, and the names checked while the session runs.
wineserver -p
(cd "$new/harness" && wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f) >/dev/null ||
    wk_fail "could not set the null graphics driver"
query() {
    (cd "$new/harness" && wine reg query "$1" /v "$2") | tr -d '\r' |
        sed -n "s/^    $2    REG_[A-Z_]*SZ    //p"
}
shell='Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders'
wk_assert_eq "ProgramFilesDir" 'C:\Program Files' \
    "$(query 'HKLM\Software\Microsoft\Windows\CurrentVersion' ProgramFilesDir)"
wk_assert_eq "HKLM Common Desktop" 'C:\users\Public\Desktop' "$(query "HKLM\\$shell" 'Common Desktop')"
wk_assert_eq "HKLM Common Programs" 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs' \
    "$(query "HKLM\\$shell" 'Common Programs')"
user_desktop=$(query "HKCU\\$shell" Desktop)
case $user_desktop in
    'C:\users\'*'\Desktop') ;;
    *) wk_fail "unexpected HKCU Desktop folder [$user_desktop]" ;;
esac
wineserver -k
wineserver -w

# 6. Checks.
while IFS= read -r -d '' link; do
    target=$(readlink -f "$link" || true)
    case $target in
        "$new"/*) ;;
        *) wk_fail "a link out of the prefix is left: $link -> $target" ;;
    esac
done < <(find "$new" -path "$new/dosdevices" -prune -o -type l -print0)
grep -q '"Graphics"="null"' "$new/user.reg" || wk_fail "the null graphics driver was not saved"
for folder in 'C:\users\Public\Desktop' 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs' \
    "$user_desktop"; do
    unix=$("$WK_SOURCE_DIR/tests/fixtures/sample/winpath.sh" "$new" "$folder")
    [ -d "$unix" ] && [ ! -L "$unix" ] || wk_fail "the folder $folder is not a real folder"
done

stamp_text >"$new/.wk-template-stamp"
rm -rf "$WK_TEMPLATE"
mv "$new" "$WK_TEMPLATE"
wk_log "the template prefix is ready: $WK_TEMPLATE"
