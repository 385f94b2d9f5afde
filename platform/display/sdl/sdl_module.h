// The SDL module's own makers, which its entry hands to the layer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/audio_device.h"
#include "audio/capture.h"
#include "display/display.h"

namespace norv::platform::display {
std::unique_ptr<Display> make_sdl_display();
}  // namespace norv::platform::display

namespace norv::audio {
std::unique_ptr<AudioDevice> make_sdl_audio(const std::string& argument, std::uint32_t rate);
std::unique_ptr<Capture> open_sdl_capture(const WAVEFORMATEX& format, Capture::Sink sink);
}  // namespace norv::audio
