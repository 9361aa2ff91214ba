#!/usr/bin/env python3
"""Draws the application icons into config/icons/ with ImageMagick.

The artwork is the start page's emblem: a dark rounded square, a light stroked mark and an
orange bar. Run it again only when the artwork changes; its output is kept in the repository.
"""
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
OUT = ROOT / "config" / "icons"
S = 32  # drawing scale: the emblem's 32-unit view box becomes 1024 pixels

DRAW = [
    "-fill", "#14213d", "-draw", f"roundrectangle 0,0 {32 * S - 1},{32 * S - 1} {7 * S},{7 * S}",
    "-fill", "none", "-stroke", "#e8edf7", "-strokewidth", str(3.1 * S),
    "-draw", "stroke-linecap round path 'M {0},{1} L {0},{2} M {3},{1} L {4},{5} L {3},{2}'".format(
        9.6 * S, 8.6 * S, 23.4 * S, 18.2 * S, 11.2 * S, 16 * S),
    "-stroke", "none", "-fill", "#ff8a3d",
    "-draw", f"roundrectangle {20.6 * S},{14.3 * S} {27.0 * S},{17.7 * S} {1.7 * S},{1.7 * S}",
]


def convert(*args):
    subprocess.run(["convert", *map(str, args)], check=True)


def icns(entries, path):
    """An Apple icon file holding PNG images: (type, png bytes) pairs."""
    body = b"".join(kind + struct.pack(">I", 8 + len(png)) + png for kind, png in entries)
    path.write_bytes(b"icns" + struct.pack(">I", 8 + len(body)) + body)


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        tmp = Path(tmp)
        master = tmp / "master.png"
        convert("-size", f"{32 * S}x{32 * S}", "xc:none", *DRAW, f"PNG32:{master}")

        def sized(px):
            path = tmp / f"{px}.png"
            convert(master, "-filter", "Lanczos", "-resize", f"{px}x{px}", "-strip", f"PNG32:{path}")
            return path

        sizes = {px: sized(px) for px in (16, 32, 48, 128, 256, 512, 1024)}
        for name, px in (("32x32.png", 32), ("128x128.png", 128), ("128x128@2x.png", 256)):
            (OUT / name).write_bytes(sizes[px].read_bytes())
        icns([(b"icp5", sizes[32].read_bytes()), (b"ic07", sizes[128].read_bytes()),
              (b"ic08", sizes[256].read_bytes()), (b"ic09", sizes[512].read_bytes()),
              (b"ic10", sizes[1024].read_bytes())], OUT / "icon.icns")
        convert(*(sizes[px] for px in (16, 32, 48, 256)), OUT / "icon.ico")


if __name__ == "__main__":
    sys.exit(main())
