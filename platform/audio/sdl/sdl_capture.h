// The desktop's sound input through SDL2, for the wave input device while the layer's audio is
// the desktop's own (NORV_AUDIO "sdl"). Headless audio records from a file instead.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "win/mmsystem.h"

namespace norv::audio {

class Capture {
 public:
  // Called on SDL's audio thread with whole frames in the format the device was opened in.
  using Sink = std::function<void(std::span<const std::uint8_t>)>;

  // The default capture device, recording in `format` (SDL converts from what the card gives);
  // null, with the reason on stderr, when there is none.
  static std::unique_ptr<Capture> open(const WAVEFORMATEX& format, Sink sink);
  // Closing waits for a sink call under way: never close while holding a lock the sink takes.
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // Same rule as closing. A paused device records nothing.
  void run(bool running);

 private:
  explicit Capture(Sink sink) : sink_(std::move(sink)) {}
  static void callback(void* self, std::uint8_t* stream, int length);

  Sink sink_;
  std::uint32_t device_ = 0;
};

}  // namespace norv::audio
