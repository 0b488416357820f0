#!/usr/bin/env python3
"""The Linux side of the race: a link in the place of each folder renamed away.

    linker.py <away dir> <folder dir> <bystanders dir> <ready file> <log file>

Watches <away dir> (inotify); as soon as a folder S<n> arrives there (the
Win32 racer renamed <folder dir>/S<n> away), it puts a symbolic link
<folder dir>/S<n> -> <bystanders dir>/B<n> in its place. Under Wine a Win32
program cannot do that step: MoveFileA on a link moves the link's target.
Each link made is one line of the log file. Runs until it is ended.
"""

import ctypes
import os
import struct
import sys

IN_MOVED_TO = 0x00000080
IN_CREATE = 0x00000100
EVENT_HEADER = struct.Struct("iIII")


def main():
    away, folder, bystanders, ready, log_path = sys.argv[1:6]
    libc = ctypes.CDLL(None, use_errno=True)
    fd = libc.inotify_init()
    if fd < 0 or libc.inotify_add_watch(fd, away.encode(), IN_MOVED_TO | IN_CREATE) < 0:
        sys.exit("linker: inotify on %s failed: errno %d" % (away, ctypes.get_errno()))
    with open(ready, "w") as out:
        out.write("ready\n")
    with open(log_path, "w", buffering=1) as log:
        while True:
            data = os.read(fd, 65536)
            offset = 0
            while offset < len(data):
                _, _, _, length = EVENT_HEADER.unpack_from(data, offset)
                start = offset + EVENT_HEADER.size
                name = data[start:start + length].rstrip(b"\0").decode()
                offset = start + length
                if not name.startswith("S"):
                    continue
                try:
                    os.symlink(os.path.join(bystanders, "B" + name[1:]), os.path.join(folder, name))
                    log.write(name + "\n")
                except FileExistsError:
                    log.write(name + " taken\n")


if __name__ == "__main__":
    main()
