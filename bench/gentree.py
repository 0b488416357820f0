#!/usr/bin/env python3
"""Generates a product data folder for the removal benchmarks.

    gentree.py <folder> <file count> [--list <file> --windows <path>]

<folder> (a Linux path, usually inside a Wine prefix) is replaced by the
product's data folder: the four data subfolders First, Latest, Preserved and
WK, filled with nested folders and files, plus WKLOG.TXT, and nothing else,
so that a complete removal leaves nothing of it behind.

The tree is the same for the same count, byte for byte:
  - the files are shared out 40/25/25/10 % among First, Latest, Preserved and
    WK (WKLOG.TXT is one of the files counted);
  - a folder holds at most FILES_PER_FOLDER files of its own; a larger share
    keeps FILES_AT_BRANCH files and splits the rest among at most FAN_OUT
    subfolders, so the folders nest deeper as the count grows while no single
    folder grows (the largest listing is the same at every size);
  - every 10th file is read-only (no write bit: Wine shows
    FILE_ATTRIBUTE_READONLY), every 13th is hidden (the user.DOSATTRIB
    extended attribute that Wine reads, "0x2"), so some are both; WKLOG.TXT
    excepted: the uninstaller deletes the log file without changing its
    attributes, as the product writes it, so it is a plain file here;
  - file sizes go from 0 to 1023 bytes.

With --list, it also writes every entry of the tree in an order in which it
can be removed (each folder after what it holds), one per line, as
"<kind> <Windows path>": f a file, r a read-only file, d a folder; the paths
start with the --windows path of <folder> (for WKBFLOOR.EXE).

It prints one line: files=<n> folders=<n> bytes=<n> readonly=<n> hidden=<n>.
"""
import argparse
import os
import shutil

FILES_PER_FOLDER = 20
FILES_AT_BRANCH = 4
FAN_OUT = 10
SHARES = (("First", 40), ("Latest", 25), ("Preserved", 25), ("WK", 10))
HIDDEN_XATTR = "user.DOSATTRIB"


class Tree:
    def __init__(self, root, listing):
        self.root = root
        self.listing = listing  # None, or the (kind, relative path) entries
        self.files = 0
        self.folders = 0
        self.bytes = 0
        self.readonly = 0
        self.hidden = 0
        self.payload = bytes((i * 7 + 3) & 0xFF for i in range(1024))

    def note(self, kind, relative):
        if self.listing is not None:
            self.listing.append((kind, relative))

    def write_file(self, relative, plain=False):
        index = self.files
        self.files += 1
        size = (index * 389) % 1024
        readonly = index % 10 == 9 and not plain
        fd = os.open(os.path.join(self.root, relative), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        try:
            if size:
                os.write(fd, self.payload[:size])
            if index % 13 == 12 and not plain:
                os.setxattr(fd, HIDDEN_XATTR, b"0x2")
                self.hidden += 1
            if readonly:
                os.fchmod(fd, 0o444)
                self.readonly += 1
        finally:
            os.close(fd)
        self.bytes += size
        self.note("r" if readonly else "f", relative)

    def make_folder(self, relative):
        os.mkdir(os.path.join(self.root, relative))
        self.folders += 1

    def fill(self, folder, count):
        """Puts `count` files into `folder` (made already) and its subfolders."""
        here = count if count <= FILES_PER_FOLDER else FILES_AT_BRANCH
        for i in range(here):
            self.write_file(os.path.join(folder, "CHECKPT.%03d" % i))
        rest = count - here
        children = min(FAN_OUT, -(-rest // FILES_PER_FOLDER)) if rest else 0
        for c in range(children):
            share = rest // children + (1 if c < rest % children else 0)
            child = os.path.join(folder, "CP%04d" % c)
            self.make_folder(child)
            self.fill(child, share)
        self.note("d", folder)


def generate(root, count, listing=None):
    if os.path.lexists(root):
        shutil.rmtree(root)
    os.makedirs(root)
    tree = Tree(root, listing)
    in_subfolders = count - 1  # WKLOG.TXT is the last file
    given = 0
    for n, (name, percent) in enumerate(SHARES):
        last = n == len(SHARES) - 1
        share = in_subfolders - given if last else in_subfolders * percent // 100
        given += share
        tree.make_folder(name)
        tree.fill(name, share)
    tree.write_file("WKLOG.TXT", plain=True)
    tree.note("d", "")
    return tree


def write_listing(path, windows_root, listing):
    with open(path, "w", encoding="ascii", newline="\n") as out:
        for kind, relative in listing:
            windows = windows_root + ("\\" + relative.replace("/", "\\") if relative else "")
            out.write("%s %s\n" % (kind, windows))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("folder")
    parser.add_argument("count", type=int)
    parser.add_argument("--list", dest="list_file")
    parser.add_argument("--windows", help="the Windows path of <folder>, for --list")
    args = parser.parse_args()
    if args.list_file and not args.windows:
        parser.error("--list needs --windows")
    listing = [] if args.list_file else None
    tree = generate(args.folder, args.count, listing)
    if listing is not None:
        write_listing(args.list_file, args.windows.rstrip("\\"), listing)
    print("files=%d folders=%d bytes=%d readonly=%d hidden=%d"
          % (tree.files, tree.folders, tree.bytes, tree.readonly, tree.hidden))


if __name__ == "__main__":
    main()
