#!/usr/bin/env python3
"""web/dropexports.py against binaryen and node, on a small module assembled from text.

Exits 77 (ctest's skip) when binaryen or node is missing.
"""
import json
import os
import sys

import wasmtest
from wasmtest import run

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOOL = os.path.join(ROOT, 'web', 'dropexports.py')

# main and helper share a function; stack_save and never_named each reach one of their own,
# stack_save through an import that nothing else calls.
PROGRAM = r'''
(module
  (import "env" "log" (func $log (param i32)))
  (import "env" "tempRet" (func $tempRet (param i32)))
  (memory (export "m") 1)
  (table (export "t") 2 funcref)
  (elem (i32.const 1) $shared)
  (global $sp (mut i32) (i32.const 4096))
  (func $shared (param i32) (result i32) (i32.mul (local.get 0) (i32.const 3)))
  (func $only_stack (result i32) (call $tempRet (i32.const 1)) (global.get $sp))
  (func $only_never (result i32) (i32.const 99))
  (func (export "a") (result i32) (call $log (i32.const 7)) (call $shared (i32.const 14)))
  (func (export "b") (param i32) (result i32) (i32.add (call $shared (local.get 0)) (i32.const 1)))
  (func (export "c") (result i32) (call $only_stack))
  (func (export "d") (i32.store (i32.const 8) (i32.const 5)))
  (func (export "e") (result i32) (call $only_never))
)
'''

# Calls every export there is (and d first, as the constructors' call) and prints the results.
RUNNER = r'''
const fs = require('fs');
const logged = [];
const env = {log: (x) => logged.push(x), tempRet: () => {}};
WebAssembly.instantiate(fs.readFileSync(process.argv[2]), {env}).then(({instance}) => {
  const e = instance.exports, out = {};
  e.d();
  for (const [k, f] of Object.entries(e)) {
    if (typeof f === 'function') { const r = f(5); out[k] = r === undefined ? null : r; }
  }
  out.stored = new Uint32Array(e.m.buffer, 8, 1)[0];
  out.slot = e.t.get(1)(4);
  out.logged = logged;
  console.log(JSON.stringify(out));
});
'''

# The small runtime's shape: the names declared, taken off the instance, then read (or not).
TAKEN = ('var _main,_b,stackSave,wasmMemory,wasmTable;'
         'WebAssembly.instantiate(Module["wasm"],imports).then(function(output){'
         'var asm=(output.instance||output).exports;'
         '_main=asm["a"];_b=asm["b"];stackSave=asm["c"];wasmTable=asm["t"];'
         'wasmMemory=asm[\'m\'];asm["d"]();run()});'
         'function grow(){return wasmMemory.buffer}function entry(i){return wasmTable.get(i)}')


class DropExports(wasmtest.Fixture):
    prefix = 'dropexports-'
    features = ()  # binaryen's defaults: the module needs no more

    def setUp(self):
        super().setUp()
        self.wasm = self.assemble(PROGRAM, 'in')
        self.runner = os.path.join(self.dir, 'run.js')
        with open(self.runner, 'w') as f:
            f.write(RUNNER)

    def drop(self, script):
        js, out = os.path.join(self.dir, 'page.js'), os.path.join(self.dir, 'out.wasm')
        with open(js, 'w') as f:
            f.write(script)
        if os.path.exists(out):
            os.remove(out)
        return run([sys.executable, TOOL, js, self.wasm, out]), out

    def outcome(self, wasm):
        done = run(['node', self.runner, wasm])
        self.assertEqual(done.returncode, 0, done.stderr)
        return json.loads(done.stdout)

    def text(self, wasm):
        done = run(['wasm-dis', wasm])
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout

    def test_drops_the_exports_the_script_never_calls(self):
        before = self.outcome(self.wasm)
        cases = [
            ('stackSave only taken', TAKEN + 'function run(){_main();_b(2)}',
             {'a', 'b', 'd', 'e', 'm', 't'}),
            ('stackSave read as a property of another object', TAKEN + 'function run(){_main();'
             '_b(2);Module.stackSave=1;x.stackSave()}', {'a', 'b', 'd', 'e', 'm', 't'}),
            ('stackSave called', TAKEN + 'function run(){_main();_b(2);stackSave()}',
             {'a', 'b', 'c', 'd', 'e', 'm', 't'}),
            ('_b never called, stackSave called', TAKEN + 'function run(){_main();stackSave()}',
             {'a', 'c', 'd', 'e', 'm', 't'}),
        ]
        for name, script, kept in cases:
            with self.subTest(name):
                done, out = self.drop(script)
                self.assertEqual(done.returncode, 0, done.stderr)
                after = self.outcome(out)
                self.assertEqual(set(after) - {'stored', 'slot', 'logged'}, kept - {'m', 't'})
                # What is kept answers as before, the memory and the table included.
                self.assertEqual(after, {k: v for k, v in before.items() if k in after})
                text = self.text(out)
                # What only a dropped export reached is gone with it, import and all.
                self.assertEqual('"tempRet"' in text, 'c' in kept)
                self.assertIn('(i32.const 99)', text)  # e, never named, stays

    def test_refuses_what_it_cannot_read(self):
        cases = [
            ('a script that takes no export off the instance',
             'var asm=instance.exports;Module["_main"]=asm.a;', self.wasm, 'takes no export'),
            ('a file that is no module', TAKEN, os.path.join(self.dir, 'in.wat'), 'not a wasm'),
        ]
        for name, script, wasm, why in cases:
            with self.subTest(name):
                self.wasm = wasm
                done, out = self.drop(script)
                self.assertEqual(done.returncode, 1)
                self.assertIn(why, done.stderr)
                self.assertFalse(os.path.exists(out), 'nothing is written')


def main():
    return wasmtest.main('dropexports_test', ('wasm-as', 'wasm-dis', 'wasm-metadce', 'node'))

if __name__ == '__main__':
    sys.exit(main())
