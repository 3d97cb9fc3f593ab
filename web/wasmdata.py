#!/usr/bin/env python3
"""The page's wasm with its data in one segment: wasmdata.py IN.wasm OUT.wasm

binaryen's memory packing cuts the data into a segment for every stretch between zero runs
(the page's wasm had 285 of them, most gaps under 30 bytes), each with its own offset and
size. gzip packs a short zero run into less than that header, so this joins every pair of
neighbouring segments whose gap is at most MAX_GAP bytes into one segment, the gap written as
zeros: the memory holds the same bytes at instantiation (it starts zeroed), and nothing else
in the module changes.

It knows active segments of memory 0 with a constant offset (all the first version of the
format has) and nothing more: another kind of segment, a data count section, an offset that
is not an i32.const, or segments out of order or overlapping, and it writes nothing and exits
with status 1 and the reason.
"""
import sys

# The reorderer's reader of a module's numbers, its refusal and its LEB128 writer (the same
# folder).
from wasmorder import Reader, Refused, leb as put_uleb

MAGIC = b'\0asm\1\0\0\0'
DATA = 11
DATA_COUNT = 12
MAX_GAP = 256  # a longer zero run costs more in the file than a segment's header


def put_sleb(n):
    out = bytearray()
    while True:
        b = n & 0x7f
        n >>= 7
        if (n == 0 and not b & 0x40) or (n == -1 and b & 0x40):
            out.append(b)
            return bytes(out)
        out.append(b | 0x80)


def sections(data):
    """(id, start of the section's header, start of its content, end) for every section."""
    if data[:8] != MAGIC:
        raise Refused('not a wasm module of the first version')
    out = []
    r = Reader(data, 8, what='a section header')
    while r.pos < len(data):
        head = r.pos
        sid = r.byte()
        size = r.u()
        if r.pos + size > len(data):
            raise Refused(f'section {sid}: ends past the module')
        out.append((sid, head, r.pos, r.pos + size))
        r.pos += size
    return out


def read_segments(body):
    """The data section's segments as [(offset, bytes)], in the module's order."""
    r = Reader(body, what='the data section')
    segments = []
    for k in range(r.u()):
        flags = r.u()
        if flags != 0:
            raise Refused(f'data segment {k}: of kind {flags} (only active ones of memory 0)')
        if r.pos >= len(body) or body[r.pos] != 0x41:
            raise Refused(f'data segment {k}: an offset that is not an i32.const')
        r.pos += 1
        offset = r.s(32)
        if not -(1 << 31) <= offset < (1 << 31):
            raise Refused(f'the data section: a number too large at byte {r.pos}')
        if r.pos >= len(body) or body[r.pos] != 0x0b:
            raise Refused(f'data segment {k}: an offset of more than one constant')
        r.pos += 1
        size = r.u()
        if r.pos + size > len(body):
            raise Refused(f'data segment {k}: ends past the section')
        segments.append((offset & 0xffffffff, r.bytes(size)))
    if r.pos != len(body):
        raise Refused('the data section: bytes after its last segment')
    return segments


def joined(segments, max_gap=MAX_GAP):
    out = []
    end = 0
    for k, (offset, chunk) in enumerate(segments):
        if out and offset < end:
            raise Refused(f'data segment {k}: out of order or overlapping the one before')
        if out and offset - end <= max_gap:
            start, head = out[-1]
            out[-1] = (start, head + bytes(offset - end) + chunk)
        else:
            out.append((offset, chunk))
        end = offset + len(chunk)
    return out


def write_segments(segments):
    body = bytearray(put_uleb(len(segments)))
    for offset, chunk in segments:
        # The constant is signed: an address past 2 GB is written as the negative it reads as.
        signed = offset - (1 << 32) if offset >= 1 << 31 else offset
        body += b'\0\x41' + put_sleb(signed) + b'\x0b' + put_uleb(len(chunk)) + chunk
    return bytes(body)


def rewrite(data):
    found = sections(data)
    if any(sid == DATA_COUNT for sid, *_ in found):
        raise Refused('a data count section (a feature past the first version)')
    out = bytearray()
    done = 0
    for sid, head, start, end in found:
        if sid != DATA:
            continue
        body = write_segments(joined(read_segments(data[start:end])))
        out += data[done:head] + bytes([DATA]) + put_uleb(len(body)) + body
        done = end
    return bytes(out + data[done:])


def main(argv):
    if len(argv) != 3:
        print('usage: wasmdata.py IN.wasm OUT.wasm', file=sys.stderr)
        return 2
    with open(argv[1], 'rb') as f:
        data = f.read()
    try:
        result = rewrite(data)
    except Refused as e:
        print(f'wasmdata: {argv[1]}: {e}', file=sys.stderr)
        return 1
    with open(argv[2], 'wb') as f:
        f.write(result)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
