// With NORV_CAPTURE naming a folder, every flipped frame is saved there as
// "flip-<sequence>-<time in microseconds>.png", so the frames sort in the order shown. Files are
// written on the capture writer's thread (wait_for_captured_frames waits for them).
#pragma once

#include <cstdint>
#include <memory>

#include "norv/desktop_test.h"

namespace norv::ddraw {

void capture_frame(std::shared_ptr<const desktop::Image> frame, std::int64_t time_ns);

// Programs that write straight into the visible surface are captured as a viewer sees them: the
// last picture written before each vertical blank is saved with that blank's time, once a later
// write, a flip or the end of the surface shows that the blank has come.
bool capturing();
void capture_written_primary(std::shared_ptr<const desktop::Image> frame, std::int64_t blank_ns);
// Saves the pending picture of a written primary, if any.
void flush_written_primary();

}  // namespace norv::ddraw
