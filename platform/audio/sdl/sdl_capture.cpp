/*
 * Records from the default input device and hands the raw bytes to a sink on SDL's audio thread.
 * Opening leaves the device paused, so the sink gets nothing until run(true). A successful open
 * holds one use of SDL's audio subsystem, which the destructor gives back after closing the
 * device.
 */
#include <SDL.h>

#include <cstdio>

#include "display/sdl/sdl_module.h"

namespace norv::audio {
namespace {

class SdlCapture final : public Capture {
 public:
  explicit SdlCapture(Sink sink) : sink_(std::move(sink)) {}
  ~SdlCapture() override {
    // A failed open has left no device and has done its own cleanup; quitting the subsystem again
    // here would drop a use that belongs to someone else.
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool open(const WAVEFORMATEX& format) {
    if (!platform::start_sdl_subsystems(SDL_INIT_AUDIO)) {
      std::fprintf(stderr, "norv: SDL audio is not available for recording (%s)\n", SDL_GetError());
      return false;
    }
    SDL_AudioSpec want{};
    want.freq = int(format.nSamplesPerSec);
    want.format = format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = std::uint8_t(format.nChannels);
    // About a fiftieth of a second a call, so blocks come back soon after they fill.
    want.samples = 256;
    while (want.samples < format.nSamplesPerSec / 50) want.samples *= 2;
    want.callback = &SdlCapture::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The 1 asks for a capture device; the final 0 allows no format changes, so SDL converts to
    // the requested format.
    device_ = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (device_ == 0) {
      std::fprintf(stderr, "norv: no sound input to record from (%s)\n", SDL_GetError());
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    return true;
  }

  void run(bool running) override { SDL_PauseAudioDevice(device_, running ? 0 : 1); }

 private:
  static void callback(void* self, std::uint8_t* stream, int length) {
    static_cast<SdlCapture*>(self)->sink_(std::span<const std::uint8_t>(stream, std::size_t(length)));
  }

  Sink sink_;
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace

std::unique_ptr<Capture> open_sdl_capture(const WAVEFORMATEX& format, Capture::Sink sink) {
  auto capture = std::make_unique<SdlCapture>(std::move(sink));
  return capture->open(format) ? std::move(capture) : nullptr;
}

}  // namespace norv::audio
