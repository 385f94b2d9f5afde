#include "audio/sdl/sdl_capture.h"

#include <SDL.h>

#include <cstdio>

namespace norv::audio {

std::unique_ptr<Capture> Capture::open(const WAVEFORMATEX& format, Sink sink) {
  std::unique_ptr<Capture> capture(new Capture(std::move(sink)));
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "norv: SDL audio is not available for recording (%s)\n", SDL_GetError());
    return nullptr;
  }
  SDL_AudioSpec want{};
  want.freq = int(format.nSamplesPerSec);
  want.format = format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  want.channels = std::uint8_t(format.nChannels);
  // About a fiftieth of a second a call, so blocks come back soon after they fill.
  want.samples = 256;
  while (want.samples < format.nSamplesPerSec / 50) want.samples *= 2;
  want.callback = &Capture::callback;
  want.userdata = capture.get();
  SDL_AudioSpec have{};
  capture->device_ = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
  if (capture->device_ == 0) {
    std::fprintf(stderr, "norv: no sound input to record from (%s)\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return capture;
}

Capture::~Capture() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Capture::run(bool running) { SDL_PauseAudioDevice(device_, running ? 0 : 1); }

void Capture::callback(void* self, std::uint8_t* stream, int length) {
  static_cast<Capture*>(self)->sink_(std::span<const std::uint8_t>(stream, std::size_t(length)));
}

}  // namespace norv::audio
