#!/usr/bin/env python3
"""Writes small compound files for tests and fuzz seeds, independently of the platform's own
writer: version 4 files (4,096-byte sectors), which the platform reads but never writes, and
version 3 files with chosen damage.

  make_cfb_fixture.py v4 OUT          a version 4 sample (see SAMPLE)
  make_cfb_fixture.py v3 OUT          the same tree as version 3
  make_cfb_fixture.py v3-DAMAGE OUT   version 3 with DAMAGE, one of: fat-cycle, chain-out,
                                      dir-out, long-stream, truncated, sibling-cycle,
                                      shared-child, mini-cycle, fat-count

Each storage's elements are linked as a chain of right siblings (all black), which readers
must accept as well as balanced trees.
"""
import struct
import sys

FREE, END, FATSECT, DIFSECT, NOSTREAM = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFC, 0xFFFFFFFF
CLSID_ROOT = bytes.fromhex("0760 00c5 3bab ce11 8468 0000b468276b".replace(" ", ""))
CLSID_SUB = bytes.fromhex("96e6 3583 3bab ce11 8468 0000b468276b".replace(" ", ""))

# (path, kind, bytes-or-clsid); storages before their contents.
SAMPLE = [
    ("mini", "stream", bytes((i * 7 + 1) % 256 for i in range(100))),
    ("regular", "stream", bytes((i * 13 + 5) % 256 for i in range(5000))),
    ("empty", "stream", b""),
    ("sub", "storage", CLSID_SUB),
    ("sub/inner", "stream", bytes((i * 3) % 256 for i in range(4096))),
]


class Writer:
    def __init__(self, version):
        self.version = version
        self.shift = 12 if version == 4 else 9
        self.size = 1 << self.shift
        self.sectors = []  # sector contents
        self.fat = []

    def add_chain(self, data):
        if not data:
            return END
        first = len(self.sectors)
        count = (len(data) + self.size - 1) // self.size
        for i in range(count):
            self.sectors.append(data[i * self.size:(i + 1) * self.size].ljust(self.size, b"\0"))
            self.fat.append(first + i + 1 if i + 1 < count else END)
        return first

    def build(self, tree, damage=None):
        # Directory entries: root first, then elements in listed order.
        entries = [{"name": "Root Entry", "type": 5, "clsid": CLSID_ROOT, "child": NOSTREAM,
                    "right": NOSTREAM, "start": END, "size": 0}]
        index = {"": 0}
        last_child = {}
        mini_data = b""
        mini_fat = []
        big = []
        for path, kind, payload in tree:
            parent, _, name = path.rpartition("/")
            e = {"name": name, "type": 1 if kind == "storage" else 2, "clsid": b"\0" * 16,
                 "child": NOSTREAM, "right": NOSTREAM, "start": END, "size": 0}
            if kind == "storage":
                e["clsid"] = payload
            elif 0 < len(payload) < 4096:
                e["start"] = len(mini_data) // 64
                e["size"] = len(payload)
                count = (len(payload) + 63) // 64
                for i in range(count):
                    mini_fat.append(e["start"] + i + 1 if i + 1 < count else END)
                mini_data += payload.ljust(count * 64, b"\0")
            elif payload:
                e["size"] = len(payload)
                big.append((e, payload))
            me = len(entries)
            entries.append(e)
            index[path] = me
            p = index[parent]
            if p in last_child:
                entries[last_child[p]]["right"] = me
            else:
                entries[p]["child"] = me
            last_child[p] = me
        for e, payload in big:
            e["start"] = self.add_chain(payload)
        if mini_data:
            entries[0]["start"] = self.add_chain(mini_data)
            entries[0]["size"] = len(mini_data)
        if damage == "sibling-cycle":
            entries[index["regular"]]["right"] = index["mini"]
        if damage == "shared-child":
            entries[index["sub"]]["child"] = index["mini"]
        if damage == "long-stream":
            entries[index["regular"]]["size"] = 20 * self.size
        if damage == "dir-out":
            entries[index["sub"]]["child"] = 4000
        raw_dir = b"".join(self.entry(e) for e in entries)
        first_dir = self.add_chain(raw_dir)
        dir_sectors = len(self.sectors) - first_dir
        raw_mini_fat = b"".join(struct.pack("<I", v) for v in mini_fat)
        if damage == "mini-cycle":
            raw_mini_fat = struct.pack("<I", 0) + raw_mini_fat[4:]
        first_mini_fat = self.add_chain(raw_mini_fat) if mini_fat else END
        mini_fat_sectors = (len(raw_mini_fat) + self.size - 1) // self.size
        # One FAT sector is enough for these small files.
        fat_sector = len(self.sectors)
        self.fat.append(FATSECT)
        self.sectors.append(b"")
        if damage == "fat-cycle":
            reg = entries[index["regular"]]["start"]
            self.fat[reg + 1] = reg
        if damage == "chain-out":
            self.fat[entries[index["regular"]]["start"]] = 0x00FFFFF0
        fat = self.fat + [FREE] * (self.size // 4 - len(self.fat))
        self.sectors[fat_sector] = b"".join(struct.pack("<I", v) for v in fat)

        difat = [fat_sector] + [FREE] * 108
        header = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 16
        header += struct.pack("<HHHHH", 0x3E, self.version, 0xFFFE, self.shift, 6) + b"\0" * 6
        header += struct.pack("<IIIIIIIII", dir_sectors if self.version == 4 else 0, 1, first_dir, 0, 4096,
                              first_mini_fat, mini_fat_sectors, END, 0)
        if damage == "fat-count":
            # Claims more FAT sectors than the file has; the DIFAT chain loops on itself.
            header = header[:0x2C] + struct.pack("<I", 200) + header[0x30:0x44] + struct.pack("<II", fat_sector, 1)
        header += b"".join(struct.pack("<I", v) for v in difat)
        assert len(header) == 512
        out = header.ljust(self.size, b"\0") + b"".join(self.sectors)
        if damage == "truncated":
            out = out[:len(out) - self.size - 100]
        return out

    @staticmethod
    def entry(e):
        name = e["name"].encode("utf-16-le") + b"\0\0"
        raw = name.ljust(64, b"\0") + struct.pack("<HBB", len(name), e["type"], 1)
        raw += struct.pack("<III", NOSTREAM, e["right"], e["child"]) + e["clsid"]
        raw += struct.pack("<IQQIQ", 0, 0, 0, e["start"] if e["type"] != 1 else 0, e["size"])
        assert len(raw) == 128
        return raw


def main():
    kind, out = sys.argv[1], sys.argv[2]
    version = 4 if kind == "v4" else 3
    damage = kind.split("-", 1)[1] if kind.startswith("v3-") else None
    data = Writer(version).build(SAMPLE, damage)
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
