#!/usr/bin/env python3
"""The page's wasm without the exports its script never calls: dropexports.py JS IN.wasm OUT.wasm

The small runtime's script takes every export the module has off the instance, each into a
name of its own (`_main = asm["Ma"]`), so emcc's own dead-code pass, which reads the script to
see which exports it uses, keeps them all: the stack's helpers and the table's calls with
64-bit values among them, which nothing here calls. This drops each export whose name the
script reads nowhere but in that assignment and its declaration, and binaryen's wasm-metadce
then whatever only those reached (functions, imports). Every other export stays: one the
script reads off the instance another way (the constructors' call), or never names.

Exits 1 with the reason, writing nothing, when the script takes no export so (another
runtime's script, of which nothing could be told) or wasm-metadce fails.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

# The reorderer's reader of a module's numbers and its refusal, and the data joiner's list of
# a module's sections (the same folder).
from wasmdata import sections
from wasmorder import Reader, Refused

EXPORT = 7

IDENT = r'[A-Za-z_$][\w$]*'
# name = asm["export"]  (or asm['export'])
TAKEN = re.compile(r'(?<![\w$.])(' + IDENT + r')\s*=\s*asm\[\s*(["\'])(.*?)\2\s*\]')
# var a, b, c;  (declarations without a value)
DECLARED = re.compile(r'\bvar\s+' + IDENT + r'(?:\s*,\s*' + IDENT + r')*\s*;')


def export_names(data):
    """The names of the module's exports, in order."""
    for sid, _, start, end in sections(data):
        if sid == EXPORT:
            r = Reader(data, start, end, 'the export section')
            names = []
            for _ in range(r.u()):
                names.append(r.name())
                r.byte()  # its kind
                r.u()  # its index
            return names
    return []


def unused_exports(script):
    """The exports the script takes off the instance into names it never reads."""
    taken = [(m.group(1), m.group(3), m.span()) for m in TAKEN.finditer(script)]
    if not taken:
        raise Refused('the script takes no export off the instance as name = asm["..."]')
    rest = script
    for _, _, (start, end) in reversed(taken):
        rest = rest[:start] + ' ' + rest[end:]
    rest = DECLARED.sub(' ', rest)
    unused = []
    for name, export, _ in taken:
        if not re.search(r'(?<![\w$.])' + re.escape(name) + r'(?![\w$])', rest):
            unused.append(export)
    return unused


def main(argv):
    if len(argv) != 4:
        print('usage: dropexports.py JS IN.wasm OUT.wasm', file=sys.stderr)
        return 2
    with open(argv[1], encoding='utf-8') as f:
        script = f.read()
    with open(argv[2], 'rb') as f:
        data = f.read()
    try:
        unused = set(unused_exports(script))
        kept = [e for e in export_names(data) if e not in unused]
    except Refused as e:
        print(f'dropexports.py: {argv[2]}: {e}', file=sys.stderr)
        return 1
    graph = [{'name': 'script', 'root': True, 'reaches': [f'export:{e}' for e in kept]}]
    graph += [{'name': f'export:{e}', 'export': e} for e in kept]
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, 'graph.json')
        with open(path, 'w', encoding='utf-8') as f:
            json.dump(graph, f)
        # The features the page's wasm is built with (CMakeLists.txt), and no others.
        done = subprocess.run(['wasm-metadce', argv[2], '--graph-file', path, '-o', argv[3],
                               '--mvp-features', '--enable-mutable-globals', '--enable-sign-ext',
                               '--enable-nontrapping-float-to-int'],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        print(f'dropexports.py: wasm-metadce: {done.stderr.strip()}', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
