// A simulated timeline: it stands still while any known thread runs and jumps to the earliest
// deadline when all of them wait, so the same program sees the same times on every run.
#include <algorithm>
#include <chrono>

#include "clock/timeline.h"

namespace norv::platform::clock_device {
namespace {

// The timeline starts at a fixed, non-zero time so that code treating a zero tick count as
// "never" behaves as on a machine that has been up for a while.
constexpr std::int64_t kVirtualStartNs = 10'000'000'000;
// How far one read of a fine-grained counter moves the timeline.
constexpr std::int64_t kSpinQuantumNs = 1'000;

class VirtualTimeline final : public Timeline {
 public:
  const char* name() const override { return "virtual"; }
  bool is_virtual() const override { return true; }
  std::int64_t now_locked() const override { return now_; }
  std::int64_t spin_locked() override { return now_ += kSpinQuantumNs; }
  void idle_until_locked(std::int64_t earliest) override { now_ = std::max(now_, earliest); }

  void block_locked(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, std::int64_t,
                    bool polled) override {
    if (polled)
      wake.wait_for(lock, std::chrono::nanoseconds(kPollIntervalNs));
    else
      wake.wait(lock);
  }

  bool passed(std::int64_t) const override { return false; }

 private:
  std::int64_t now_ = kVirtualStartNs;
};

}  // namespace

std::unique_ptr<Timeline> create_virtual_timeline() { return std::make_unique<VirtualTimeline>(); }

}  // namespace norv::platform::clock_device
