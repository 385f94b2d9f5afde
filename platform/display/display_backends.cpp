#include <mutex>
#include <string>

#include "display/display.h"
#include "core/backend_table.h"
#include "norv/settings.h"

namespace norv::platform::display {
namespace {

constexpr DisplayBackend kBackends[] = {
    {"sdl", "SDL2 windows on the desktop", create_sdl_display, false},
    {"headless", "a virtual desktop in memory", create_headless_display, false},
};

std::unique_ptr<Display> start_display() {
  std::string wanted = norv::settings::get("DISPLAY");
  return start_backend(kBackends, "display", "NORV_DISPLAY", wanted, wanted,
                       [](const DisplayBackend& backend) { return backend.create(); });
}

}  // namespace

std::span<const DisplayBackend> display_backends() { return kBackends; }

Display& current() {
  static std::once_flag once;
  static std::unique_ptr<Display> instance;
  std::call_once(once, [] { instance = start_display(); });
  return *instance;
}

}  // namespace norv::platform::display
