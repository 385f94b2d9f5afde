// The desktop's sound card through SDL2: its callback pulls the mixed frames, so the card's
// pace moves the output on.
#include <SDL.h>

#include "audio/audio_device.h"
#include "display/sdl/sdl_module.h"

namespace norv::audio {
namespace {

class SdlAudio final : public AudioDevice {
 public:
  ~SdlAudio() override {
    // Runs before `render_` is destroyed, so no callback can still be using it once the device is
    // closed.
    if (device_) SDL_CloseAudioDevice(device_);
  }
  const char* name() const override { return "sdl"; }
  bool pulls_frames() const override { return true; }

  bool open(std::uint32_t rate) {
    if (!platform::start_sdl_subsystems(SDL_INIT_AUDIO)) return false;
    SDL_AudioSpec want{};
    want.freq = int(rate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = [](void* self, Uint8* stream, int length) {
      auto* audio = static_cast<SdlAudio*>(self);
      // SDL gives the length in bytes: 1,024 stereo frames arrive as 4,096 bytes and are passed on
      // as 2,048 samples.
      audio->render_({reinterpret_cast<std::int16_t*>(stream), std::size_t(length) / 2});
    };
    want.userdata = this;
    SDL_AudioSpec have{};
    // With no format changes allowed, SDL converts for the card, so `have` needs no check. The
    // device opens paused.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    return device_ != 0;
  }

  void start(Render render) override {
    // Stored before unpausing, because the callback may run at once and calling an empty function
    // would throw.
    render_ = std::move(render);
    SDL_PauseAudioDevice(device_, 0);
  }

 private:
  SDL_AudioDeviceID device_ = 0;
  Render render_;
};

}  // namespace

std::unique_ptr<AudioDevice> make_sdl_audio(const std::string&, std::uint32_t rate) {
  auto audio = std::make_unique<SdlAudio>();
  return audio->open(rate) ? std::move(audio) : nullptr;
}

}  // namespace norv::audio
