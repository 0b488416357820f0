#!/usr/bin/env python3
"""Checks that every #include of the uninstaller's logic points down a layer.

The layers and what each may call are the table of docs/architecture.md; this
script reads that table, then every .cpp and .h file under the folders it
names, and reports each include that leaves the folder for one its row does
not allow, as "file:line: ...". A system header (#include <...>) is allowed
in platform/ only, and an include must name its folder ("base/paths.h"), so
that no include escapes the check. Every source that cmake/sources.cmake
lists must lie in a folder of the table, so a new folder cannot slip past it,
except a stand-in of bench/stubs/ (WK_STAND_INS), which takes the place of a
file of a layer in some builds and is held to that file's row.

    check_layers.py <source root>      exit 0 when every include is allowed
"""
import os
import re
import sys

TABLE_MARK = "<!-- layers:"
FOLDER = re.compile(r"`([a-z0-9_]+)/`")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]*)[>"]')
STAND_IN = re.compile(r'"[a-z-]+ ([A-Za-z0-9_/]+\.cpp) ([A-Za-z0-9_/]+\.cpp)"')
PLATFORM = "platform"


class LayerError(Exception):
    pass


def read_layers(architecture_md):
    """{folder: set of folders it may include}, from the table after the mark."""
    with open(architecture_md, encoding="utf-8") as f:
        lines = f.read().splitlines()
    try:
        start = next(i for i, line in enumerate(lines) if line.startswith(TABLE_MARK))
    except StopIteration:
        raise LayerError("%s: no layer table (a line starting %r)" % (architecture_md, TABLE_MARK))
    layers = {}
    for line in lines[start + 1:]:
        if not line.startswith("|"):
            break
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) != 3:
            raise LayerError("%s: a layer row needs three cells: %s" % (architecture_md, line))
        folder = FOLDER.fullmatch(cells[0])
        if folder is None:
            continue  # the header and its rule
        layers[folder.group(1)] = set(FOLDER.findall(cells[2]))
    if not layers:
        raise LayerError("%s: the layer table has no rows" % architecture_md)
    for folder, callees in layers.items():
        unknown = callees - set(layers)
        if unknown:
            raise LayerError("%s: %s/ may call %s, which has no row"
                             % (architecture_md, folder, ", ".join(sorted(unknown))))
    return layers


def source_files(root, folder):
    for directory, subdirectories, names in os.walk(os.path.join(root, folder)):
        subdirectories.sort()
        for name in sorted(names):
            if name.endswith((".cpp", ".h")):
                path = os.path.join(directory, name)
                yield os.path.relpath(path, root).replace(os.sep, "/")


def read_sources(root):
    with open(os.path.join(root, "cmake", "sources.cmake"), encoding="utf-8") as f:
        return f.read()


def stand_ins(root):
    """{stand-in: the file of a layer it takes the place of}."""
    return {stub: real for real, stub in STAND_IN.findall(read_sources(root))}


def files_by_folder(root, layers):
    """{folder: its files}, a stand-in under the folder of the file it replaces."""
    files = {folder: list(source_files(root, folder)) for folder in layers}
    for stub, real in stand_ins(root).items():
        folder = real.split("/", 1)[0]
        if folder in files:
            files[folder].append(stub)
    return files


def include_faults(root, layers):
    """Every include that breaks the table, as "file:line: why"."""
    faults = []
    files = files_by_folder(root, layers)
    for folder in sorted(layers):
        allowed = layers[folder] | {folder}
        for path in files[folder]:
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if match is None:
                        continue
                    kind, target = match.groups()
                    where = "%s:%d" % (path, number)
                    if kind == "<":
                        if folder != PLATFORM:
                            faults.append("%s: system header <%s> outside %s/"
                                          % (where, target, PLATFORM))
                        continue
                    if "/" not in target:
                        faults.append('%s: "%s" does not name its folder' % (where, target))
                        continue
                    callee = target.split("/", 1)[0]
                    if callee not in allowed:
                        faults.append('%s: %s/ may not include "%s" (%s/ may call: %s)'
                                      % (where, folder, target, folder,
                                         ", ".join(sorted(layers[folder])) or "nothing"))
    return faults


def unlayered_sources(root, layers):
    """Sources of cmake/sources.cmake outside every folder of the table."""
    listed = re.findall(r"[A-Za-z0-9_/]+\.cpp", read_sources(root))
    if not listed:
        return ["cmake/sources.cmake: lists no sources"]
    held = stand_ins(root)
    return ["cmake/sources.cmake: %s lies in no folder of the layer table" % path
            for path in listed
            if (held[path] if path in held else path).split("/", 1)[0] not in layers]


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = argv[1]
    try:
        layers = read_layers(os.path.join(root, "docs", "architecture.md"))
    except LayerError as error:
        print(error)
        return 1
    faults = unlayered_sources(root, layers) + include_faults(root, layers)
    for fault in faults:
        print(fault)
    if faults:
        print("%d include(s) break the layers of docs/architecture.md" % len(faults))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
