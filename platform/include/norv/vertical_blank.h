// The display's own count of its vertical blanks, as a card's retrace counter with the time of
// the latest retrace. A program that measures the refresh rate counts the fields that passed by
// it rather than by the waits that returned, so that a wait that came back late (a descheduled
// thread on a busy machine) is not taken for a long field.
#pragma once

#include <cstdint>

namespace norv::ddraw {

struct VerticalBlankCount {
  std::uint64_t blanks = 0;  // blanks of the current display mode since it was set
  std::int64_t at_ns = 0;    // when the latest of them fell, on the layer's clock (norv/clock.h)
};

// The latest vertical blank that has fallen by now.
VerticalBlankCount latest_vertical_blank();

}  // namespace norv::ddraw
