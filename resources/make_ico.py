#!/usr/bin/env python3
"""Writes an icon file of a drawing rasterised at the sizes given, each image stored as PNG
inside the icon (the icon format's PNG entries), so that no icon is kept in the tree.

  make_ico.py <drawing.svg> <out.ico> <size> [<size> ...]"""
import os
import struct
import subprocess
import sys
import tempfile


def main(drawing, out, sizes):
    rsvg = os.environ.get("RSVG_CONVERT", "rsvg-convert")
    images = []
    with tempfile.TemporaryDirectory() as work:
        for size in sizes:
            path = os.path.join(work, f"{size}.png")
            done = subprocess.run([rsvg, "-w", str(size), "-h", str(size), "-f", "png", "-o",
                                   path, drawing])
            if done.returncode != 0:
                sys.exit(f"{rsvg} failed on {drawing}")
            with open(path, "rb") as f:
                images.append((size, f.read()))
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = b""
    for size, data in images:
        side = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(out, "wb") as f:
        f.write(header + entries + b"".join(data for _, data in images))


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], [int(s) for s in sys.argv[3:]])
