#!/usr/bin/python3 -I
"""Writes an .icns icon from PNG files: make_icns.py OUT.icns TYPE=FILE.png ...

An .icns file is the magic "icns" and the file's length, then one entry per image: its four-letter
type, its length (with this 8-byte header) and the PNG bytes. All lengths are big-endian.
Types used here: icp5 (32x32), ic07 (128x128), ic08 (256x256).
"""
import struct
import sys


def main():
    out, pairs = sys.argv[1], sys.argv[2:]
    entries = b""
    for pair in pairs:
        kind, path = pair.split("=", 1)
        if len(kind) != 4:
            sys.exit(f"make_icns: the type {kind!r} is not four letters")
        with open(path, "rb") as f:
            png = f.read()
        entries += kind.encode("ascii") + struct.pack(">I", 8 + len(png)) + png
    with open(out, "wb") as f:
        f.write(b"icns" + struct.pack(">I", 8 + len(entries)) + entries)


if __name__ == "__main__":
    main()
