#!/usr/bin/env bash
# EmptyFolder (the uninstaller's own code, through wkempty.exe) on a folder
# that holds a Unix symbolic link to another folder. Wine lists such a link
# as a folder and a reparse point (attributes 0x410); RemoveDirectoryA on it
# fails with error 145 while the target holds something. EmptyFolder must
# never enter the link: every file of the link's target stays byte-identical,
# while the real files of the folder go.
#
# The folder C:\Work: a.txt, a read-only file, a dot-file .cfg, Sub\b.txt,
# Sub\Deep\c.txt, a dot-folder .hidden\d.txt, and "link" -> C:\Target.
#   recurse       EmptyFolder(C:\Work, TRUE), C:\Target holds t1.txt and
#                 Inner\t2.txt: the files and Sub go; .cfg, .hidden, the link
#                 and C:\Work stay
#   flat          EmptyFolder(C:\Work, FALSE): only the files of C:\Work go
#   empty_target  as recurse, with C:\Target empty: the empty target folder
#                 must stay too. Under Wine, RemoveDirectoryA on a link to an
#                 empty folder removes the target folder and leaves the link,
#                 so EmptyFolder leaves links alone.
# wk-cases: recurse flat empty_target
source "$(dirname "$0")/../lib.sh"

case_name=${1:?"usage: emptyfolder_link.sh <case>"}
wk_begin "emptyfolder_link_$case_name"

work=$WK_PREFIX/drive_c/Work
target=$WK_PREFIX/drive_c/Target
mkdir -p "$work/Sub/Deep" "$work/.hidden" "$target"
for file in a.txt READONLY.TXT .cfg Sub/b.txt Sub/Deep/c.txt .hidden/d.txt; do
    printf 'file %s\r\n' "$file" >"$work/$file"
done
chmod a-w "$work/READONLY.TXT"
if [ "$case_name" != empty_target ]; then
    mkdir -p "$target/Inner"
    printf 'target file\r\n' >"$target/t1.txt"
    printf 'target file in a subfolder\r\n' >"$target/Inner/t2.txt"
fi
ln -s ../Target "$work/link"

# What Wine tells about the link and the read-only file, before any change.
listing=$(wk_wine 'W:\bin\wkfsprobe.exe' list 'C:\Work' | tr -d '\r')
grep -qx '0x00000410 link' <<<"$listing" ||
    wk_fail "the link is not listed as folder + reparse point (0x410): $listing"
grep -qx '0x00000021 READONLY.TXT' <<<"$listing" ||
    wk_fail "the read-only file is not listed as read-only (0x21): $listing"

wk_snapshot before
if [ "$case_name" != empty_target ]; then
    wk_assert_eq "RemoveDirectoryA on the link" "RemoveDirectoryA=0 error=145" \
        "$(wk_wine 'W:\bin\wkfsprobe.exe' rmdir 'C:\Work\link' | tr -d '\r')"
    wk_snapshot probed
    wk_expect_no_changes before probed
fi

recurse=1
[ "$case_name" = flat ] && recurse=0
wk_wine 'W:\bin\wkempty.exe' 'C:\Work' "$recurse" || wk_fail "wkempty.exe failed"
wk_snapshot after

wk_expect_changes before after < <(
    echo '- file C:\Work\a.txt'
    echo '- file C:\Work\READONLY.TXT'
    if [ "$recurse" = 1 ]; then
        echo '- file C:\Work\Sub\b.txt'
        echo '- file C:\Work\Sub\Deep\c.txt'
        echo '- dir C:\Work\Sub\Deep'
        echo '- dir C:\Work\Sub'
    fi
)
