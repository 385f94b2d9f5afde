// Presented frames are converted into buffers that come back once the display and the capture
// writer are done with them, so presenting a frame costs its conversion: no allocation, no
// clearing, no further copy.
#pragma once

#include <memory>

#include "norv/desktop_test.h"

namespace norv::ddraw {

// A frame of the size with undefined pixels, for the caller to fill.
std::shared_ptr<desktop::Image> pooled_frame(int width, int height);

}  // namespace norv::ddraw
