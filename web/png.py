#!/usr/bin/env python3
"""Writes an opaque picture as a small PNG: png.py IN.rgba WIDTH HEIGHT OUT.png [LEVELS]

IN holds straight RGBA rows (the icon tool's output). The PNG is RGB, each row with the
filter that leaves the least to compress, deflated at zlib's best. LEVELS (default 256)
rounds each channel to that many steps: fewer steps, smaller file.
"""
import struct
import sys
import zlib


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def main():
    src, w, h, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    levels = int(sys.argv[5]) if len(sys.argv) > 5 else 256
    data = open(src, "rb").read()
    step = 255 / (levels - 1)
    table = bytes(min(255, round(round(v / step) * step)) for v in range(256))
    rgb = bytearray()
    for i in range(0, len(data), 4):
        rgb += data[i:i + 3]
    rgb = rgb.translate(table)
    stride = w * 3
    raw = bytearray()
    prev = bytearray(stride)
    for y in range(h):
        row = rgb[y * stride:(y + 1) * stride]
        candidates = []
        for kind in range(5):
            f = bytearray(stride)
            for x in range(stride):
                a = row[x - 3] if x >= 3 else 0
                b = prev[x]
                c = prev[x - 3] if x >= 3 else 0
                pred = (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]
                f[x] = (row[x] - pred) & 0xFF
            cost = sum(v if v < 128 else 256 - v for v in f)
            candidates.append((cost, kind, f))
        cost, kind, f = min(candidates, key=lambda t: t[0])
        raw.append(kind)
        raw += f
        prev = row

    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    open(out, "wb").write(png)


if __name__ == "__main__":
    main()
