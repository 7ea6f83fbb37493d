#!/usr/bin/env python3
"""Writes the PNG images a list names (lines "name width height RRGGBBAA"; '#' starts a
comment) into a folder, as flat RGBA images, so that no image is kept in the tree. A fifth
field "shadow=N" makes a drop shadow instead: the colour fills the rectangle N pixels inside
the edges and fades out over the N pixels around it, with rounded corners. The word "svg" in
place of the colour rasterises the drawing of the same name (".svg", without a "Res@...x"
folder) from the folder at that size, with rsvg-convert (librsvg2-bin); a fifth field after
"svg" names another drawing of the folder to rasterise instead."""
import math
import os
import re
import struct
import subprocess
import sys
import zlib


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    data = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(data, 9)) + chunk(b"IEND", b""))


def flat_rows(width, height, rgba):
    return [rgba * width] * height


def shadow_rows(width, height, rgba, extent):
    """Alpha falls off with the square of the distance from the inner rectangle."""
    peak = rgba[3]
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            dx = max(extent - (x + 0.5), (x + 0.5) - (width - extent), 0.0)
            dy = max(extent - (y + 0.5), (y + 0.5) - (height - extent), 0.0)
            fade = max(0.0, 1.0 - math.hypot(dx, dy) / extent)
            row += rgba[:3] + bytes([round(peak * fade * fade)])
        rows.append(bytes(row))
    return rows


def rasterise(folder, name, width, height, where, drawing=None):
    if drawing is None:
        drawing = re.sub(r"^Res@[0-9.]+x\\", "", name)[:-len(".png")] + ".svg"
    source = os.path.join(folder, *drawing.split("\\"))
    path = os.path.join(folder, *name.split("\\"))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    rsvg = os.environ.get("RSVG_CONVERT", "rsvg-convert")
    done = subprocess.run([rsvg, "-w", str(width), "-h", str(height), "-f", "png", "-o", path,
                           source])
    if done.returncode != 0:
        sys.exit(f"{where}: {rsvg} failed on {source}")


def main(listing, folder):
    with open(listing, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            parts = line.split()
            if len(parts) in (4, 5) and parts[3] == "svg":
                rasterise(folder, parts[0], int(parts[1]), int(parts[2]), f"{listing}:{number}",
                          parts[4] if len(parts) == 5 else None)
                continue
            shadow = len(parts) == 5 and parts[4].startswith("shadow=")
            if len(parts) not in (4, 5) or len(parts[3]) != 8 or (len(parts) == 5 and not shadow):
                sys.exit(f"{listing}:{number}: expected name width height RRGGBBAA [shadow=N]")
            name, width, height, colour = parts[:4]
            width, height, colour = int(width), int(height), bytes.fromhex(colour)
            if shadow:
                rows = shadow_rows(width, height, colour, int(parts[4][len("shadow="):]))
            else:
                rows = flat_rows(width, height, colour)
            path = os.path.join(folder, *name.split("\\"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as out:
                out.write(png(width, height, rows))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: make_png.py <list> <folder>")
    main(sys.argv[1], sys.argv[2])
