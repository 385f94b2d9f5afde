// Scales a preview frame of the device (8-bit palettised or 24-bit) into the 24-bit frame
// picture that the control shows, by bilinear resampling in 16.16 fixed point with 8-bit weights.
#pragma once

#include "pixvert/image.h"
#include "win/bitmap.h"

namespace fotrix {

// `source` is followed by its colour table (biClrUsed entries, or 2^bits when that is 0 and the
// frame has fewer than 16 bits); `source_bits` are its rows. The destination's header gives its
// size; its rows are 24-bit with 4-byte aligned strides. Rows keep their order (bottom-up or
// top-down as each header says). False, with the destination untouched, for a source that is not
// 8 or 24 bits, or either picture empty or missing.
bool ScalePreviewFrame(const BITMAPINFOHEADER* source, const void* source_bits, SNorvBitMap* destination);

// Where a frame's pixels start: after its header and colour table (biClrUsed entries, or 2^bits
// when that is 0 and the frame has fewer than 16 bits).
const void* FramePixels(const BITMAPINFOHEADER* frame);

}  // namespace fotrix
