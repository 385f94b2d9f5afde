/*
 * Fetches the display, sound output and sound input from the table of function pointers that the
 * SDL module supplies. All three factories go through sdl_services() and return null when there is
 * no table, so a caller has to be ready for that.
 */
#include "display/sdl_services.h"

#include <cstdio>
#include <cstdlib>

#include "core/layer_module.h"

namespace norv::platform {

const SdlServices* sdl_services() {
  // A static local is initialised once, even with several threads calling, so a failed load is
  // remembered as null and not tried again.
  static const SdlServices* services = layer_module_services<SdlServices>("sdl", "norv_platform_sdl");
  return services;
}

namespace display {

std::unique_ptr<Display> create_sdl_display() {
  // No desktop to reach: another backend serves, and SDL is never loaded.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return nullptr;
  const SdlServices* services = sdl_services();
  return services ? services->create_display() : nullptr;
}

}  // namespace display
}  // namespace norv::platform

namespace norv::audio {

std::unique_ptr<AudioDevice> create_sdl_audio(const std::string& argument, std::uint32_t rate) {
  const platform::SdlServices* services = platform::sdl_services();
  return services ? services->create_audio(argument, rate) : nullptr;
}

std::unique_ptr<Capture> Capture::open(const WAVEFORMATEX& format, Sink sink) {
  const platform::SdlServices* services = platform::sdl_services();
  if (services == nullptr) {
    std::fprintf(stderr, "norv: no sound input to record from (the layer's SDL module is missing)\n");
    return nullptr;
  }
  return services->open_capture(format, std::move(sink));
}

}  // namespace norv::audio
