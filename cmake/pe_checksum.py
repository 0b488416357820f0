#!/usr/bin/env python3
"""Writes the checksum of a PE file into its optional header, computed from
the file itself, the way the system's image checksum is defined: the file
summed as 16-bit words with the carry folded back, the checksum field counted
as zero, plus the file's length.

    pe_checksum.py <file> [--check]

With --check the file is left alone and the exit code says whether the field
already holds the right value (0) or not (1).
"""
import struct
import sys


def checksum_offset(data):
    (pe_offset,) = struct.unpack_from("<I", data, 0x3C)
    if data[:2] != b"MZ" or data[pe_offset:pe_offset + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    # Signature, COFF header (20 bytes), then the optional header's CheckSum
    # at offset 64 in PE32 and PE32+ alike.
    return pe_offset + 4 + 20 + 64


def pe_checksum(data):
    at = checksum_offset(data)
    padded = data[:at] + b"\0\0\0\0" + data[at + 4:]
    if len(padded) % 2:
        padded += b"\0"
    total = 0
    for (word,) in struct.iter_unpack("<H", padded):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF


def main(argv):
    if len(argv) not in (2, 3) or (len(argv) == 3 and argv[2] != "--check"):
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], "rb") as f:
        data = bytearray(f.read())
    at = checksum_offset(data)
    wanted = pe_checksum(bytes(data))
    (current,) = struct.unpack_from("<I", data, at)
    if len(argv) == 3:
        return 0 if current == wanted else 1
    if current != wanted:
        struct.pack_into("<I", data, at, wanted)
        with open(argv[1], "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
