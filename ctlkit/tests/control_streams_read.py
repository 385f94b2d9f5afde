"""Reads the controls of a panel file with python3-olefile and prints what their streams hold,
decoded from the byte layout written down here on its own, for the control stream tests.

  control_streams_read.py FILE
      for every stream, sorted by path: "stream <path> <size>", then its decoded fields
"""
import struct
import sys

import olefile

BLOCK = struct.Struct("<ii30shh2x12I4i5h80s2x7i4iI")
BLOCK_FIELDS = (
    "border_x border_y face font_size font_style "
    "text_colour text_colour_pressed text_colour_excited face_colour face_colour_pressed "
    "face_colour_excited glow_colour glow_colour_excited class_colour reserved0 "
    "text_colour_dimmed face_colour_dimmed handle_width handle_height track_width track_height "
    "edge_size glow_spill glow_alpha glow_alpha_excited bulb_alpha text content_alignment "
    "content_alpha string_id class_value class_state_mask region_offset_x region_offset_y "
    "content_x content_y pressed_x pressed_y reserved1"
).split()
assert BLOCK.size == 248


def text_of(raw):
    return raw.split(b"\0", 1)[0].decode("ascii", "backslashreplace")


def attributes(data):
    (control_type,) = struct.unpack_from("<i", data, 0)
    print("  type=%d" % control_type)
    for name, value in zip(BLOCK_FIELDS, BLOCK.unpack_from(data, 4)):
        if isinstance(value, bytes):
            value = text_of(value)
        elif "colour" in name:
            value = "%06X" % value
        print("  %s=%s" % (name, value))


def window_shape(data):
    size, kind, count, region_size = struct.unpack_from("<4I", data, 0)
    print("  header=%d kind=%d count=%d region_size=%d" % (size, kind, count, region_size))
    for i in range(count):
        print("  rect=%d,%d,%d,%d" % struct.unpack_from("<4i", data, 32 + 16 * i))


def named_pictures(data):
    (count,) = struct.unpack_from("<I", data, 0)
    offset = 4
    for _ in range(count):
        kind, length = struct.unpack_from("<iI", data, offset)
        stored = data[offset + 8:offset + 8 + length]
        offset += 8 + length
        # Every byte before the terminator has its top bit flipped; the terminator stays 0.
        assert stored[-1] == 0
        name = bytes(b ^ 0x80 for b in stored[:-1])
        print("  picture kind=%d name=%s" % (kind, name.decode("ascii", "backslashreplace")))


def position(data):
    layout, x, y, width, height, flags = struct.unpack_from("<Iiiiii", data, 0)
    print("  layout=%d position=%d,%d size=%dx%d flags=%d name=%s"
          % (layout, x, y, width, height, flags, text_of(data[24:280])))


READERS = {
    "NorvControlAttributes": attributes,
    "LittleDipper": window_shape,
    "BigDipper": named_pictures,
    "PanelPositionInfo": position,
}


def main(name):
    ole = olefile.OleFileIO(name)
    for entry in sorted(ole.listdir(streams=True, storages=False)):
        data = ole.openstream(entry).read()
        print("stream %s %d" % ("/".join(entry), len(data)))
        reader = READERS.get(entry[-1])
        if reader:
            reader(data)
    ole.close()


if __name__ == "__main__":
    main(sys.argv[1])
