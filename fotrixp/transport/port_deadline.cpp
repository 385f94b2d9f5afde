/*
 * Waits are timed on the performance counter: a deadline is set, then polled or spun on by the
 * caller's own thread.
 */
#include "transport/port_deadline.h"

#include <algorithm>

#include "win/timing.h"

namespace fotrixp {

std::int64_t performance_now() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

std::int64_t performance_frequency() {
  static const std::int64_t frequency = [] {
    LARGE_INTEGER value{};
    QueryPerformanceFrequency(&value);
    return value.QuadPart > 0 ? value.QuadPart : std::int64_t{1'000'000};
  }();
  return frequency;
}

void PortDeadline::set(double seconds) {
  // Asking for 0.1 s gives 0.21 * 1000 + 2 = 212 ms from now.
  const double milliseconds = (seconds + 0.11) * 1000.0 + 2.0;
  const auto ticks = std::int64_t(milliseconds * double(performance_frequency()) / 1000.0);
  deadline_ = std::max(deadline_, performance_now() + ticks);
}

bool PortDeadline::passed() const { return performance_now() >= deadline_; }

void PortDeadline::wait() const {
  while (!passed()) {
  }
}

}  // namespace fotrixp
