// The SDL module's own makers, which its entry hands to the layer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/audio_device.h"
#include "audio/capture.h"
#include "display/display.h"

namespace norv::platform {
// Starts SDL subsystems (SDL_InitSubSystem's flags; true when they run). SDL is told to leave
// SIGINT and SIGTERM alone, so that they end the program as they end any other: SDL would turn
// them into a quit event that a layer program, which ends when its windows say so, never reads.
bool start_sdl_subsystems(std::uint32_t flags);
}  // namespace norv::platform

namespace norv::platform::display {
std::unique_ptr<Display> make_sdl_display();
}  // namespace norv::platform::display

namespace norv::audio {
std::unique_ptr<AudioDevice> make_sdl_audio(const std::string& argument, std::uint32_t rate);
std::unique_ptr<Capture> open_sdl_capture(const WAVEFORMATEX& format, Capture::Sink sink);
}  // namespace norv::audio
