#pragma once
// The engine's own JPEG decoder, used when the picture library cannot be created: 24-bit
// bottom-up pictures of blue, green, red bytes.

#include "pictures/jpeg_input.h"
#include "pictures/picture_memory.h"

namespace vireo {

// Decodes everything `input` holds into a new kind-4 picture. A truncated file decodes what is
// there; an empty or broken one, or one too large, gives false with the picture empty.
bool DecodeJpeg(JpegInput& input, Picture24& out);

// The named stream of `container`, or with no container the file `name`.
bool LoadJPEG(RjvContainer* container, const char* name, Picture24& out);

}  // namespace vireo
