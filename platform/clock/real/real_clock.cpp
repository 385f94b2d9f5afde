// The host's monotonic clock: deadlines pass by themselves.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "clock/timeline.h"

namespace norv::platform::clock_device {
namespace {

// Must read the same clock as std::chrono::steady_clock, because block_locked builds steady_clock
// time points from these nanoseconds; on Linux both are CLOCK_MONOTONIC.
std::int64_t host_now_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

class RealTimeline final : public Timeline {
 public:
  const char* name() const override { return "real"; }
  bool is_virtual() const override { return false; }
  std::int64_t now_locked() const override { return host_now_ns(); }

  // May return on a wake-up, at the deadline, at the next poll or spuriously, so the caller has to
  // check its condition again. A polled wait without a deadline still returns after about 1 ms.
  void block_locked(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, std::int64_t deadline,
                    bool polled) override {
    std::int64_t until = deadline;
    if (polled) until = std::min(until, host_now_ns() + kPollIntervalNs);
    if (until == INT64_MAX)
      wake.wait(lock);
    else
      wake.wait_until(lock, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(until)));
  }

  bool passed(std::int64_t deadline) const override { return host_now_ns() >= deadline; }
};

}  // namespace

std::unique_ptr<Timeline> create_real_timeline() { return std::make_unique<RealTimeline>(); }

}  // namespace norv::platform::clock_device
