#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "display/display.h"
#include "norv/settings.h"

namespace norv::platform::display {
namespace {

constexpr DisplayBackend kBackends[] = {
    {"sdl", "SDL2 windows on the desktop", create_sdl_display, false},
    {"headless", "a virtual desktop in memory", create_headless_display, false},
};

std::unique_ptr<Display> start_display() {
  std::string wanted = norv::settings::get("DISPLAY");
  for (const DisplayBackend& backend : kBackends) {
    if (!wanted.empty() && wanted != backend.name) continue;
    if (wanted.empty() && backend.demand_only) continue;
    if (auto display = backend.create()) return display;
    if (!wanted.empty()) {
      std::fprintf(stderr, "norv: the display \"%s\" is not available\n", wanted.c_str());
      std::abort();
    }
  }
  std::fprintf(stderr, "norv: no display \"%s\"\n", wanted.c_str());
  std::abort();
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
