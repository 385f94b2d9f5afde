#!/usr/bin/env python3
"""Writes a compound file whose root holds the given streams, for the frame-store tests; an
independent writer (version 4, 4,096-byte sectors), not the platform's own.

  make_frame_store.py [--v3] OUT NAME=FILE [NAME=FILE ...]

Each stream NAME gets the bytes of FILE, in the order given. --v3 writes 512-byte sectors,
for files of less than 64 KiB (the fuzz seeds).
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cfb_fixtures"))
from make_cfb_fixture import Writer  # noqa: E402


def main():
    args = sys.argv[1:]
    version = 4
    if args and args[0] == "--v3":
        version, args = 3, args[1:]
    out, specs = args[0], args[1:]
    tree = []
    for spec in specs:
        name, _, path = spec.partition("=")
        with open(path, "rb") as f:
            tree.append((name, "stream", f.read()))
    data = Writer(version).build(tree)
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
