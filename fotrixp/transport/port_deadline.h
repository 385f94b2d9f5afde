// The port transport's timers: deadlines on the performance counter, so that a busy wait moves
// the layer's virtual time on and a busy machine never cuts a wait short. A deadline allows 0.11 s
// and 2 ms beyond what is asked, as the camera's timings need, and is never moved earlier.
#pragma once

#include <cstdint>

namespace fotrixp {

class PortDeadline {
 public:
  // Moves the deadline to now + seconds (and the margin), unless it lies later already.
  void set(double seconds);
  bool passed() const;
  // Busy-waits until the deadline has passed.
  void wait() const;

 private:
  std::int64_t deadline_ = 0;  // performance counter ticks
};

// The performance counter now, and ticks per second.
std::int64_t performance_now();
std::int64_t performance_frequency();

}  // namespace fotrixp
