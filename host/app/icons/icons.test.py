#!/usr/bin/python3 -I
"""Checks the built icons: icons.test.py ICON_DIR

The .ico lists 32, 128 and 256 pixel images; the .icns holds PNGs of the sizes its entry types
stand for, with every length adding up; the PNGs have the sizes in their names.
"""
import struct
import sys
from pathlib import Path

ICNS_SIZES = {b"icp5": 32, b"ic07": 128, b"ic08": 256}


def png_size(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    return struct.unpack(">II", data[16:24])


def ico_sizes(data):
    reserved, kind, count = struct.unpack("<HHH", data[:6])
    assert (reserved, kind) == (0, 1), "not an .ico"
    # A width or height of 0 in the directory means 256.
    return [(data[6 + 16 * i] or 256, data[7 + 16 * i] or 256) for i in range(count)]


def icns_sizes(data):
    assert data[:4] == b"icns", "not an .icns"
    assert struct.unpack(">I", data[4:8])[0] == len(data), "the .icns length is not the file's"
    sizes, at = [], 8
    while at < len(data):
        kind, length = data[at : at + 4], struct.unpack(">I", data[at + 4 : at + 8])[0]
        assert length > 8 and at + length <= len(data), f"entry {kind} runs past the end"
        width, height = png_size(data[at + 8 : at + length])
        assert width == height == ICNS_SIZES[kind], f"{kind} holds {width}x{height}"
        sizes.append(width)
        at += length
    return sizes


def main():
    folder = Path(sys.argv[1])
    for name, pixels in (("32x32", 32), ("128x128", 128), ("128x128@2x", 256)):
        size = png_size((folder / f"{name}.png").read_bytes())
        assert size == (pixels, pixels), f"{name}.png is {size}"
    assert ico_sizes((folder / "voltwise.ico").read_bytes()) == [(32, 32), (128, 128), (256, 256)]
    assert icns_sizes((folder / "voltwise.icns").read_bytes()) == [32, 128, 256]
    print("icons: ok")


if __name__ == "__main__":
    main()
