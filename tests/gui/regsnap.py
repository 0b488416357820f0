#!/usr/bin/env python3
"""The whole registry of a Wine prefix, read from the files the wineserver
saves when a session ends, in the entry format of tests/wine/snapshot.py:

  regsnap.py <prefix>

  key    HKLM\\Software\\Kestrova
  value  HKLM\\Software\\Kestrova\\Waypoint Keeper: InstallFolder   "C:\\\\..."

system.reg holds HKLM, user.reg HKCU and userdef.reg HKU\\.Default. Key names
keep Wine's escapes except the doubled backslash; value data is kept exactly
as Wine writes it (continuation lines joined), so any change of type or
content shows. The modification times of keys (the number behind a key and
the #time= lines) are left out: they change whenever a key is written, even
with the same data.

Left out as well, by name, is the little that Wine itself writes anew in
every session, whatever the programs of the session did; see VOLATILE below.
Only a session that has ended (wineserver -k or -w) has its registry on
disk.
"""
import re
import sys

FILES = (("system.reg", "HKLM"), ("user.reg", "HKCU"), ("userdef.reg", "HKU\\.Default"))

# What Wine itself writes anew in a session, whatever its programs do, as
# patterns of "<key>: <value name>" (case-insensitive). Keep this list short
# and say for each entry who writes it and why.
VOLATILE = (
    # The display adapter's driver date: the X11 driver fills in the display
    # devices each time a session opens the display, with the current time.
    r"HKLM\\System\\CurrentControlSet\\Control\\Class\\"
    r"\{4D36E968-E325-11CE-BFC1-08002BE10318\}\\\d{4}: DriverDate(Data)?",
)
VOLATILE_PATTERNS = [re.compile("^%s$" % p, re.IGNORECASE) for p in VOLATILE]

KEY_LINE = re.compile(r"^\[(.*)\] \d+$")


def is_volatile(entry):
    return any(p.match(entry) for p in VOLATILE_PATTERNS)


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


def read_file(path, root, out):
    key = None
    for line in logical_lines(path):
        match = KEY_LINE.match(line)
        if match:
            key = root + "\\" + match.group(1).replace("\\\\", "\\")
            out.append("key\t%s\t" % key)
            continue
        if key is None or not line or line.startswith("#time="):
            continue
        if line.startswith("#"):
            out.append("value\t%s: %s\t" % (key, line))  # #class, #link
            continue
        end = value_name_end(line)
        if end < 0:
            sys.exit("regsnap.py: unexpected line under [%s]: %r" % (key, line))
        name = line[:end]
        name = "(default)" if name == "@" else name[1:-1].replace("\\\\", "\\")
        if is_volatile("%s: %s" % (key, name)):
            continue
        out.append("value\t%s: %s\t%s" % (key, name, line[end + 1:]))


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    out = []
    for name, root in FILES:
        try:
            read_file("%s/%s" % (argv[1], name), root, out)
        except FileNotFoundError:
            pass
    sys.stdout.buffer.write("".join(l + "\n" for l in sorted(set(out))).encode("latin-1"))


if __name__ == "__main__":
    main(sys.argv)
