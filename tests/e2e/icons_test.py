#!/usr/bin/env python3
"""The icon set the build renders, read back the way a system reads it.

    icons_test.py ICONS_FOLDER PAGE_FOLDER

ICONS_FOLDER is the bundle's icons/ (two PNGs, a double-density PNG, an ICO and an ICNS) and
PAGE_FOLDER the built front end, which carries the page's icons. Each PNG inside a container must
sit where the container's directory says, with the size the directory or its type code promises.
"""
import os
import struct
import sys

# The pixel size each ICNS type code that holds a PNG stands for.
ICNS_SIZES = {"ic07": 128, "ic08": 256, "ic09": 512, "ic10": 1024, "ic11": 32, "ic12": 64, "ic13": 256,
              "ic14": 512}


def png_size(data, what):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise AssertionError(f"{what}: not a PNG")
    width, height, depth, color = struct.unpack(">IIBB", data[16:26])
    if (depth, color) != (8, 6):
        raise AssertionError(f"{what}: not 8-bit RGBA")
    return width, height


def ico_sizes(data, what):
    reserved, kind, count = struct.unpack("<HHH", data[:6])
    if (reserved, kind) != (0, 1) or count == 0:
        raise AssertionError(f"{what}: not an icon directory")
    sizes = []
    for i in range(count):
        width, height, _, _, planes, bits, length, offset = struct.unpack("<BBBBHHII", data[6 + 16 * i:22 + 16 * i])
        image = data[offset:offset + length]
        if len(image) != length:
            raise AssertionError(f"{what}: image {i} runs past the file")
        promised = (width or 256, height or 256)
        if png_size(image, f"{what} image {i}") != promised or (planes, bits) != (1, 32):
            raise AssertionError(f"{what}: image {i} is not the {promised} its entry promises")
        sizes.append(promised[0])
    return sizes


def icns_sizes(data, what):
    magic, total = struct.unpack(">4sI", data[:8])
    if magic != b"icns" or total != len(data):
        raise AssertionError(f"{what}: header says {magic!r}, {total} bytes, for {len(data)}")
    sizes, at = [], 8
    while at < len(data):
        kind, length = struct.unpack(">4sI", data[at:at + 8])
        kind = kind.decode("latin1")
        size = ICNS_SIZES.get(kind)
        if size is None or png_size(data[at + 8:at + length], f"{what} {kind}") != (size, size):
            raise AssertionError(f"{what}: {kind} does not hold a {size} px PNG")
        sizes.append(size)
        at += length
    return sizes


def read(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


def main():
    icons, page = sys.argv[1], sys.argv[2]
    expected = {
        (icons, "32x32.png"): (32, 32),
        (icons, "128x128.png"): (128, 128),
        (icons, "128x128@2x.png"): (256, 256),
        (page, "favicon-16x16.png"): (16, 16),
        (page, "favicon-32x32.png"): (32, 32),
        (page, "apple-touch-icon.png"): (180, 180),
    }
    for (folder, name), size in expected.items():
        if png_size(read(folder, name), name) != size:
            raise AssertionError(f"{name}: not {size}")
    for folder, name, smallest in ((icons, "icon.ico", 16), (page, "favicon.ico", 16)):
        sizes = ico_sizes(read(folder, name), name)
        if min(sizes) != smallest or (folder == icons and max(sizes) != 256):
            raise AssertionError(f"{name}: sizes {sizes}")
    if sorted(set(icns_sizes(read(icons, "icon.icns"), "icon.icns"))) != [32, 64, 128, 256, 512]:
        raise AssertionError("icon.icns: sizes")
    print("icons: ok")


if __name__ == "__main__":
    main()
