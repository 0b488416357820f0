#!/usr/bin/env bash
# The template prefix of the Wine scenarios, made once per build and per
# Windows (WK_ARCH): the 32-bit one in build/native/wine/template, the 64-bit
# one in build/native/wine/template64; every scenario starts from a copy of
# one of them (cp -a takes a fraction of a second, a new prefix 20 s).
#
# Made in this order, before any scenario or Xvfb uses it:
#  1. the prefix: 32-bit (WINEARCH=win32), or 64-bit (WINEARCH=win64, Debian's
#     wine64 beside wine32:i386), where the 32-bit EXE runs under WOW64 and
#     sees HKLM\Software through its 32-bit view: the scenarios then write
#     and read the registry with the 32-bit tools of C:\windows\syswow64,
#     as a 32-bit installer does (lib.sh, WK_REG_EXE);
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
#     rely on are as expected (in a 64-bit prefix both views of the registry
#     and the 32-bit system folder).
# The template is rebuilt when Wine or this script changes (the stamp file).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# shellcheck disable=SC2034 # read by wk_log and wk_fail
WK_NAME=template
wk_wine_env

stamp_text() {
    printf 'wine %s\narch %s\nscript %s\n' "$(wine --version)" "$WK_ARCH" \
        "$(sha256sum "${BASH_SOURCE[0]}" | cut -d' ' -f1)"
}

mkdir -p "$WK_WINE_DIR"
exec 9>"$WK_TEMPLATE.lock"
flock 9

if [ -f "$WK_TEMPLATE/.wk-template-stamp" ] &&
    [ "$(cat "$WK_TEMPLATE/.wk-template-stamp")" = "$(stamp_text)" ]; then
    wk_log "the template prefix is up to date: $WK_TEMPLATE"
    exit 0
fi

new=$WK_TEMPLATE.new
export WINEPREFIX=$new
if [ -d "$new" ]; then
    wineserver -k 2>/dev/null || true
    rm -rf "$new"
fi

# A failed step must not leave the half-made prefix's server running: it
# was started persistent (step 5) and would hold the caller's output open.
end_server_on_failure() {
    local status=$?
    [ "$status" -eq 0 ] || { wineserver -k 2>/dev/null || true; }
    exit "$status"
}
trap end_server_on_failure EXIT

# 1. The prefix.
wk_log "making the $WK_ARCH template prefix (about 20 s)"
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
# query <key> <value> [/reg:64]: a text value as the EXE reads it (through
# the 32-bit view), or through the 64-bit view. (Debian's `wine` starts the
# 32-bit loader whenever wine32 is installed, so even `wine reg` is the
# 32-bit tool in a 64-bit prefix; only /reg:64 reads the 64-bit view.)
query() {
    (cd "$new/harness" && wine "$WK_REG_EXE" query "$1" /v "$2" ${3:+"$3"}) | tr -d '\r' |
        sed -n "s/^    $2    REG_[A-Z_]*SZ    //p"
}
shell='Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders'
current='HKLM\Software\Microsoft\Windows\CurrentVersion'
if [ "$WK_ARCH" = win64 ]; then
    wk_assert_eq "ProgramFilesDir (32-bit view)" 'C:\Program Files (x86)' \
        "$(query "$current" ProgramFilesDir)"
    wk_assert_eq "ProgramFilesDir (64-bit view)" 'C:\Program Files' \
        "$(query "$current" ProgramFilesDir /reg:64)"
    wk_assert_eq "CommonFilesDir (32-bit view)" 'C:\Program Files (x86)\Common Files' \
        "$(query "$current" CommonFilesDir)"
    wk_assert_eq "CommonFilesDir (64-bit view)" 'C:\Program Files\Common Files' \
        "$(query "$current" CommonFilesDir /reg:64)"
    # Wine writes no ProgramW6432Dir or CommonW6432Dir in either view; the
    # 64-bit folders are in the environment (ProgramW6432, CommonProgramW6432).
else
    wk_assert_eq "ProgramFilesDir" 'C:\Program Files' "$(query "$current" ProgramFilesDir)"
fi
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

if [ "$WK_ARCH" = win64 ]; then
    for name in reg.exe regsvr32.exe regedit.exe; do
        [ -f "$new/drive_c/windows/syswow64/$name" ] ||
            wk_fail "the 64-bit prefix has no 32-bit $name in C:\\windows\\syswow64"
    done
    [ -d "$new/drive_c/Program Files (x86)" ] || wk_fail "the 64-bit prefix has no C:\\Program Files (x86)"
fi

stamp_text >"$new/.wk-template-stamp"
rm -rf "$WK_TEMPLATE"
mv "$new" "$WK_TEMPLATE"
wk_log "the template prefix is ready: $WK_TEMPLATE"
