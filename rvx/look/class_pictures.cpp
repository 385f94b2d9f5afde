/*
 * Works in two steps: the checked header settles the buffer's size, then the pixels are read
 * straight into a buffer from `make`, which belongs to the caller once the function returns true.
 */
#include "look/class_pictures.h"

namespace rvx {

bool ReadClassPicture(IBinLook& look, const char* name, const PictureBuffers& buffers, ZxrSurface& picture) {
  picture = {};
  BinLookStream stream = nullptr;
  if (look.OpenStream(&stream, 1, name) < 0) return false;
  ClassPictureHeader header{};
  DWORD count = sizeof header;
  const bool sane = look.Read(stream, &header, &count) >= 0 && count == sizeof header &&
                    (header.kind == ZXR_FORMAT_RGB24 || header.kind == ZXR_FORMAT_ARGB32) && header.width > 0 &&
                    header.height > 0 && header.width <= kLargestClassPicture &&
                    header.height <= kLargestClassPicture;
  if (sane) {
    // Rows are packed without padding: 5 pixels of 24 bits give a stride of 15. With both sides at
    // most 1024, the byte count below stays within 4 MiB.
    const LONG stride = header.width * (header.kind == ZXR_FORMAT_RGB24 ? 3 : 4);
    BYTE* bits = buffers.make(header.kind, header.width, header.height);
    if (bits != nullptr) {
      const DWORD wanted = DWORD(stride) * DWORD(header.height);
      DWORD read = wanted;
      if (look.Read(stream, bits, &read) >= 0 && read == wanted) {
        picture = {bits, header.kind, stride, header.width, header.height};
      } else {
        buffers.free(bits);
      }
    }
  }
  look.CloseStream(stream);
  return picture.bits != nullptr;
}

}  // namespace rvx
