#!/usr/bin/env python3
"""web/wasmdata.py against binaryen and node.

  wasmdata_test.py Modules          small modules assembled from text: their memory under node
                                    before and after joining, the segments left, refusals
  wasmdata_test.py Site WEB_BUILD   the page's wasm as emcc made it (WEB_BUILD/apps/web, where
                                    TP_WEB_BUILD names WEB_BUILD when it is set)

Exits 77 (ctest's skip) when binaryen or node is missing, or the page has not been built.
"""
import json
import os
import sys

import wasmtest
from wasmtest import run

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, 'web'))
import wasmdata  # noqa: E402

TOOL = os.path.join(ROOT, 'web', 'wasmdata.py')
# The features the page's wasm is built with: what binaryen checks it by.
FEATURES = wasmtest.FEATURES + wasmtest.PAGE_FEATURES

# Segments a few bytes apart, one right after another, one across a 64 KB page and one far past
# the others (a gap longer than the joining takes). A function reads across the joined gaps.
PROGRAM = r'''
(module
  (memory (export "mem") 2)
  (data (i32.const 16) "\01\02\03")
  (data (i32.const 24) "plink")
  (data (i32.const 29) "\ff")
  (data (i32.const 65530) "\10\11\12\13\14\15\16\17\18\19")
  (data (i32.const 100000) "\aa\bb")
  (func (export "across") (result i64) (i64.load offset=18 (i32.const 0)))
)
'''

RUNNER = r'''
const fs = require('fs');
WebAssembly.instantiate(fs.readFileSync(process.argv[1]), {}).then(({ instance }) => {
  const e = instance.exports;
  const bytes = new Uint8Array(e.mem.buffer);
  const nonzero = [];
  for (let i = 0; i < bytes.length; ++i) if (bytes[i]) nonzero.push([i, bytes[i]]);
  console.log(JSON.stringify({ across: e.across().toString(), nonzero }));
});
'''


def segments(wasm):
    with open(wasm, 'rb') as f:
        data = f.read()
    found = [s for s in wasmdata.sections(data) if s[0] == wasmdata.DATA]
    return [] if not found else wasmdata.read_segments(data[found[0][2]:found[0][3]])


def memory_image(segs):
    image = {}
    for offset, chunk in segs:
        for i, b in enumerate(chunk):
            if b:
                image[offset + i] = b
    return image


def other_sections(wasm):
    with open(wasm, 'rb') as f:
        data = f.read()
    return [(sid, data[start:end]) for sid, _, start, end in wasmdata.sections(data)
            if sid != wasmdata.DATA]


class Fixture(wasmtest.Fixture):
    prefix = 'wasmdata-'
    features = FEATURES

    def joined(self, src):
        dst = self.path(os.path.basename(src) + '.joined.wasm')
        done = run([sys.executable, TOOL, src, dst])
        self.assertEqual(done.returncode, 0, done.stderr)
        done = run(['wasm-opt', dst, *FEATURES, '-o', os.devnull])
        self.assertEqual(done.returncode, 0, done.stderr)
        return dst


class Modules(Fixture):
    def test_memory_is_the_same_with_fewer_segments(self):
        plain = self.assemble(PROGRAM, 'program')
        before = run(['node', '-e', RUNNER, plain])
        self.assertEqual(before.returncode, 0, before.stderr)
        joined = self.joined(plain)
        after = run(['node', '-e', RUNNER, joined])
        self.assertEqual(after.returncode, 0, after.stderr)
        self.assertEqual(json.loads(after.stdout), json.loads(before.stdout))
        # The fixture's memory is what it wrote: the joined gaps read as zeros.
        self.assertEqual(int(json.loads(before.stdout)['across']),
                         int.from_bytes(b'\x03' + bytes(5) + b'pl', 'little'))
        # The near ones joined (across the page too), the far ones left alone.
        self.assertEqual([(o, len(c)) for o, c in segments(joined)],
                         [(16, 14), (65530, 10), (100000, 2)])
        self.assertEqual(other_sections(joined), other_sections(plain))

    def test_a_module_without_data_is_copied(self):
        plain = self.assemble('(module (memory 1) (func (export "f") (result i32) (i32.const 7)))',
                              'nodata')
        with open(plain, 'rb') as f, open(self.joined(plain), 'rb') as g:
            self.assertEqual(g.read(), f.read())

    def test_refuses_what_it_does_not_know(self):
        cases = [
            ('passive', '(module (memory 1) (data "abc"))', ['--enable-bulk-memory'],
             'data count section'),
            ('global offset', '(module (import "env" "at" (global $at i32)) (memory 1) '
             '(data (global.get $at) "abc"))', [], 'not an i32.const'),
            ('overlapping', '(module (memory 1) (data (i32.const 8) "abcd") '
             '(data (i32.const 10) "xy"))', [], 'overlapping'),
            ('out of order', '(module (memory 1) (data (i32.const 40) "ab") '
             '(data (i32.const 8) "xy"))', [], 'out of order'),
        ]
        for name, text, flags, reason in cases:
            with self.subTest(name):
                src = self.assemble(text, name.replace(' ', '_'), *flags)
                dst = self.path(name + '.out.wasm')
                done = run([sys.executable, TOOL, src, dst])
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn(reason, done.stderr)
                self.assertFalse(os.path.exists(dst))

    def test_refuses_a_passive_segment(self):
        # Without the data count section that comes with it, which is refused first.
        src = self.assemble('(module (memory 1) (data "abc"))', 'passive', '--enable-bulk-memory')
        with open(src, 'rb') as f:
            data = f.read()
        data = b''.join(data[head:end] if sid != wasmdata.DATA_COUNT else b''
                        for sid, head, _, end in [(-1, 0, 0, 8)] + wasmdata.sections(data))
        with self.assertRaisesRegex(wasmdata.Refused, 'of kind 1'):
            wasmdata.rewrite(data)

    def test_refuses_a_cut_module(self):
        plain = self.assemble(PROGRAM, 'program')
        with open(plain, 'rb') as f:
            data = f.read()
        start = [s for s in wasmdata.sections(data) if s[0] == wasmdata.DATA][0][2]
        for cut in (start + 3, len(data) - 2):
            with self.subTest(cut=cut):
                with self.assertRaises(wasmdata.Refused):
                    wasmdata.rewrite(data[:cut])


class Site(Fixture):
    build = None

    def test_the_page_wasm_keeps_its_memory(self):
        made = os.path.join(self.build, 'apps', 'web', 'tumbleplink.wasm')
        before = segments(made)
        self.assertGreater(len(before), 100)
        joined = self.joined(made)
        after = segments(joined)
        self.assertLess(len(after), 5)
        self.assertEqual(memory_image(after), memory_image(before))
        self.assertEqual(other_sections(joined), other_sections(made))


def main():
    return wasmtest.main('wasmdata_test', ('wasm-as', 'wasm-opt', 'node'), Site,
                         ('apps', 'web', 'tumbleplink.wasm'))

if __name__ == '__main__':
    sys.exit(main())
