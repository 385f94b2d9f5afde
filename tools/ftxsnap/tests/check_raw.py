#!/usr/bin/python3
"""Checks a raw camera frame file (".fud") or a port data dump ("snap.psr") from their layouts
alone, as an outside reader would.

  check_raw.py fud FILE MODE     the 32-byte header and the planes of snap mode MODE
  check_raw.py psr FILE PASSES   PASSES records of the port data, one per pass

Prints "ok" and exits 0, or prints what is wrong and exits 1.
"""
import struct
import sys

LINE_LENGTH = 914
RECORD_BYTES = 331786
FIELD_BYTES = 0x51000


def check_fud(data, mode):
    if len(data) < 32:
        return "shorter than its header"
    (total, magic, line_length, lines, tag, median, high, low, reserved1, snap_mode, negative,
     passes, reserved2) = struct.unpack("<I4sHH4shhhHIBBH", data[:32])
    planes = 3 if mode == 3 else 2
    want_lines = 560 if mode >= 2 else 280
    checks = [
        (magic == b"FUDS", "magic %r" % magic),
        (tag == b"PAL ", "standard tag %r" % tag),
        (line_length == LINE_LENGTH, "line length %d" % line_length),
        (lines == want_lines, "line count %d" % lines),
        (snap_mode == mode, "snap mode %d" % snap_mode),
        (negative in (0, 1), "negative %d" % negative),
        (passes == 0, "passes %d in a file" % passes),
        (reserved1 == 0 and reserved2 == 0, "reserved fields"),
        (total == 32 + lines * planes * LINE_LENGTH, "total size %d" % total),
        (len(data) == total, "file of %d bytes for a total of %d" % (len(data), total)),
        (low <= median <= high or high < low, "levels %d %d %d" % (low, median, high)),
    ]
    for good, what in checks:
        if not good:
            return what
    return None


def check_psr(data, passes):
    if len(data) != passes * RECORD_BYTES:
        return "%d bytes for %d records" % (len(data), passes)
    for k in range(passes):
        magic, status, remaining = struct.unpack("<4sHI", data[k * RECORD_BYTES:k * RECORD_BYTES + 10])
        if magic != b"SNAP":
            return "record %d: magic %r" % (k, magic)
        if remaining != FIELD_BYTES:
            return "record %d: %d bytes remaining" % (k, remaining)
    return None


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("fud", "psr"):
        print(__doc__)
        return 2
    with open(sys.argv[2], "rb") as f:
        data = f.read()
    check = check_fud if sys.argv[1] == "fud" else check_psr
    problem = check(data, int(sys.argv[3]))
    print(problem or "ok")
    return 1 if problem else 0


if __name__ == "__main__":
    sys.exit(main())
