// What the layer's SDL module serves: the desktop's display (with drags to and from other X
// programs) and its sound output and input. The module and the libraries it needs are opened
// when one of these is first chosen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/audio_device.h"
#include "audio/capture.h"
#include "display/display.h"

namespace norv::platform {

struct SdlServices {
  std::unique_ptr<display::Display> (*create_display)();
  std::unique_ptr<audio::AudioDevice> (*create_audio)(const std::string& argument, std::uint32_t rate);
  std::unique_ptr<audio::Capture> (*open_capture)(const WAVEFORMATEX& format, audio::Capture::Sink sink);
};

// The module's services; null when it cannot be opened.
const SdlServices* sdl_services();

}  // namespace norv::platform
