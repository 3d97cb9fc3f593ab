#!/usr/bin/env python3
"""Cuts the game's font down to the glyphs its code can show and writes it as a C++ array.

embed_font.py FONT.ttf OUT.ttf OUT.cpp SOURCE...

Every character in the given sources' text counts (printable ASCII always does), so a new
label's letters come along without a list to keep. Uses Debian's fonttools.
"""
import sys

from fontTools import subset

font, out_ttf, out_cpp, *sources = sys.argv[1:]
chars = set(range(0x20, 0x7F))
for path in sources:
    with open(path, encoding="utf-8", errors="replace") as f:
        chars.update(ord(c) for c in f.read() if ord(c) >= 0xA0)
chars.add(0xFFFD)  # what a malformed byte shows

options = subset.Options()
options.layout_features = []  # no shaping is done
# Nor are the layout tables read (no features are kept in them): their headers go too.
options.drop_tables += ["GSUB", "GPOS", "GDEF"]
# stb_truetype reads cmap, head, hhea, hmtx, loca, glyf and maxp (OS/2 only for metrics
# platform/font.cpp never asks for), so the rest goes: 0.2 KB of the font, 0.1 KB gzip -9.
options.drop_tables += ["OS/2", "post", "name", "gasp"]
options.hinting = False
options.name_IDs = []
options.notdef_outline = True
options.glyph_names = False
f = subset.load_font(font, options)
s = subset.Subsetter(options)
s.populate(unicodes=sorted(chars))
s.subset(f)
# Each glyph's left side bearing is in its outline's box too, where the rasteriser takes it
# from; the game never asks for hmtx's copy (platform/font.cpp), so it is written as 0, which
# gzip packs into almost nothing: 0.1 KB less.
hmtx = f["hmtx"].metrics
for name, (advance, _) in hmtx.items():
    hmtx[name] = (advance, 0)
# Every outline written again by fontTools, whose packing of the flags and coordinates gzip
# takes in fewer bytes than the font's own (the same points, the same size), and the tables
# in their recommended order, the outlines last: 0.03 KB less of the wasm gzip -9 together.
glyf = f["glyf"]
for name in f.getGlyphOrder():
    glyf[name].expand(glyf)
options.canonical_order = True
subset.save_font(f, out_ttf, options)

data = open(out_ttf, "rb").read()
with open(out_cpp, "w") as out:
    out.write("// Made by web/embed_font.py from %s; do not edit.\n" % font.split("/")[-1])
    out.write("extern const unsigned long kTumbleplinkFontSize = %d;\n" % len(data))
    out.write("extern const unsigned char kTumbleplinkFont[] = {\n")
    for i in range(0, len(data), 20):
        out.write(",".join(str(b) for b in data[i:i + 20]) + ",\n")
    out.write("};\n")
