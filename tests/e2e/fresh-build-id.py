#!/usr/bin/env python3
"""fresh-build-id.py FILE: gives an ELF program a build-id of its own.

Inkfence knows a program by its build-id, so a copy of the fixture app is
the same app as every other copy. A test's copy gets random bytes in its
GNU build-id note: what one test's Inkfence blocks is no other test's.
Prints the new build-id."""
import os
import struct
import sys

NT_GNU_BUILD_ID = 3
PT_NOTE = 4


def notes(data):
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        sys.exit("not a 64-bit little-endian ELF file")
    phoff, = struct.unpack_from("<Q", data, 0x20)
    phentsize, phnum = struct.unpack_from("<HH", data, 0x36)
    for i in range(phnum):
        at = phoff + i * phentsize
        kind, = struct.unpack_from("<I", data, at)
        offset, = struct.unpack_from("<Q", data, at + 8)
        size, = struct.unpack_from("<Q", data, at + 32)
        if kind == PT_NOTE:
            yield offset, offset + size


def main():
    path = sys.argv[1]
    data = bytearray(open(path, "rb").read())
    for start, end in notes(data):
        at = start
        while at + 12 <= end:
            namesz, descsz, kind = struct.unpack_from("<III", data, at)
            name = at + 12
            desc = name + ((namesz + 3) & ~3)
            if kind == NT_GNU_BUILD_ID and data[name:name + namesz] == b"GNU\0":
                data[desc:desc + descsz] = os.urandom(descsz)
                with open(path, "r+b") as f:
                    f.seek(desc)
                    f.write(data[desc:desc + descsz])
                print(data[desc:desc + descsz].hex())
                return
            at = desc + ((descsz + 3) & ~3)
    sys.exit("no build-id note")


main()
