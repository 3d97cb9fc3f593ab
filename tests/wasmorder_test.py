#!/usr/bin/env python3
"""web/wasmorder.py against binaryen and node.

  wasmorder_test.py Modules          small modules assembled from text: run under node before
                                     and after reordering, read back by binaryen, refusals
  wasmorder_test.py Site WEB_BUILD   the page's own wasm (WEB_BUILD/site/tumbleplink.wasm, where
                                     TP_WEB_BUILD names WEB_BUILD when it is set)

Exits 77 (ctest's skip) when binaryen or node is missing, or the site has not been built.
"""
import json
import os
import shutil
import sys
import zlib

import wasmtest
from wasmtest import FEATURES, PAGE_FEATURES, run

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOOL = os.path.join(ROOT, 'web', 'wasmorder.py')

# Every instruction kind the page's wasm may hold, several of them with immediates whose bytes
# are 0x10 (the call opcode) or 0x11, so that a reader that loses its place renumbers them.
# Functions call across the module both ways, through the table and from the start function.
PROGRAM = r'''
(module
  (type $unary (func (param i32) (result i32)))
  (import "env" "log" (func $log (param i32)))
  (import "env" "logf" (func $logf (param f64)))
  (import "env" "base" (global $base (mut i32)))
  (memory (export "mem") 1 2)
  (global $started (mut i32) (i32.const 0))
  (global $wide (mut i64) (i64.const 0x1011101110111011))
  (global $half f32 (f32.const 2.25))
  (table 5 funcref)
  (elem (i32.const 1) $triple $double $negate $fib)
  (data (i32.const 32) "\10\11\10\11plink")
  (start $init)
  (func $init
    (global.set $started (i32.add (global.get $base) (i32.const 16)))
    (call $log (call $double (i32.const 17))))
  (func $double (type $unary) (i32.shl (local.get 0) (i32.const 1)))
  (func $triple (type $unary) (i32.mul (local.get 0) (i32.const 3)))
  (func $negate (type $unary) (i32.sub (i32.const 0) (local.get 0)))
  (func $fib (type $unary)
    (if (result i32) (i32.lt_s (local.get 0) (i32.const 2))
      (then (local.get 0))
      (else (i32.add (call $fib (i32.sub (local.get 0) (i32.const 1)))
                     (call $fib (i32.sub (local.get 0) (i32.const 2)))))))
  (func $dispatch (export "dispatch") (param $slot i32) (param $x i32) (result i32)
    (call_indirect (type $unary) (local.get $x) (local.get $slot)))
  (func $route (export "route") (param $n i32) (result i32)
    (block $c
      (block $b
        (block $a
          (br_table $a $b $c $b $c (local.get $n)))
        (return (call $double (i32.const 16))))
      (return (call $triple (i32.const 17))))
    (call $negate (call $fib (i32.const 16))))
  (func $memory (export "memory") (param $v i32) (result i64)
    (local $sum i64)
    (i32.store offset=16 (i32.const 0) (local.get $v))
    (i64.store offset=17 align=1 (i32.const 0) (i64.const 0x10111011))
    (f32.store offset=40 (i32.const 0) (global.get $half))
    (f64.store offset=48 (i32.const 0) (f64.const 16.0625))
    (i32.store8 offset=16 (i32.const 2) (i32.const 0x110))
    (i32.store16 offset=16 (i32.const 6) (i32.const 0x1011))
    (i64.store8 offset=16 (i32.const 12) (i64.const 17))
    (i64.store16 offset=16 (i32.const 14) (i64.const 0x1110))
    (i64.store32 offset=16 (i32.const 20) (i64.const 0x10101010))
    (local.set $sum (i64.add (i64.load offset=16 (i32.const 0))
                             (i64.load offset=24 (i32.const 0))))
    (local.set $sum (i64.add (local.get $sum) (i64.extend_i32_u (i32.load8_u offset=32 (i32.const 0)))))
    (local.set $sum (i64.add (local.get $sum) (i64.extend_i32_s (i32.load8_s offset=33 (i32.const 0)))))
    (local.set $sum (i64.add (local.get $sum) (i64.extend_i32_u (i32.load16_u offset=34 (i32.const 0)))))
    (local.set $sum (i64.add (local.get $sum) (i64.extend_i32_s (i32.load16_s offset=16 (i32.const 0)))))
    (local.set $sum (i64.add (local.get $sum) (i64.load8_u offset=17 (i32.const 0))))
    (local.set $sum (i64.add (local.get $sum) (i64.load8_s offset=18 (i32.const 0))))
    (local.set $sum (i64.add (local.get $sum) (i64.load16_u offset=19 (i32.const 0))))
    (local.set $sum (i64.add (local.get $sum) (i64.load16_s offset=20 (i32.const 0))))
    (local.set $sum (i64.add (local.get $sum) (i64.load32_u offset=21 (i32.const 0))))
    (local.set $sum (i64.add (local.get $sum) (i64.load32_s offset=22 (i32.const 0))))
    (local.set $sum (i64.add (local.get $sum) (i64.trunc_f32_s (f32.load offset=40 (i32.const 0)))))
    (local.set $sum (i64.add (local.get $sum) (i64.trunc_f64_s (f64.load offset=48 (i32.const 0)))))
    (local.set $sum (i64.add (local.get $sum) (i64.extend_i32_u (memory.size))))
    (drop (memory.grow (i32.const 0)))
    (i64.add (local.get $sum) (i64.extend_i32_u (i32.load offset=4112 (i32.const 0)))))
  (func $arith (export "arith") (param $x i32) (result f64)
    (local $i i32)
    (local $acc f64)
    (local $f f32)
    (local.set $f (f32.const 16.0625))
    (local.set $acc (f64.const 0x1.1011p+4))
    (loop $again
      (local.set $acc (f64.add (local.get $acc)
                               (f64.promote_f32 (f32.mul (local.get $f) (f32.convert_i32_s (local.get $i))))))
      (br_if $again (i32.lt_u (local.tee $i (i32.add (local.get $i) (i32.const 1))) (local.get $x))))
    (call $logf (local.get $acc))
    (if (i32.eqz (local.get $x))
      (then (nop) (return (f64.const -1)))
      (else (nop)))
    (block $out
      (br $out)
      (unreachable))
    (global.set $wide (i64.rotl (global.get $wide) (i64.const 16)))
    (f64.add
      (select (local.get $acc) (f64.const 17) (i32.and (local.get $x) (i32.const 1)))
      (f64.convert_i64_s (i64.shr_u (global.get $wide) (i64.const 40)))))
  (func $log_all (export "log_all") (param $n i32)
    (block $done
      (loop $next
        (br_if $done (i32.eqz (local.get $n)))
        (call $log (call_indirect (type $unary) (local.get $n)
                                  (i32.add (i32.const 1) (i32.rem_u (local.get $n) (i32.const 4)))))
        (local.set $n (i32.sub (local.get $n) (i32.const 1)))
        (br $next))))
  (func $started (export "started") (result i32) (global.get $started))
  (export "fib" (func $fib))
  (export "table" (table 0))
  (export "wide" (global $wide))
)
'''

# The instructions of sign extension, the saturating conversions and bulk memory, each next to
# calls, with segment indices of 16 (0x10, the call opcode) in the immediates: the module has
# 17 data segments and 17 element segments.
FEATURES_USED = ['--enable-sign-ext', '--enable-nontrapping-float-to-int', '--enable-bulk-memory',
                 '--enable-reference-types']
FEATURED = r'''
(module
  (import "env" "log" (func $log (param i32)))
  (memory (export "mem") 1)
  (table 20 funcref)
%(segments)s
  (func $one (result i32) (i32.const 1))
  (func $two (result i32) (i32.const 2))
  (func $signs (export "signs") (param $x i64) (result i64)
    (call $log (i32.extend8_s (i32.wrap_i64 (local.get $x))))
    (call $log (i32.add (call $one) (i32.extend16_s (i32.wrap_i64 (local.get $x)))))
    (i64.add
      (i64.add (i64.extend8_s (local.get $x)) (i64.extend16_s (local.get $x)))
      (i64.add (i64.extend32_s (local.get $x)) (i64.extend_i32_u (call $two)))))
  (func $sat (export "sat") (param $f f32) (param $d f64) (result i64)
    (call $log (i32.trunc_sat_f32_s (local.get $f)))
    (call $log (i32.trunc_sat_f32_u (local.get $f)))
    (call $log (i32.trunc_sat_f64_s (local.get $d)))
    (call $log (i32.add (call $one) (i32.trunc_sat_f64_u (local.get $d))))
    (i64.add
      (i64.add (i64.trunc_sat_f32_s (local.get $f)) (i64.trunc_sat_f32_u (local.get $f)))
      (i64.add (i64.trunc_sat_f64_s (local.get $d)) (i64.trunc_sat_f64_u (local.get $d)))))
  (func $bulk (export "bulk") (param $n i32) (result i32)
    (memory.init 16 (i32.const 0x110) (i32.const 0) (i32.const 0))
    (data.drop 16)
    (call $log (call $two))
    (memory.copy (i32.const 0x10) (i32.const 0x40) (local.get $n))
    (memory.fill (i32.const 0x20) (i32.const 0x11) (local.get $n))
    (call $log (table.size 0))
    (i32.add (call $one) (call_indirect (result i32) (i32.const 16))))
)
''' % {'segments': '\n'.join(
    [f'  (data (i32.const {64 + 2 * i}) "\\10\\{i:02x}")' for i in range(17)] +
    [f'  (elem (i32.const {i}) ${"two" if i == 16 else "one"})' for i in range(17)])}

# Runs a module's exports in a fixed order and prints what they returned, what they logged and
# the memory's first bytes.
RUNNER = r'''
const fs = require('fs');
const logged = [];
const imports = { env: {
  log: (x) => logged.push(['log', x]),
  logf: (x) => logged.push(['logf', x]),
  base: new WebAssembly.Global({ value: 'i32', mutable: true }, 1000),
} };
const big = (v) => typeof v === 'bigint' ? 'i64:' + v.toString() : v;
WebAssembly.instantiate(fs.readFileSync(process.argv[1]), imports).then(({ instance }) => {
  const e = instance.exports;
  const out = { started: e.started() };
  out.dispatch = [1, 2, 3, 4].map((slot) => e.dispatch(slot, 9));
  try { e.dispatch(0, 1); out.empty = 'no trap'; } catch (err) { out.empty = err.constructor.name; }
  out.route = [0, 1, 2, 3, 7].map((n) => e.route(n));
  out.memory = big(e.memory(0x1000a));
  out.arith = [0, 1, 5].map((n) => e.arith(n));
  e.log_all(6);
  out.fib = e.fib(12);
  out.wide = big(e.wide.value);
  out.table = [1, 2, 3, 4].map((i) => e.table.get(i)(5));
  out.mem = Array.from(new Uint8Array(e.mem.buffer, 0, 64));
  out.logged = logged;
  console.log(JSON.stringify(out));
});
'''

# The same for the module of the later instructions: values out of each conversion's range and
# each extension's sign bit set and clear.
FEATURED_RUNNER = r'''
const fs = require('fs');
const logged = [];
WebAssembly.instantiate(fs.readFileSync(process.argv[1]), { env: { log: (x) => logged.push(x) } })
  .then(({ instance }) => {
    const e = instance.exports;
    const s = (v) => v.toString();
    const out = {};
    out.signs = [0x7fn, 0x80n, 0x8000n, 0x80000000n, 0x123456789abcdefn].map((x) => s(e.signs(x)));
    out.sat = [[NaN, NaN], [Infinity, -Infinity], [-1.5, -2.5], [1e10, 3e19], [3.75, 1e9]]
      .map(([f, d]) => s(e.sat(f, d)));
    out.bulk = [4, 0].map((n) => e.bulk(n));
    out.mem = Array.from(new Uint8Array(e.mem.buffer, 0, 104));
    out.logged = logged;
    console.log(JSON.stringify(out));
  });
'''


def reorder(src, dst, order=None):
    cmd = [sys.executable, TOOL] + (['--order', order] if order else []) + [src, dst]
    return run(cmd)


def name_every_function(wasm):
    """The module with a name section calling function i "f<i>", so that binaryen's text of it
    names each function by what it was before any renumbering."""
    text = run(['wasm-dis', wasm]).stdout
    count = sum(1 for line in text.splitlines()
                if line.startswith(' (func ') or (line.startswith(' (import ') and '(func ' in line))

    def leb(n):
        out = bytearray()
        while True:
            b, n = n & 0x7f, n >> 7
            out.append(b | (0x80 if n else 0))
            if not n:
                return bytes(out)

    entries = b''.join(leb(i) + leb(len(f'f{i}')) + f'f{i}'.encode() for i in range(count))
    sub = leb(count) + entries
    content = leb(4) + b'name' + b'\x01' + leb(len(sub)) + sub
    with open(wasm, 'rb') as f:
        data = f.read()
    with open(wasm, 'wb') as f:
        f.write(data + b'\x00' + leb(len(content)) + content)
    return count


def fields(wasm):
    """binaryen's text of a module as (the functions in order, everything else in order)."""
    done = run(['wasm-dis', wasm])
    assert done.returncode == 0, done.stderr
    lines = done.stdout.rstrip('\n').splitlines()
    assert lines[0] == '(module' and lines[-1] == ')', done.stdout[:200]
    items = []
    for line in lines[1:-1]:
        if line.startswith(' (') or not items:
            items.append([line])
        else:
            items[-1].append(line)
    funcs = ['\n'.join(i) for i in items if i[0].startswith(' (func ')]
    # binaryen names the types by their signatures but prints them in an order of its own.
    types = sorted('\n'.join(i) for i in items if i[0].startswith(' (type '))
    rest = ['\n'.join(i) for i in items if not i[0].startswith((' (func ', ' (type '))]
    return funcs, types + rest


class Fixture(wasmtest.Fixture):
    prefix = 'wasmorder-'

    def validate(self, wasm, features=()):
        done = run(['wasm-opt', wasm, *FEATURES, *features, '-o', os.devnull])
        self.assertEqual(done.returncode, 0, done.stderr)

    def reordered(self, src, order=None, features=()):
        dst = self.path(f'{os.path.basename(src)}.{order or "default"}.wasm')
        done = reorder(src, dst, order)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.validate(dst, features)
        return dst

    def assert_same_module(self, before, after, moved):
        """The same functions (by their names from before) and everything else the same; with
        moved, the functions must also stand in another order."""
        funcs0, rest0 = fields(before)
        funcs1, rest1 = fields(after)
        self.assertEqual(rest1, rest0)
        self.assertEqual(sorted(funcs1), sorted(funcs0))
        if moved:
            self.assertNotEqual(funcs1, funcs0)


class Modules(Fixture):
    ORDERS = [None, 'reverse', 'prefix', 'random:1', 'random:2', 'random:3']

    def outcome(self, wasm, runner=RUNNER):
        done = run(['node', '-e', runner, wasm])
        self.assertEqual(done.returncode, 0, done.stderr)
        return json.loads(done.stdout)

    def test_runs_the_same_in_every_order(self):
        plain = self.assemble(PROGRAM, 'program')
        expected = self.outcome(plain)
        # The fixture itself does what it is meant to: the start function ran and the table's
        # and the branches' targets differ from one another.
        self.assertEqual(expected['started'], 1016)
        self.assertEqual(expected['dispatch'], [27, 18, -9, 34])
        self.assertEqual(expected['route'], [32, 51, -987, 51, -987])
        self.assertEqual(expected['empty'], 'RuntimeError')
        for order in self.ORDERS:
            with self.subTest(order=order):
                after = self.reordered(plain, order)
                with open(plain, 'rb') as a, open(after, 'rb') as b:
                    if order == 'reverse':
                        self.assertNotEqual(a.read(), b.read())
                self.assertEqual(self.outcome(after), expected)

    def test_later_instructions_run_the_same_in_every_order(self):
        plain = self.assemble(FEATURED, 'featured', *FEATURES_USED)
        expected = self.outcome(plain, FEATURED_RUNNER)
        # The conversions saturate (NaN to 0, past the range to its end), the extensions take
        # the sign of their low bits and the copy and the fill reached the memory.
        self.assertEqual(expected['sat'][0], '0')
        self.assertEqual(expected['logged'][10:14], [0, 0, 0, 1])
        self.assertEqual(expected['logged'][:2], [127, 1 + 127])
        self.assertEqual(expected['signs'][1], str(-128 + 128 + 128 + 2))
        self.assertEqual(expected['mem'][16:20], [0x10, 0x00, 0x10, 0x01])
        self.assertEqual(expected['mem'][32:37], [0x11] * 4 + [0])
        self.assertEqual(expected['bulk'], [3, 3])
        for order in self.ORDERS:
            with self.subTest(order=order):
                after = self.reordered(plain, order, FEATURES_USED)
                self.assertEqual(self.outcome(after, FEATURED_RUNNER), expected)
        named = self.assemble(FEATURED, 'featured_named', '-g', *FEATURES_USED)
        self.assert_same_module(named, self.reordered(named, 'reverse', FEATURES_USED), moved=True)

    def test_names_follow_their_functions(self):
        # Assembled with its names: binaryen's text of the module after must be the text of
        # before with the functions in another order, every call, export, table entry and the
        # start naming the same function as before.
        named = self.assemble(PROGRAM, 'named', '-g')
        for order in self.ORDERS:
            with self.subTest(order=order):
                self.assert_same_module(named, self.reordered(named, order),
                                        moved=order is not None and order != 'prefix')

    def test_reorders_a_module_read_back_as_written(self):
        # A reordered module reordered again to the first order by name gives the bytes binaryen
        # would read as the original: the round trip through two renumberings.
        named = self.assemble(PROGRAM, 'again', '-g')
        once = self.reordered(named, 'reverse')
        twice = self.reordered(once, 'reverse')
        self.assertEqual(fields(twice), fields(named))

    def test_refuses_what_it_does_not_know(self):
        simple = '(module (func (export "f") (param i32) (result i32) %s))'
        good = self.assemble(simple % '(local.get 0)', 'good')
        with open(good, 'rb') as f:
            good_bytes = f.read()
        cases = {
            'a vector instruction': (self.assemble(
                simple % '(i32x4.extract_lane 0 (v128.const i32x4 0 0 0 0))', 'simd',
                '--enable-simd'), 'opcode 0xfd'),
            'a reference': (self.assemble(simple % '(ref.is_null (ref.null func))', 'ref',
                                          '--enable-reference-types'), 'opcode 0xd0'),
            'an atomic load': (self.assemble(
                '(module (memory 1) (func (export "f") (param i32) (result i32)'
                ' (i32.atomic.load (local.get 0))))', 'atomic', '--enable-threads'), 'opcode 0xfe'),
            'a tail call': (self.assemble(
                '(module (func $g (param i32) (result i32) (local.get 0))'
                ' (func (export "f") (param i32) (result i32) (return_call $g (local.get 0))))',
                'tail', '--enable-tail-call'), 'opcode 0x12'),
        }
        saturating = self.assemble(simple % '(i32.trunc_sat_f32_s (f32.const 0))', 'sat',
                                   '--enable-nontrapping-float-to-int')
        with open(saturating, 'rb') as f:
            saturating_bytes = f.read()
        self.assertEqual(saturating_bytes.count(b'\xfc\x00'), 1)
        for name, data in {
            'a prefixed opcode past bulk memory': (saturating_bytes.replace(b'\xfc\x00', b'\xfc\x12'),
                                                   'opcode 0xfc 18'),
            'a source map': (good_bytes + b'\x00\x15\x10sourceMappingURL\x03a.m', ''),
            'debugging info': (good_bytes + b'\x00\x0d\x0b.debug_info\x00', ''),
            'a cut body': (good_bytes[:-3], ''),
            'not a module': (b'\x7fELF\x02\x01\x01\x00', ''),
            'a data count before the types': (good_bytes[:8] + b'\x0c\x01\x00' + good_bytes[8:],
                                              'out of order'),
        }.items():
            path = self.path(name.replace(' ', '_') + '.wasm')
            with open(path, 'wb') as f:
                f.write(data[0])
            cases[name] = (path, data[1])
        for name, (src, why) in cases.items():
            with self.subTest(name=name):
                dst = self.path('out.wasm')
                with open(dst, 'wb') as f:
                    f.write(b'kept')
                done = reorder(src, dst)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn('nothing written', done.stderr)
                self.assertIn(why, done.stderr)
                with open(dst, 'rb') as f:
                    self.assertEqual(f.read(), b'kept')


class Site(Fixture):
    build = None

    def test_the_page_wasm_keeps_every_function(self):
        site = os.path.join(self.build, 'site', 'tumbleplink.wasm')
        named = self.path('page.wasm')
        shutil.copy(site, named)
        count = name_every_function(named)
        self.assertGreater(count, 1000)
        self.validate(named, PAGE_FEATURES)
        self.assert_same_module(named, self.reordered(named, features=PAGE_FEATURES), moved=True)
        # And as the site's build runs it: on the wasm without names, where the order it
        # chooses packs no larger than the clustering by 8-byte strings alone.
        packed = self.reordered(site, features=PAGE_FEATURES)
        self.validate(packed, PAGE_FEATURES)
        cluster = self.reordered(site, 'cluster', PAGE_FEATURES)

        def deflated(path):
            with open(path, 'rb') as f:
                return len(zlib.compress(f.read(), 9))
        self.assertLessEqual(deflated(packed), deflated(cluster))


def main():
    return wasmtest.main('wasmorder_test', ('wasm-as', 'wasm-dis', 'wasm-opt', 'node'), Site,
                         ('site', 'tumbleplink.wasm'))

if __name__ == '__main__':
    sys.exit(main())
