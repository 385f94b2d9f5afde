#include "clock/timeline.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "norv/settings.h"

namespace norv::platform::clock_device {
namespace {

constexpr ClockBackend kBackends[] = {
    {"real", "the host's monotonic clock", create_real_timeline, false},
    {"virtual", "a simulated timeline that jumps ahead when every thread waits", create_virtual_timeline, true},
};

std::unique_ptr<Timeline> start_timeline() {
  const std::string wanted = settings::get("CLOCK");
  for (const ClockBackend& backend : kBackends) {
    if (!wanted.empty() && wanted != backend.name) continue;
    if (wanted.empty() && backend.demand_only) continue;
    if (auto timeline = backend.create()) return timeline;
    if (!wanted.empty()) {
      std::fprintf(stderr, "norv: the clock \"%s\" (%s) is not available\n", wanted.c_str(), backend.description);
      std::abort();
    }
  }
  std::fprintf(stderr, "norv: no clock \"%s\" (NORV_CLOCK: real or virtual)\n", wanted.c_str());
  std::abort();
}

}  // namespace

std::span<const ClockBackend> clock_backends() { return kBackends; }

Timeline& timeline() {
  static Timeline* instance = start_timeline().release();  // lives until exit: threads may end during exit
  return *instance;
}

}  // namespace norv::platform::clock_device
