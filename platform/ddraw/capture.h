// With NORV_CAPTURE naming a folder, every flipped frame is saved there as
// "flip-<sequence>-<time in microseconds>.png", so the frames sort in the order shown.
#pragma once

#include <cstdint>

#include "norv/desktop_test.h"

namespace norv::ddraw {

void capture_frame(const desktop::Image& frame, std::int64_t time_ns);

}  // namespace norv::ddraw
