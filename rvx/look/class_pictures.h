// Reading one class picture from a look: a stream of the selected size that starts with the
// 16-byte header {pixel kind (1: 24-bit, 2: 32-bit), width, height, one more word} and holds
// width x height pixels of 3 or 4 bytes, rows top first. A picture is taken only when the header
// is sane and the stream holds every pixel it promises.
#pragma once

#include <cstdint>
#include <functional>

#include "rvx/ibin_look.h"
#include "zxr/zxr_types.h"

namespace rvx {

struct ClassPictureHeader {
  std::int32_t kind;
  std::int32_t width;
  std::int32_t height;
  std::int32_t reserved;
};
static_assert(sizeof(ClassPictureHeader) == 16);

// Class pictures are small; anything larger is a damaged look.
inline constexpr std::int32_t kLargestClassPicture = 1024;

// Makes a buffer of the kind and size (null on failure) and frees one.
struct PictureBuffers {
  std::function<BYTE*(LONG kind, LONG width, LONG height)> make;
  std::function<void(BYTE*)> free;
};

// The picture of stream `name`, or false (and `picture` empty) when the stream is missing or
// does not hold what its header says.
bool ReadClassPicture(IBinLook& look, const char* name, const PictureBuffers& buffers, ZxrSurface& picture);

}  // namespace rvx
