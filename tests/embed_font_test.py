#!/usr/bin/env python3
"""web/embed_font.py: the page's font draws what a plain cut of the same glyphs draws.

The rasteriser (stb_truetype) takes a glyph's pixels from its outline and box (glyf, loca),
its place from the cmap, the advances from hmtx, the line from hhea, the scale from head's
units per em, and the glyph count from maxp; so the packed font must hold all of those as a
plain fontTools cut of the same glyphs does, and the C++ array must hold the packed font.

  embed_font_test.py FONT.ttf

Exits 77 (ctest's skip) without fontTools or the font.
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOOL = os.path.join(ROOT, 'web', 'embed_font.py')
SKIP = 77
FONT = None
# What the rasteriser reads (the copied header's stbtt_InitFont and the calls font.cpp makes).
READ = {'cmap', 'head', 'hhea', 'hmtx', 'loca', 'glyf', 'maxp'}

try:
    from fontTools import subset
    from fontTools.ttLib import TTFont
except ImportError:
    subset = None


def plain_cut(font, chars, out):
    """The same glyphs cut by fontTools with nothing packed: every table it keeps, as it is."""
    options = subset.Options()
    options.layout_features = []
    options.hinting = False
    options.notdef_outline = True
    f = subset.load_font(font, options)
    s = subset.Subsetter(options)
    s.populate(unicodes=sorted(chars))
    s.subset(f)
    subset.save_font(f, out, options)
    return TTFont(out)


def outline(glyph, glyf):
    glyph.expand(glyf)
    if glyph.numberOfContours == 0:
        return ()
    assert not glyph.isComposite()
    return (glyph.xMin, glyph.yMin, glyph.xMax, glyph.yMax, tuple(glyph.endPtsOfContours),
            tuple(glyph.coordinates), tuple(f & 1 for f in glyph.flags))


class EmbedFont(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory(prefix='embed-font-')
        d = cls.dir.name
        # A source with a letter past ASCII: it must come along.
        cls.source = os.path.join(d, 'texts.cpp')
        with open(cls.source, 'w', encoding='utf-8') as f:
            f.write('const char* kLabel = "Watch for 3\u00d7 coins\u2026";\n')
        cls.ttf = os.path.join(d, 'font.ttf')
        cls.cpp = os.path.join(d, 'font_data.cpp')
        done = subprocess.run([sys.executable, TOOL, FONT, cls.ttf, cls.cpp, cls.source],
                              capture_output=True, text=True)
        assert done.returncode == 0, done.stderr
        cls.packed = TTFont(cls.ttf)
        chars = set(range(0x20, 0x7f)) | {0xd7, 0x2026, 0xfffd}
        cls.plain = plain_cut(FONT, chars, os.path.join(d, 'plain.ttf'))

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_keeps_only_what_the_rasteriser_reads(self):
        self.assertEqual(set(self.packed.reader.keys()), READ)

    def test_every_character_maps_to_the_same_outline(self):
        packed, plain = self.packed.getBestCmap(), self.plain.getBestCmap()
        self.assertEqual(set(packed), set(plain))
        for c in (0xd7, 0x2026, 0xfffd, ord('A'), ord('~')):
            self.assertIn(c, packed)
        pg, qg = self.packed['glyf'], self.plain['glyf']
        pm, qm = self.packed['hmtx'].metrics, self.plain['hmtx'].metrics
        for c in sorted(plain):
            with self.subTest(char=hex(c)):
                self.assertEqual(outline(pg[packed[c]], pg), outline(qg[plain[c]], qg))
                self.assertEqual(pm[packed[c]][0], qm[plain[c]][0])  # the advance
        # What an unmapped character draws.
        self.assertEqual(outline(pg['.notdef'], pg), outline(qg['.notdef'], qg))

    def test_the_same_scale_and_line(self):
        for table, fields in (('head', ('unitsPerEm', 'indexToLocFormat')),
                              ('hhea', ('ascent', 'descent', 'lineGap')),
                              ('maxp', ('numGlyphs',))):
            for name in fields:
                with self.subTest(field=f'{table}.{name}'):
                    self.assertEqual(getattr(self.packed[table], name),
                                     getattr(self.plain[table], name))

    def test_the_array_holds_the_font(self):
        with open(self.cpp) as f:
            text = f.read()
        with open(self.ttf, 'rb') as f:
            data = f.read()
        size = int(re.search(r'kTumbleplinkFontSize = (\d+);', text).group(1))
        body = text[text.index('kTumbleplinkFont[] = {') + len('kTumbleplinkFont[] = {'):]
        values = bytes(int(v) for v in re.findall(r'\d+', body[:body.index('};')]))
        self.assertEqual(size, len(data))
        self.assertEqual(values, data)


def main():
    global FONT
    if len(sys.argv) != 2:
        print('usage: embed_font_test.py FONT.ttf', file=sys.stderr)
        return 2
    FONT = sys.argv[1]
    if subset is None or not os.path.isfile(FONT):
        print('embed_font_test: skipped, no fontTools or no font')
        return SKIP
    result = unittest.main(argv=[sys.argv[0], '-v'], exit=False).result
    return 0 if result.wasSuccessful() else 1


if __name__ == '__main__':
    sys.exit(main())
