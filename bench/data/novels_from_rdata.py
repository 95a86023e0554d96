#!/usr/bin/env python3
"""Writes the character vectors of an R lazy-load data base as text files.

usage: novels_from_rdata.py RDATA_PREFIX OUTPUT_DIR

RDATA_PREFIX names the pair PREFIX.rdx (gzip: the index) and PREFIX.rdb (the
objects, each a 4-byte length then zlib, bzip2 or xz data). Only what data
packages of plain text hold is understood: character vectors, lists, numbers,
attributes. Each character vector becomes OUTPUT_DIR/<name>.txt, one line per
element. Used to take public-domain novels out of a Debian data package.
"""
import bz2
import gzip
import lzma
import os
import struct
import sys
import zlib

NIL, SYM, PAIRLIST, CHAR, LGL, INT, REAL, STR, VEC, REF = 254, 1, 2, 9, 10, 13, 14, 16, 19, 255
SPECIAL = {242, 253, 251, 250, 252, 241}   # empty/global/base environments, missing, unbound


class Reader:
    def __init__(self, data):
        self.data, self.pos, self.refs = data, 0, []
        if data[:2] != b'X\n':
            raise ValueError('not an XDR serialisation')
        self.pos = 2
        version = self.int()
        self.int()
        self.int()
        if version == 3:
            n = self.int()   # then the native encoding's name
            self.pos += n

    def int(self):
        if self.pos + 4 > len(self.data):
            raise ValueError('cut short')
        (v,) = struct.unpack_from('>i', self.data, self.pos)
        self.pos += 4
        return v

    def count(self, size):
        n = self.int()
        if n < 0 or self.pos + n * size > len(self.data):
            raise ValueError('bad length')
        return n

    def item(self):
        flags = self.int()
        kind, has_attr, has_tag = flags & 0xFF, flags & 512, flags & 1024
        if kind == NIL or kind in SPECIAL:
            return None
        if kind == REF:
            index = flags >> 8 or self.int()
            return self.refs[index - 1]
        if kind == SYM:
            sym = ('sym', self.item())
            self.refs.append(sym)
            return sym
        if kind == PAIRLIST:
            if has_attr:
                self.item()
            tag = self.item() if has_tag else None
            head = [(tag, self.item())]
            rest = self.item()
            return head + rest if isinstance(rest, list) else head
        if kind == CHAR:
            n = self.int()
            if n == -1:
                return None
            if n < 0 or self.pos + n > len(self.data):
                raise ValueError('bad string length')
            s = self.data[self.pos:self.pos + n]
            self.pos += n
            return s.decode('utf-8', 'replace')
        if kind in (STR, VEC):
            value = [self.item() for _ in range(self.count(4))]
        elif kind in (INT, LGL):
            n = self.count(4)
            value = list(struct.unpack_from('>%di' % n, self.data, self.pos))
            self.pos += 4 * n
        elif kind == REAL:
            n = self.count(8)
            value = list(struct.unpack_from('>%dd' % n, self.data, self.pos))
            self.pos += 8 * n
        else:
            raise ValueError('unsupported object type %d' % kind)
        if has_attr:
            return ('attr', value, self.item())
        return value


def plain(v):
    return v[1] if isinstance(v, tuple) and v[0] == 'attr' else v


def names(v):
    if isinstance(v, tuple) and v[0] == 'attr':
        for tag, value in v[2]:
            if tag == ('sym', 'names'):
                return value
    return []


def unpack(chunk):
    if len(chunk) < 5:
        raise ValueError('object cut short')
    method = chunk[4:5]
    if method == b'Z':
        return zlib.decompress(chunk[5:])
    if method == b'2':
        return bz2.decompress(chunk[5:])
    if method == b'X':
        return lzma.decompress(chunk[5:])
    if method == b'0':
        return chunk[5:]
    return zlib.decompress(chunk[4:])


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    prefix, out = sys.argv[1], sys.argv[2]
    with open(prefix + '.rdx', 'rb') as f:
        index = Reader(gzip.decompress(f.read())).item()
    top = plain(index)
    variables = top[names(index).index('variables')]
    with open(prefix + '.rdb', 'rb') as f:
        rdb = f.read()
    os.makedirs(out, exist_ok=True)
    for name, where in zip(names(variables), plain(variables)):
        offset, length = where
        value = plain(Reader(unpack(rdb[offset:offset + length])).item())
        if isinstance(value, list) and all(x is None or isinstance(x, str) for x in value):
            with open(os.path.join(out, name + '.txt'), 'w', encoding='utf-8') as f:
                for line in value:
                    f.write((line or '') + '\n')


if __name__ == '__main__':
    main()
