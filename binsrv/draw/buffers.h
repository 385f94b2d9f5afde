// The drawing surface's buffers: rows of (bytes per pixel x width) rounded up to 8 bytes and 8
// spare bytes after the last row, from the C heap so that one free serves pictures and fonts'
// pixel blocks alike.
#pragma once

#include "win/types.h"

namespace binsrv {

// A buffer and its stride; null for a negative size, a pixel size below 1 or no memory.
BYTE* allocate_buffer(LONG width, LONG height, LONG bytesPerPixel, LONG& stride);
void free_buffer(BYTE* bits);

}  // namespace binsrv
