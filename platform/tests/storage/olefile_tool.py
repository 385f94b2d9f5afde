"""Reads or patches a compound file with python3-olefile, for the interop tests.

  olefile_tool.py dump FILE
      one line per element, sorted by path:
      "<storage|stream> <path> <size> <crc32 of the bytes> <class id>"
      (the root is the storage with path "."; streams have the null class id)
  olefile_tool.py patch FILE PATH
      overwrites the stream at PATH in place with bytes of the same size (each byte
      inverted), the way olefile writes streams
"""
import sys
import zlib

import olefile


def clsid_of(ole, path):
    text = ole.getclsid(path) if path else ole.root.clsid
    return "{" + (text or "00000000-0000-0000-0000-000000000000").upper() + "}"


def dump(name):
    ole = olefile.OleFileIO(name)
    lines = ["storage . 0 %08x %s" % (zlib.crc32(b""), clsid_of(ole, ""))]
    for entry in ole.listdir(streams=True, storages=True):
        path = "/".join(entry)
        if ole.get_type(entry) == olefile.STGTY_STORAGE:
            lines.append("storage %s 0 %08x %s" % (path, zlib.crc32(b""), clsid_of(ole, path)))
        else:
            data = ole.openstream(entry).read()
            lines.append("stream %s %d %08x %s" % (path, len(data), zlib.crc32(data), clsid_of(ole, path)))
    ole.close()
    for line in sorted(lines, key=lambda l: l.split(" ")[1]):
        print(line)


def patch(name, path):
    ole = olefile.OleFileIO(name, write_mode=True)
    data = ole.openstream(path).read()
    ole.write_stream(path, bytes(255 - b for b in data))
    ole.close()


if __name__ == "__main__":
    if sys.argv[1] == "dump":
        dump(sys.argv[2])
    elif sys.argv[1] == "patch":
        patch(sys.argv[2], sys.argv[3])
    else:
        sys.exit("unknown command")
