#!/usr/bin/python3
"""Writes a self-opening package from a JSON description, independently of the suite's packager.

usage: write_package.py SPEC.json OUT

SPEC: {"stub": N (bytes before the data), "entries": [ENTRY...], and optionally
       "magic", "count", "back" (the trailing offset), "cut" (keep only this many bytes)}
ENTRY: {"flags", "name_hex", one of "data_hex" / "zeros", "time", and optionally the stored
        "size", "crc", "compressed" and "offset" that replace the true values, "garble" (flip a
        byte of the stream), "extra" (bytes appended after the stream)}
"""
import json
import struct
import sys
import zlib


def main():
    spec = json.load(open(sys.argv[1]))
    out = bytearray(b"MZ" + bytes(range(256)) * (spec.get("stub", 300) // 256 + 1))[: spec.get("stub", 300)]
    stub = len(out)
    placed = []
    for entry in spec["entries"]:
        data = bytes.fromhex(entry["data_hex"]) if "data_hex" in entry else bytes(entry.get("zeros", 0))
        stream = bytearray(zlib.compress(data, 9))
        if entry.get("garble"):
            stream[len(stream) // 2] ^= 0x5A
        stream += bytes.fromhex(entry.get("extra", ""))
        placed.append((entry, data, len(out), len(stream)))
        out += stream
    directory = bytearray()
    for entry, data, position, length in placed:
        name = bytes.fromhex(entry["name_hex"])
        directory += struct.pack("<Ii", entry["flags"], 0)  # data offset patched below
        directory += struct.pack("<QQH", entry.get("time", 0), 0, len(name)) + name
        directory += struct.pack("<III", entry.get("size", len(data)), entry.get("compressed", length),
                                 entry.get("crc", zlib.crc32(data)))
    header = 16
    size = header + len(directory) + 4
    total = len(out) + size
    # Data offsets count from the end of the finished file.
    at = 0
    for entry, data, position, length in placed:
        offset = entry.get("offset", position - total)
        struct.pack_into("<i", directory, at + 4, offset)
        at += 38 + len(bytes.fromhex(entry["name_hex"]))
    out += spec.get("magic", "NZIP").encode("latin-1")
    out += struct.pack("<iII", stub - total, 1700000000, spec.get("count", len(placed)))
    out += directory
    out += struct.pack("<i", spec.get("back", -size))
    if "cut" in spec:
        out = out[: spec["cut"]]
    open(sys.argv[2], "wb").write(out)


main()
