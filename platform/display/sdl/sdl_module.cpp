/*
 * Hands the layer a table of SDL-backed makers for display, audio output and capture, and starts
 * SDL subsystems on request.
 */
#include <SDL.h>

#include "core/layer_module.h"
#include "display/sdl/sdl_module.h"
#include "display/sdl_services.h"

NORV_LAYER_MODULE_ENTRY const norv::platform::SdlServices* norv_platform_sdl() {
  // Static, so the returned pointer stays valid after the call.
  static const norv::platform::SdlServices services{
      &norv::platform::display::make_sdl_display,
      &norv::audio::make_sdl_audio,
      &norv::audio::open_sdl_capture,
  };
  return &services;
}

bool norv::platform::start_sdl_subsystems(std::uint32_t flags) {
  // Must precede the init call, because SDL reads the hint while starting up.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  return SDL_InitSubSystem(flags) == 0;
}
