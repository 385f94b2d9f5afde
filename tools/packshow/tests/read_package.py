"""An independent reader of self-opening show packages, for the tests.

read_package.py PACKAGE OUTDIR [--player-dat]
Reads the directory from the package's end, inflates every stream into OUTDIR (the names'
folders below it), checks sizes and CRC-32, and prints one JSON object: the stub length and the
entries (flags, name, size, compressed size, crc, time, version).
"""
import json
import os
import struct
import sys
import zlib


def main():
    path, outdir = sys.argv[1], sys.argv[2]
    data = open(path, "rb").read()
    length = len(data)
    (back,) = struct.unpack("<i", data[-4:])
    start = length + back
    if back >= 0 or data[start:start + 4] != b"NZIP":
        raise SystemExit("no directory")
    data_start, created, count = struct.unpack("<iII", data[start + 4:start + 16])
    pos = start + 16
    entries = []
    for _ in range(count):
        flags, offset, ftime, version, name_length = struct.unpack("<IiQQH", data[pos:pos + 26])
        pos += 26
        name = data[pos:pos + name_length].decode("latin-1")
        pos += name_length
        size, compressed, crc = struct.unpack("<III", data[pos:pos + 12])
        pos += 12
        stream = data[length + offset:length + offset + compressed]
        content = zlib.decompress(stream)
        if len(content) != size or zlib.crc32(content) != crc:
            raise SystemExit("bad entry " + name)
        target = os.path.join(outdir, *[p for p in name.split("\\") if p])
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as out:
            out.write(content)
        entries.append({"flags": flags, "name": name, "size": size, "compressed": compressed, "crc": crc,
                        "offset": length + offset, "version": version, "time": ftime})
    if pos != length - 4:
        raise SystemExit("bytes left in the directory")
    print(json.dumps({"stub": length + data_start, "created": created, "entries": entries}))


main()
