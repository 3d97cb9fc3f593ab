#!/usr/bin/env python3
"""The page's wasm with its functions in another order: wasmorder.py [--order NAME] IN.wasm OUT.wasm

gzip looks back 32 KB, so functions that look alike pack better side by side. This reads the
module, chooses an order of its defined functions (--order, default "packed": below) and
writes the same module with the bodies in that order and every function index renumbered to
match: the calls in every body, the table's element segments, the exports, the start function
and the name section's function-keyed maps. Imported functions keep their indices, and the
types, the table's slots and the exports' names stay what they were, so the page's script
sees the same module.

The other orders, for measuring one against another and for the tests: cluster (one of the
clusterings packed tries, by 8-byte strings), original, reverse, prefix (by each body's first
12 bytes) and random:SEED.

It knows the first version of the format and what the page's wasm-opt pass allows beside it:
mutable globals, sign extension (0xc0-0xc4), the non-trapping float-to-int conversions (0xfc
0-7) and bulk memory (0xfc 8-17, and the data count section they need), and nothing more:
anything else (another opcode, a segment kind, a custom section that could hold code
offsets) and it writes nothing and exits with status 1 and the reason.
"""
import random
import sys
import zlib

MAGIC = b'\0asm\1\0\0\0'
VALTYPES = {0x7f, 0x7e, 0x7d, 0x7c}  # i32 i64 f32 f64
BLOCKTYPES = VALTYPES | {0x40}
# The sections' order in a module: the data count (12) comes before the code.
SECTION_RANK = {sid: rank for rank, sid in enumerate([1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 10, 11], 1)}
# Custom sections copied as they are: none holds a function index nor a code offset.
PLAIN_CUSTOM = {'producers', 'target_features'}


class Refused(Exception):
    pass


class Reader:
    def __init__(self, data, pos=0, end=None, what='module'):
        self.data = data
        self.pos = pos
        self.end = len(data) if end is None else end
        self.what = what

    def need(self, n):
        if n < 0 or self.pos + n > self.end:
            raise Refused(f'{self.what}: ends early at byte {self.pos}')

    def byte(self):
        self.need(1)
        b = self.data[self.pos]
        self.pos += 1
        return b

    def bytes(self, n):
        self.need(n)
        b = self.data[self.pos:self.pos + n]
        self.pos += n
        return b

    def u(self, bits=32):
        result = shift = 0
        for _ in range((bits + 6) // 7):
            b = self.byte()
            result |= (b & 0x7f) << shift
            shift += 7
            if b < 0x80:
                if result >> bits:
                    raise Refused(f'{self.what}: a number too large at byte {self.pos}')
                return result
        raise Refused(f'{self.what}: a number too long at byte {self.pos}')

    def s(self, bits):
        # Signed. (The reorderer needs only its extent: the bytes are copied as they are.)
        result = shift = 0
        for _ in range((bits + 6) // 7):
            b = self.byte()
            result |= (b & 0x7f) << shift
            shift += 7
            if b < 0x80:
                return result - (1 << shift) if b & 0x40 else result
        raise Refused(f'{self.what}: a number too long at byte {self.pos}')

    def name(self):
        raw = self.bytes(self.u())
        try:
            return raw.decode('utf-8')
        except UnicodeDecodeError:
            raise Refused(f'{self.what}: a name that is not UTF-8')

    def done(self):
        if self.pos != self.end:
            raise Refused(f'{self.what}: {self.end - self.pos} bytes left over')


def leb(n):
    out = bytearray()
    while True:
        b = n & 0x7f
        n >>= 7
        if n:
            out.append(b | 0x80)
        else:
            out.append(b)
            return bytes(out)


def vec(items):
    return leb(len(items)) + b''.join(items)


def name_bytes(s):
    raw = s.encode('utf-8')
    return leb(len(raw)) + raw


def skip_const(r, op):
    """Reads the immediate of a constant's opcode (i32, i64, f32, f64); False for any other."""
    if op == 0x41:
        r.s(32)
    elif op == 0x42:
        r.s(64)
    elif op == 0x43:
        r.bytes(4)
    elif op == 0x44:
        r.bytes(8)
    else:
        return False
    return True


def const_expr(r):
    """An initialiser (a global's, a segment's offset): one constant or global.get, then end."""
    op = r.byte()
    if skip_const(r, op):
        pass
    elif op == 0x23:
        r.u()
    else:
        raise Refused(f'{r.what}: an initialiser with opcode 0x{op:02x}')
    if r.byte() != 0x0b:
        raise Refused(f'{r.what}: an initialiser of more than one instruction')


def limits(r):
    flags = r.byte()
    if flags not in (0, 1):
        raise Refused(f'{r.what}: limits with flags 0x{flags:02x}')
    r.u()
    if flags:
        r.u()


def misc(r, what):
    """The rest of an instruction of the 0xfc prefix: the saturating conversions (0-7, no
    immediate) and bulk memory's (8-17), whose immediates are segment and table indices and
    the memory's 0."""
    sub = r.u()
    if sub <= 7:
        return
    if sub == 8:  # memory.init data, memory
        r.u()
        memory_zero(r, what)
    elif sub == 9 or sub == 13:  # data.drop data, elem.drop elem
        r.u()
    elif sub == 10:  # memory.copy memory memory
        memory_zero(r, what)
        memory_zero(r, what)
    elif sub == 11:  # memory.fill memory
        memory_zero(r, what)
    elif sub == 12 or sub == 14:  # table.init elem table, table.copy table table
        r.u()
        r.u()
    elif sub <= 17:  # table.grow, table.size, table.fill: table
        r.u()
    else:
        raise Refused(f'{what}: opcode 0xfc {sub} at byte {r.pos - 1}, which this does not know')


def memory_zero(r, what):
    if r.byte() != 0:
        raise Refused(f'{what}: a memory other than the first')


def scan_body(data, start, end, what):
    """The body's instructions from start to end: the offsets of its calls' immediates, as
    (offset of the immediate, its end, the function index). Every instruction is decoded, so
    no immediate's byte is taken for an opcode; the body must end with its own end."""
    r = Reader(data, start, end, what)
    for _ in range(r.u()):
        r.u()
        if r.byte() not in VALTYPES:
            raise Refused(f'{what}: a local of a type this does not know')
    calls = []
    blocks = ['func']
    while blocks:
        if r.pos >= end:
            raise Refused(f'{what}: no end')
        op = r.byte()
        if op <= 0x01 or op == 0x0f or op == 0x1a or op == 0x1b or 0x45 <= op <= 0xc4:
            continue
        if op in (0x02, 0x03, 0x04):
            if r.byte() not in BLOCKTYPES:
                raise Refused(f'{what}: a block type this does not know')
            blocks.append('if' if op == 0x04 else 'block')
        elif op == 0x05:
            if blocks[-1] != 'if':
                raise Refused(f'{what}: else outside an if')
            blocks[-1] = 'else'
        elif op == 0x0b:
            blocks.pop()
        elif op in (0x0c, 0x0d) or 0x20 <= op <= 0x24:
            r.u()
        elif op == 0x0e:
            for _ in range(r.u() + 1):
                r.u()
        elif op == 0x10:
            at = r.pos
            f = r.u()
            calls.append((at, r.pos, f))
        elif op == 0x11:
            r.u()
            if r.byte() != 0:
                raise Refused(f'{what}: call_indirect on a table other than the first')
        elif 0x28 <= op <= 0x3e:
            if r.u() >= 64:
                raise Refused(f'{what}: a memory access naming a memory')
            r.u()
        elif op in (0x3f, 0x40):
            if r.byte() != 0:
                raise Refused(f'{what}: a memory other than the first')
        elif op == 0xfc:
            misc(r, what)
        elif not skip_const(r, op):
            raise Refused(f'{what}: opcode 0x{op:02x} at byte {r.pos - 1}, which this does not know')
    r.done()
    return calls


class Module:
    def __init__(self, data):
        if data[:8] != MAGIC:
            raise Refused('not a wasm module of the first version')
        self.data = data
        self.sections = []  # (id, start, end) of each section's contents
        self.imported = 0
        self.types = []     # the defined functions' type indices
        self.bodies = []    # (start, end, calls) of each defined function's body
        self.ntypes = 0
        r = Reader(data, 8)
        last = 0
        while r.pos < len(data):
            sid = r.byte()
            size = r.u()
            r.need(size)
            if sid != 0:
                if sid not in SECTION_RANK:
                    raise Refused(f'section {sid}, which this does not know')
                if SECTION_RANK[sid] <= last:
                    raise Refused(f'section {sid} out of order')
                last = SECTION_RANK[sid]
            self.sections.append((sid, r.pos, r.pos + size))
            self.read(sid, Reader(data, r.pos, r.pos + size, f'section {sid}'))
            r.pos += size
        if len(self.bodies) != len(self.types):
            raise Refused(f'{len(self.types)} functions declared, {len(self.bodies)} bodies')

    def read(self, sid, r):
        if sid == 0:
            name = r.name()
            if name != 'name' and name not in PLAIN_CUSTOM:
                raise Refused(f'custom section "{name}", which this does not know')
            if name == 'name':
                self.read_names(r)
            return
        if sid == 1:
            self.ntypes = r.u()
            for _ in range(self.ntypes):
                if r.byte() != 0x60:
                    raise Refused('a type that is not a function type')
                for _ in range(2):
                    for _ in range(r.u()):
                        if r.byte() not in VALTYPES:
                            raise Refused('a type with a value type this does not know')
        elif sid == 2:
            for _ in range(r.u()):
                r.name()
                r.name()
                kind = r.byte()
                if kind == 0:
                    r.u()
                    self.imported += 1
                elif kind == 1:
                    if r.byte() != 0x70:
                        raise Refused('an imported table that does not hold functions')
                    limits(r)
                elif kind == 2:
                    limits(r)
                elif kind == 3:
                    if r.byte() not in VALTYPES or r.byte() not in (0, 1):
                        raise Refused('an imported global this does not know')
                else:
                    raise Refused(f'an import of kind {kind}')
        elif sid == 3:
            self.types = [r.u() for _ in range(r.u())]
        elif sid == 4:
            for _ in range(r.u()):
                if r.byte() != 0x70:
                    raise Refused('a table that does not hold functions')
                limits(r)
        elif sid == 5:
            for _ in range(r.u()):
                limits(r)
        elif sid == 6:
            for _ in range(r.u()):
                if r.byte() not in VALTYPES or r.byte() not in (0, 1):
                    raise Refused('a global this does not know')
                const_expr(r)
        elif sid == 7:
            for _ in range(r.u()):
                r.name()
                kind = r.byte()
                if kind > 3:
                    raise Refused(f'an export of kind {kind}')
                r.u()
        elif sid == 8 or sid == 12:
            r.u()
        elif sid == 9:
            for _ in range(r.u()):
                flags = r.u()
                if flags != 0:
                    raise Refused(f'an element segment with flags {flags}')
                const_expr(r)
                for _ in range(r.u()):
                    r.u()
        elif sid == 10:
            count = r.u()
            for n in range(count):
                size = r.u()
                r.need(size)
                start = r.pos
                r.pos += size
                what = f'function {self.imported + n}'
                self.bodies.append((start, r.pos, scan_body(self.data, start, r.pos, what)))
        elif sid == 11:
            for _ in range(r.u()):
                flags = r.u()
                if flags != 0:
                    raise Refused(f'a data segment with flags {flags}')
                const_expr(r)
                r.bytes(r.u())
        r.done()

    def read_names(self, r):
        last = -1
        while r.pos < r.end:
            sub = r.byte()
            size = r.u()
            if sub > 10:
                raise Refused(f'a name subsection {sub}, which this does not know')
            if sub <= last:
                raise Refused(f'name subsection {sub} out of order')
            last = sub
            s = Reader(r.data, r.pos, r.pos + size, f'name subsection {sub}')
            s.need(size)
            # Only the function-keyed maps are read here; the rest are copied.
            if sub == 1:
                for _ in range(s.u()):
                    s.u()
                    s.name()
                s.done()
            elif sub in (2, 3):
                for _ in range(s.u()):
                    s.u()
                    for _ in range(s.u()):
                        s.u()
                        s.name()
                s.done()
            r.pos += size

    def body(self, n):
        start, end, _ = self.bodies[n]
        return self.data[start:end]

    def remap(self, order):
        """The module with defined function order[k] at position k."""
        n = len(self.types)
        if sorted(order) != list(range(n)):
            raise Refused('the order is not a permutation of the functions')
        pos = [0] * n
        for k, old in enumerate(order):
            pos[old] = k
        imp = self.imported

        def fn(f):
            if f < imp:
                return f
            if f - imp >= n:
                raise Refused(f'function index {f} past the last function')
            return imp + pos[f - imp]

        out = bytearray(MAGIC)
        for sid, start, end in self.sections:
            r = Reader(self.data, start, end, f'section {sid}')
            if sid == 3:
                body = vec([leb(self.types[old]) for old in order])
            elif sid == 10:
                body = vec([self.new_body(old, fn) for old in order])
            elif sid == 7:
                items = []
                for _ in range(r.u()):
                    nm = r.name()
                    kind = r.byte()
                    idx = r.u()
                    items.append(name_bytes(nm) + bytes([kind]) + leb(fn(idx) if kind == 0 else idx))
                body = vec(items)
            elif sid == 8:
                body = leb(fn(r.u()))
            elif sid == 9:
                segs = []
                for _ in range(r.u()):
                    r.u()
                    at = r.pos
                    const_expr(r)
                    offset = self.data[at:r.pos]
                    segs.append(b'\0' + offset + vec([leb(fn(r.u())) for _ in range(r.u())]))
                body = vec(segs)
            elif sid == 0 and r.name() == 'name':
                body = name_bytes('name') + self.new_names(r, fn)
            else:
                body = self.data[start:end]
            out += bytes([sid]) + leb(len(body)) + body
        return bytes(out)

    def new_body(self, old, fn):
        start, end, calls = self.bodies[old]
        parts = []
        at = start
        for imm, imm_end, f in calls:
            parts.append(self.data[at:imm])
            parts.append(leb(fn(f)))
            at = imm_end
        parts.append(self.data[at:end])
        body = b''.join(parts)
        return leb(len(body)) + body

    def new_names(self, r, fn):
        out = bytearray()
        while r.pos < r.end:
            sub = r.byte()
            size = r.u()
            s = Reader(r.data, r.pos, r.pos + size, f'name subsection {sub}')
            if sub == 1:
                items = sorted((fn(s.u()), s.name()) for _ in range(s.u()))
                content = vec([leb(i) + name_bytes(nm) for i, nm in items])
            elif sub in (2, 3):
                items = []
                for _ in range(s.u()):
                    f = fn(s.u())
                    inner = vec([leb(s.u()) + name_bytes(s.name()) for _ in range(s.u())])
                    items.append((f, inner))
                items.sort()
                content = vec([leb(f) + inner for f, inner in items])
            else:
                content = r.data[r.pos:r.pos + size]
            out += bytes([sub]) + leb(len(content)) + content
            r.pos += size
        return bytes(out)


# The orders. Each takes the module and returns the defined functions' order.


def order_original(m):
    return list(range(len(m.types)))


def order_reverse(m):
    return list(range(len(m.types)))[::-1]


def order_random(m, seed):
    order = order_original(m)
    random.Random(seed).shuffle(order)
    return order


def order_prefix(m):
    return sorted(order_original(m), key=lambda n: (m.body(n)[:12], n))


def hottest(m):
    """The most called functions, as many as take a one-byte index after the imports'."""
    counts = {}
    for _, _, calls in m.bodies:
        for _, _, f in calls:
            if f >= m.imported:
                counts[f - m.imported] = counts.get(f - m.imported, 0) + 1
    return sorted(counts, key=lambda n: (-counts[n], n))[:max(0, 128 - m.imported)]


def order_cluster(m, gram=8, window=32768, weight=1.0):
    """First the most called functions, so that their calls take one byte; then, one at a time,
    the function with the largest share of its byte strings of length gram found in the last
    window bytes placed (what deflate can still point back to): found / strings ** weight, so
    that a weight below 1 leans to the larger functions, whose strings found save more bytes.
    Each function's score is kept up to date as strings come into the window and fall out of
    it, through an index from each string to the functions that hold it."""
    n = len(m.types)
    bodies = [m.body(i) for i in range(n)]
    grams = [set(b[j:j + gram] for j in range(len(b) - gram + 1)) or {b} for b in bodies]
    holders = {}
    for i, gs in enumerate(grams):
        for g in gs:
            holders.setdefault(g, []).append(i)
    in_window = dict.fromkeys(holders, 0)
    found = [0] * n
    scale = [1 / len(gs) ** weight for gs in grams]
    order = []
    window_fns = []
    window_start = window_bytes = 0
    left = set(range(n))

    def place(f):
        nonlocal window_start, window_bytes
        order.append(f)
        left.discard(f)
        window_fns.append(f)
        window_bytes += len(bodies[f])
        for g in grams[f]:
            in_window[g] += 1
            if in_window[g] == 1:
                for c in holders[g]:
                    found[c] += 1
        while window_bytes > window and len(window_fns) - window_start > 1:
            old = window_fns[window_start]
            window_start += 1
            window_bytes -= len(bodies[old])
            for g in grams[old]:
                in_window[g] -= 1
                if in_window[g] == 0:
                    for c in holders[g]:
                        found[c] -= 1

    for f in sorted(hottest(m), key=lambda i: (bodies[i][:64], i)):
        place(f)
    while left:
        place(max(left, key=lambda c: (found[c] * scale[c], -c)))
    return order


# The clusterings order_packed tries: string lengths and weights about those that packed the
# page's wasm best, and cluster's own (8, 1), so that no build packs worse than with it alone.
# Which of them packs a given build best moves by up to a kilobyte with small changes to its
# code, so each build tries them all.
PACKED_TRIES = [(gram, weight) for gram in (6, 7, 8) for weight in (0.6, 0.8)] + [(8, 1.0)]


def order_packed(m):
    """Of the clusterings of PACKED_TRIES, the one whose module deflates smallest (zlib at level
    9, as the page's benchmark counts a download); the first of them on a tie."""
    best = None
    for gram, weight in PACKED_TRIES:
        order = order_cluster(m, gram=gram, weight=weight)
        size = len(zlib.compress(m.remap(order), 9))
        if best is None or size < best[0]:
            best = (size, order)
    return best[1]


ORDERS = {'original': order_original, 'reverse': order_reverse, 'prefix': order_prefix,
          'cluster': order_cluster, 'packed': order_packed}


def choose(m, name):
    if name.startswith('random:') and name[7:].isdigit():
        return order_random(m, int(name[7:]))
    if name not in ORDERS:
        raise Refused(f'no order "{name}" (orders: {", ".join(sorted(ORDERS))}, random:SEED)')
    return ORDERS[name](m)


def main(argv):
    args = list(argv[1:])
    order_name = 'packed'
    if len(args) == 4 and args[0] == '--order':
        order_name = args[1]
        args = args[2:]
    if len(args) != 2:
        print('usage: wasmorder.py [--order NAME] IN.wasm OUT.wasm', file=sys.stderr)
        return 2
    try:
        with open(args[0], 'rb') as f:
            data = f.read()
        m = Module(data)
        out = m.remap(choose(m, order_name))
        # What is written must read back as a module of the same functions.
        Module(out)
    except Refused as e:
        print(f'wasmorder.py: {args[0]}: {e}; nothing written', file=sys.stderr)
        return 1
    except OSError as e:
        print(f'wasmorder.py: {e}; nothing written', file=sys.stderr)
        return 1
    try:
        with open(args[1], 'wb') as f:
            f.write(out)
    except OSError as e:
        print(f'wasmorder.py: {e}', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
