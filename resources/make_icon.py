#!/usr/bin/env python3
"""Writes icon 100 of WKUNINSTALL.EXE: one 32 x 32 image in 16 colours.

The picture is the product's mark: a waypoint pin, white with a red heart,
on a rounded blue badge, with a soft shadow; everything outside the badge is
transparent. Drawn from geometry, so the file is made anew by every build.
Usage: make_icon.py OUTPUT.ico
"""
import math
import struct
import sys

SIZE = 32
# The standard 16-colour palette (index: B, G, R, 0).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]  # as (R, G, B)
BLACK, DARK_RED, DARK_BLUE, GREY, DARK_GREY, RED, BLUE, WHITE = 0, 1, 4, 7, 8, 9, 12, 15


def badge(x, y):
    """Inside the rounded square badge (2..29) with corner radius 7."""
    lo, hi, r = 2.0, 29.0, 7.0
    cx = min(max(x, lo + r), hi - r)
    cy = min(max(y, lo + r), hi - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def pin(x, y, dx=0.0, dy=0.0):
    """The waypoint pin: a circle on top of a point."""
    x, y = x - dx, y - dy
    cx, cy, r = 15.5, 12.0, 7.5
    if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
        return True
    tip_y = 27.0
    if cy <= y <= tip_y:
        half = r * (tip_y - y) / (tip_y - cy) * 0.85
        return abs(x - cx) <= half
    return False


def pixel(x, y):
    fx, fy = x + 0.5, y + 0.5
    if not badge(fx, fy):
        return None  # transparent
    if pin(fx, fy):
        if (fx - 15.5) ** 2 + (fy - 12.0) ** 2 <= 3.2 ** 2:
            return RED
        if (fx - 15.5) ** 2 + (fy - 12.0) ** 2 <= 4.3 ** 2:
            return DARK_RED
        return WHITE
    if pin(fx, fy, 1.5, 1.5):
        return DARK_BLUE  # the pin's shadow
    edge = not badge(fx - 1.2, fy - 1.2) or not badge(fx + 1.2, fy + 1.2)
    return DARK_BLUE if edge else BLUE


def build():
    rows_xor, rows_and = [], []
    for y in range(SIZE - 1, -1, -1):  # bottom-up rows
        colours = [pixel(x, y) for x in range(SIZE)]
        xor = bytearray()
        for x in range(0, SIZE, 2):
            a = colours[x] if colours[x] is not None else 0
            b = colours[x + 1] if colours[x + 1] is not None else 0
            xor.append((a << 4) | b)
        mask = bytearray(SIZE // 8)
        for x, c in enumerate(colours):
            if c is None:
                mask[x // 8] |= 0x80 >> (x % 8)
        rows_xor.append(bytes(xor))
        rows_and.append(bytes(mask))
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(struct.pack("BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    image = header + palette + b"".join(rows_xor) + b"".join(rows_and)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(build())
