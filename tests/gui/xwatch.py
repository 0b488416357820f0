#!/usr/bin/env python3
"""What the X server saw of the windows of a run: a watcher beside the
driver's own, on the other side of Wine.

  xwatch.py <xev log> <first line> <x,y,width,height> [<x11 window id>]

The log is the output of `xev -root -event substructure` on the scenario's
own display (no window manager, so every top-level Win32 window is an X
window directly under the root). Wine's X11 driver creates the X window of a
top-level window when the window is created, at the window's position and
size, even when the window is never shown, and maps it exactly when the
window becomes visible. So the main window's X window is the one created
with the main window's geometry. From the given line on, this prints

  created=<N>   how many X windows were created with that geometry
  mapped=<N>    how many times such a window was mapped while it existed
  maps=<N>      how many windows of any kind were mapped
  id_seen=<0|1> whether one of those created with that geometry had the id
                given (the one the driver read from the main window,
                "main.x11_window"); X ids are used again once an X client
                has gone, so the id alone would not tell the window
"""
import re
import sys

EVENT = re.compile(r"^(CreateNotify|MapNotify|DestroyNotify) event")
WINDOW = re.compile(r"\bwindow (0x[0-9a-f]+)")
GEOMETRY = re.compile(r"\((-?\d+),(-?\d+)\), width (\d+), height (\d+)")


def events(lines):
    """(event name, window id, geometry or None) for each event; the id is
    the last "window" of its text, the first being the window the event was
    reported to."""
    name, text = None, ""
    for line in lines + [""]:
        if line.startswith(" ") and name:
            text += " " + line.strip()
            continue
        if name:
            ids = WINDOW.findall(text)
            geometry = GEOMETRY.search(text)
            if ids:
                yield name, int(ids[-1], 16), geometry.groups() if geometry else None
        match = EVENT.match(line)
        name, text = (match.group(1), line) if match else (None, "")


def main(argv):
    if len(argv) not in (4, 5):
        sys.exit(__doc__)
    with open(argv[1], encoding="latin-1") as f:
        lines = f.read().splitlines()[int(argv[2]):]
    geometry = tuple(argv[3].split(","))
    target = int(argv[4], 16) if len(argv) == 5 else None
    created = mapped = maps = 0
    id_seen = 0
    alive = set()  # X windows with that geometry that exist now
    for name, window, seen in events(lines):
        if name == "CreateNotify":
            alive.discard(window)
            if seen == geometry:
                alive.add(window)
                created += 1
                id_seen |= window == target
        elif name == "MapNotify":
            maps += 1
            mapped += window in alive
        elif name == "DestroyNotify":
            alive.discard(window)
    print("created=%d" % created)
    print("mapped=%d" % mapped)
    print("maps=%d" % maps)
    print("id_seen=%d" % id_seen)


if __name__ == "__main__":
    main(sys.argv)
