#!/usr/bin/env python3
"""Writes an opaque picture as a small PNG: png.py IN.rgba WIDTH HEIGHT OUT.png [COLOURS]

IN holds straight RGBA rows (the icon tool's output). The PNG has a palette of at most
COLOURS (default 256) colours: a picture with no more keeps them exactly; one with more (the
icons' shading) gets the palette a median cut of its colours gives, each pixel its nearest
entry. Half the bytes of RGB rows, for an error a person does not see at icon sizes.
"""
import collections
import struct
import sys
import zlib

# How much each channel's error counts, roughly as the eye weighs them.
WEIGHTS = (3, 4, 2)


def median_cut(histogram, colours):
    """A palette of at most `colours` entries for {rgb: count}: the box of colours that spans
    the most (by its widest channel, weighed by how many pixels it holds) is split at its
    median until there are enough; each entry is its box's mean."""
    boxes = [list(histogram.items())]
    while len(boxes) < colours:
        best = None
        for i, box in enumerate(boxes):
            if len(box) < 2:
                continue
            weight = sum(n for _, n in box) ** 0.5
            for ch in range(3):
                span = max(c[ch] for c, _ in box) - min(c[ch] for c, _ in box)
                if best is None or span * weight > best[0]:
                    best = (span * weight, i, ch)
        if best is None:
            break
        _, i, ch = best
        box = sorted(boxes.pop(i), key=lambda e: e[0][ch])
        half, seen, cut = sum(n for _, n in box) / 2, 0, 1
        for k, (_, n) in enumerate(box):
            seen += n
            if seen >= half:
                cut = k + 1
                break
        cut = max(1, min(len(box) - 1, cut))
        boxes += [box[:cut], box[cut:]]
    palette = []
    for box in boxes:
        total = sum(n for _, n in box)
        palette.append(tuple(round(sum(c[ch] * n for c, n in box) / total) for ch in range(3)))
    return palette


def nearest(colour, palette):
    def error(p):
        return sum(w * (a - b) ** 2 for w, a, b in zip(WEIGHTS, colour, p))
    return min(range(len(palette)), key=lambda i: error(palette[i]))


def main():
    src, w, h, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    colours = int(sys.argv[5]) if len(sys.argv) > 5 else 256
    data = open(src, "rb").read()
    pixels = [tuple(data[i:i + 3]) for i in range(0, w * h * 4, 4)]
    histogram = collections.Counter(pixels)
    if len(histogram) <= colours:
        palette = sorted(histogram)
    else:
        palette = median_cut(histogram, colours)
    index = {c: nearest(c, palette) for c in histogram}
    # Palette rows compress best unfiltered.
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        raw += bytes(index[c] for c in pixels[y * w:(y + 1) * w])

    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 3, 0, 0, 0))
    png += chunk(b"PLTE", b"".join(bytes(p) for p in palette))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    open(out, "wb").write(png)


if __name__ == "__main__":
    main()
