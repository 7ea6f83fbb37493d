#!/usr/bin/env python3
"""Writes the PNG images a list names (lines "name width height RRGGBBAA"; '#' starts a
comment) into a folder, as flat RGBA images, so that no image is kept in the tree."""
import os
import struct
import sys
import zlib


def png(width, height, rgba):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    row = b"\x00" + rgba * width
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(row * height, 9)) + chunk(b"IEND", b""))


def main(listing, folder):
    with open(listing, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            parts = line.split()
            if len(parts) != 4 or len(parts[3]) != 8:
                sys.exit(f"{listing}:{number}: expected name width height RRGGBBAA")
            name, width, height, colour = parts
            path = os.path.join(folder, *name.split("\\"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as out:
                out.write(png(int(width), int(height), bytes.fromhex(colour)))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: make_png.py <list> <folder>")
    main(sys.argv[1], sys.argv[2])
