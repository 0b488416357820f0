#!/usr/bin/env python3
"""Snapshots of a Wine prefix and the changes between two of them.

  snapshot.py files <prefix> [<cache>] the folders, files and links of every
                                      drive folder (drive_c, drive_d, ...)
  snapshot.py registry <dump>         a registry dump of wkregdump.exe
  snapshot.py saved-registry <prefix> the whole registry as the wineserver
                                      saved it when the session ended
  snapshot.py changes <before> <after>

A snapshot has one entry per line, "<kind>\t<name>\t<content>", sorted:
  dir    C:\\Program Files                      (no content)
  file   C:\\WKINFO.TXT    size=12 mode=644 attrib=- sha256=...
  link   C:\\Work\\link    -> ../Target         (the link itself, never followed)
  key    HKLM\\Software\\Kestrova
  value  HKLM\\Software\\Kestrova\\Waypoint Keeper: InstallFolder   sz:C:\\...

Both registry sources name keys and values alike: the key path with single
backslashes, then ": " and the value name, empty for a key's default value.
So one list of expected changes ("- value <key>: ") serves both. The content
is each source's own writing of the data (the dump's "<type>:<data>", or the
saved file's text exactly as Wine writes it): a snapshot is compared only
with one from the same source.

The saved registry: system.reg holds HKLM, user.reg HKCU and userdef.reg
HKU\\.Default. Key names keep Wine's escapes except the doubled backslash;
value data is kept as Wine writes it (continuation lines joined), so any
change of type or content shows. The modification times of keys (the number
behind a key and the #time= lines) are left out: they change whenever a key
is written, even with the same data. Left out as well, by name, in both
sources, is the little that Wine itself writes anew, whatever the programs
of the session asked for; see VOLATILE below. Only a session that has ended
(wineserver -k or -w) has its registry on disk.

In a 64-bit prefix (the saved files say "#arch=win64") HKLM\\Software is
named as the 32-bit uninstaller sees it, so that one list of expected changes
serves both prefixes: its 32-bit view (Software\\Wow6432Node, and the
subkeys of Software\\Classes\\Wow6432Node) as HKLM\\Software, and what only
the 64-bit view holds as HKLM64\\Software, the name the registry dump gives
that view too. A change there is one the 32-bit EXE must never make. Keys of
Software\\Classes that have no twin under its Wow6432Node (ProgIDs, file
types) are shared by both views and keep their name.

With a cache file, a hash is taken again only for a file whose inode, size,
modification or change time differ from when it was hashed (the change time
cannot be set back by any program, so an unchanged key means unchanged bytes).

A file larger than 1 MiB is identified by its size, inode and its modification
and change times instead of its hash: in a prefix every such file is one of
Wine's own libraries, and hashing them would cost seconds per snapshot. The
mode and Wine's DOS attributes (the user.DOSATTRIB attribute) are part of the
content, so a read-only bit that was cleared shows as a change.

"changes" prints one line per entry that differs, sorted:
  - <kind> <name>     only before (removed)
  + <kind> <name>     only after (added)
  ~ <kind> <name>     in both, with a different content

Names are compared byte for byte, never decoded: a file name is the bytes of
its Linux name (UTF-8, as the scenarios write it), a registry name or text the
bytes the registry dump printed (the prefix's ANSI code page). Two names that
only look alike, or that one code page would map onto each other, stay two
entries.
"""
import hashlib
import os
import pickle
import re
import sys

LARGE = 1 << 20
hash_cache = {}


def file_content(path, st):
    try:
        attrib = os.getxattr(path, "user.DOSATTRIB", follow_symlinks=False).decode("ascii", "replace")
        attrib = attrib.rstrip("\0")
    except OSError:
        attrib = "-"
    head = "size=%d mode=%o attrib=%s" % (st.st_size, st.st_mode & 0o7777, attrib)
    if st.st_size > LARGE:
        return "%s meta=%d:%d:%d" % (head, st.st_ino, st.st_mtime_ns, st.st_ctime_ns)
    key = (path, st.st_ino, st.st_size, st.st_mtime_ns, st.st_ctime_ns)
    if key not in hash_cache:
        digest = hashlib.sha256()
        with open(path, "rb") as f:
            for block in iter(lambda: f.read(1 << 16), b""):
                digest.update(block)
        hash_cache[key] = digest.hexdigest()
    return "%s sha256=%s" % (head, hash_cache[key])


def walk_drive(root, drive, out):
    """Every entry under root (bytes), as snapshot lines (bytes)."""
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        win = drive + b"\\" + (b"" if rel == b"." else rel.replace(b"/", b"\\") + b"\\")
        for name in sorted(dirs + files):
            path = os.path.join(folder, name)
            st = os.lstat(path)
            winname = win + name
            if os.path.islink(path):
                out.append(b"link\t%s\t-> %s" % (winname, os.readlink(path)))
            elif os.path.isdir(path):
                out.append(b"dir\t%s\t" % winname)
            else:
                out.append(b"file\t%s\t%s" % (winname, file_content(path, st).encode("ascii")))
        # os.walk does not enter links to folders (followlinks is off).


def snapshot_files(prefix):
    out = []
    prefix = os.fsencode(prefix)
    for entry in sorted(os.listdir(prefix)):
        path = os.path.join(prefix, entry)
        if entry.startswith(b"drive_") and len(entry) == 7 and os.path.isdir(path) \
                and not os.path.islink(path):
            drive = entry[6:7].upper() + b":"
            out.append(b"dir\t%s\\\t" % drive)
            walk_drive(path, drive, out)
    return out


def snapshot_registry(dump):
    out = []
    with open(dump, "rb") as f:
        for raw in f:
            line = raw.rstrip(b"\r\n")
            fields = line.split(b"\t")
            if fields[0] == b"K" and len(fields) == 2:
                if not is_volatile_key(fields[1].decode("latin-1")):
                    out.append(b"key\t%s\t" % fields[1])
            elif fields[0] == b"V" and len(fields) == 4:
                if not is_volatile((b"%s: %s" % (fields[1], fields[2])).decode("latin-1")):
                    out.append(b"value\t%s: %s\t%s" % (fields[1], fields[2], fields[3]))
            elif line:
                sys.exit("snapshot.py: unexpected registry dump line: %r" % line)
    return out


SAVED_FILES = (("system.reg", "HKLM"), ("user.reg", "HKCU"), ("userdef.reg", "HKU\\.Default"))

# What Wine itself writes anew, whatever the programs of a session ask for, as
# patterns of "<key>: <value name>" (case-insensitive). Keep this list short
# and say for each entry who writes it and why.
VOLATILE = (
    # The display adapter's driver date: the X11 driver fills in the display
    # devices each time a session opens the display, with the current time.
    r"HKLM\\System\\CurrentControlSet\\Control\\Class\\"
    r"\{4D36E968-E325-11CE-BFC1-08002BE10318\}\\\d{4}: DriverDate(Data)?",
    # The font registry: gdi32 writes it anew when a program starts whose
    # ANSI code page is not the one it was written for, as the uninstaller's
    # UTF-8 (its manifest) under a locale of code page 1252 is: the code
    # pages it was made for, and the fonts of the new one.
    r"HKCU\\Software\\Wine\\Fonts: Codepages",
    r"HKLM\\System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts: .*",
    # The same rewrite lists the fonts in the Windows 9x key too; in a
    # 64-bit prefix the 32-bit gdi32 of the uninstaller writes it in the
    # 32-bit view, where nothing made it before.
    r"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Fonts: .*",
)
VOLATILE_PATTERNS = [re.compile("^%s$" % p, re.IGNORECASE) for p in VOLATILE]
# Keys that only Wine's own rewrites above make, as patterns of "<key>".
VOLATILE_KEYS = (
    r"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Fonts",
)
VOLATILE_KEY_PATTERNS = [re.compile("^%s$" % p, re.IGNORECASE) for p in VOLATILE_KEYS]

KEY_LINE = re.compile(r"^\[(.*)\] \d+$")


def is_volatile(entry):
    return any(p.match(entry) for p in VOLATILE_PATTERNS)


def is_volatile_key(key):
    return any(p.match(key) for p in VOLATILE_KEY_PATTERNS)


def value_name_end(line):
    """The index of the '=' behind a value name ("..." or @), or -1."""
    if line.startswith("@="):
        return 1
    if not line.startswith('"'):
        return -1
    i = 1
    while i < len(line):
        if line[i] == "\\":
            i += 2
            continue
        if line[i] == '"':
            return i + 1 if line[i + 1:i + 2] == "=" else -1
        i += 1
    return -1


def logical_lines(path):
    """The lines of a .reg file with Wine's continuation lines joined."""
    with open(path, encoding="latin-1") as f:
        pending = ""
        for raw in f:
            line = raw.rstrip("\n")
            if pending:
                line = pending + line.lstrip(" ")
                pending = ""
            if line.endswith("\\") and not KEY_LINE.match(line):
                pending = line[:-1]
                continue
            yield line
        if pending:
            yield pending


WOW64_ARCH_LINE = "#arch=win64"


def redirected_classes(path):
    """The subkeys of HKLM\\Software\\Classes that the 64-bit prefix keeps
    apart for 32-bit programs: those with a twin under Classes\\Wow6432Node
    (CLSID, TypeLib, ...), lower case."""
    twin = re.compile(r"^\[Software\\\\Classes\\\\Wow6432Node\\\\([^\\\]]+)\] \d+$", re.IGNORECASE)
    names = set()
    for line in logical_lines(path):
        match = twin.match(line)
        if match:
            names.add(match.group(1).lower())
    return names


def wow64_name(key, classes):
    """A key of a 64-bit prefix's system.reg (relative to HKLM, single
    backslashes) as the 32-bit view names it: (root, path)."""
    parts = key.split("\\")
    lower = [p.lower() for p in parts]
    if lower[:1] != ["software"] or len(parts) < 2:
        return "HKLM", key
    if lower[1] == "wow6432node":
        if lower[2:3] == ["classes"]:
            return "HKLM", key  # Wine's link to Classes\Wow6432Node
        return "HKLM", "\\".join(parts[:1] + parts[2:])
    if lower[1] == "classes":
        if lower[2:3] == ["wow6432node"]:
            return "HKLM", "\\".join(parts[:2] + parts[3:])
        if len(parts) > 2 and lower[2] in classes:
            return "HKLM64", key
        return "HKLM", key
    return "HKLM64", key


def read_saved_file(path, root, out):
    key = None
    wow64 = False
    classes = set()
    for line in logical_lines(path):
        if line == WOW64_ARCH_LINE and root == "HKLM":
            wow64 = True
            classes = redirected_classes(path)
            continue
        match = KEY_LINE.match(line)
        if match:
            name = match.group(1).replace("\\\\", "\\")
            view = root
            if wow64:
                view, name = wow64_name(name, classes)
            key = view + "\\" + name
            if not is_volatile_key(key):
                out.append("key\t%s\t" % key)
            continue
        if key is None or not line or line.startswith("#time="):
            continue
        if line.startswith("#"):
            out.append("value\t%s: %s\t" % (key, line))  # #class, #link
            continue
        end = value_name_end(line)
        if end < 0:
            sys.exit("snapshot.py: unexpected line under [%s]: %r" % (key, line))
        name = line[:end]
        name = "" if name == "@" else name[1:-1].replace("\\\\", "\\")
        if is_volatile("%s: %s" % (key, name)):
            continue
        out.append("value\t%s: %s\t%s" % (key, name, line[end + 1:]))


def snapshot_saved_registry(prefix):
    out = []
    for name, root in SAVED_FILES:
        try:
            read_saved_file("%s/%s" % (prefix, name), root, out)
        except FileNotFoundError:
            pass
    # The files were read as latin-1, which gives every byte back as it was.
    return [line.encode("latin-1") for line in out]


def read_snapshot(path):
    entries = {}
    with open(path, "rb") as f:
        for line in f:
            kind, name, content = line.rstrip(b"\n").split(b"\t", 2)
            entries[(kind, name)] = content
    return entries


def changes(before_path, after_path):
    before = read_snapshot(before_path)
    after = read_snapshot(after_path)
    out = []
    for key in before.keys() - after.keys():
        out.append(b"- %s %s" % key)
    for key in after.keys() - before.keys():
        out.append(b"+ %s %s" % key)
    for key in before.keys() & after.keys():
        if before[key] != after[key]:
            out.append(b"~ %s %s" % key)
    return out


def main(argv):
    if len(argv) in (3, 4) and argv[1] == "files":
        cache = argv[3] if len(argv) == 4 else None
        if cache and os.path.exists(cache):
            with open(cache, "rb") as f:
                hash_cache.update(pickle.load(f))
        lines = snapshot_files(argv[2])
        if cache:
            with open(cache, "wb") as f:
                pickle.dump(hash_cache, f)
    elif len(argv) == 3 and argv[1] == "registry":
        lines = snapshot_registry(argv[2])
    elif len(argv) == 3 and argv[1] == "saved-registry":
        lines = snapshot_saved_registry(argv[2])
    elif len(argv) == 4 and argv[1] == "changes":
        lines = changes(argv[2], argv[3])
    else:
        sys.exit(__doc__)
    sys.stdout.buffer.write(b"".join(l + b"\n" for l in sorted(set(lines))))


if __name__ == "__main__":
    main(sys.argv)
