/*
 * Holds the table of clock backends and starts the process's one timeline from it, on the first
 * call of timeline(), by the name in NORV_CLOCK.
 */
#include "clock/timeline.h"

#include <string>

#include "core/backend_table.h"
#include "norv/settings.h"

namespace norv::platform::clock_device {
namespace {

// The last field is `demand_only`: the virtual clock is there only for those who name it.
constexpr ClockBackend kBackends[] = {
    {"real", "the host's monotonic clock", create_real_timeline, false},
    {"virtual", "a simulated timeline that jumps ahead when every thread waits", create_virtual_timeline, true},
};

std::unique_ptr<Timeline> start_timeline() {
  const std::string wanted = settings::get("CLOCK");
  return start_backend(kBackends, "clock", "NORV_CLOCK", wanted, wanted,
                       [](const ClockBackend& backend) { return backend.create(); });
}

}  // namespace

std::span<const ClockBackend> clock_backends() { return kBackends; }

Timeline& timeline() {
  static Timeline* instance = start_timeline().release();  // lives until exit: threads may end during exit
  return *instance;
}

}  // namespace norv::platform::clock_device
