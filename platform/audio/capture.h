// Sound input for the wave input device while the layer's audio is the desktop's own (NORV_AUDIO
// "sdl"); headless audio records from a file instead.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "win/mmsystem.h"

namespace norv::audio {

class Capture {
 public:
  // Called on the sound system's thread with whole frames in the format the device was opened in.
  using Sink = std::function<void(std::span<const std::uint8_t>)>;

  // The default capture device, recording in `format` (converted from what the card gives);
  // null, with the reason on stderr, when there is none.
  static std::unique_ptr<Capture> open(const WAVEFORMATEX& format, Sink sink);
  // Closing waits for a sink call under way: never close while holding a lock the sink takes.
  virtual ~Capture() = default;

  // Same rule as closing. A paused device records nothing.
  virtual void run(bool running) = 0;

 protected:
  Capture() = default;
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
};

}  // namespace norv::audio
