"""Lists a panel file with python3-olefile: every storage and stream, sorted by path, streams
with their sizes; every stream that holds a BMP file is opened with Pillow and its size and mode
printed, for the panel file tests.

  panel_file_read.py FILE
      "storage <path>" or "stream <path> <size>" per element; after a BMP stream
      "  bmp <width>x<height> <mode> <top-left pixel> <bottom-right pixel>"
"""
import io
import sys

import olefile
from PIL import Image


def main(name):
    ole = olefile.OleFileIO(name)
    for entry in sorted(ole.listdir(streams=True, storages=True)):
        path = "/".join(entry)
        if ole.get_type(entry) == olefile.STGTY_STORAGE:
            print("storage %s" % path)
            continue
        data = ole.openstream(entry).read()
        print("stream %s %d" % (path, len(data)))
        if data[:2] == b"BM":
            picture = Image.open(io.BytesIO(data))
            picture.load()
            corners = (picture.getpixel((0, 0)), picture.getpixel((picture.width - 1, picture.height - 1)))
            print("  bmp %dx%d %s %s %s" % (picture.width, picture.height, picture.mode, *corners))
    ole.close()


if __name__ == "__main__":
    main(sys.argv[1])
