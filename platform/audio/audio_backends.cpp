#include "audio/audio_device.h"

#include <cstdio>
#include <cstdlib>

#include "norv/settings.h"

namespace norv::audio {
namespace {

constexpr AudioBackend kBackends[] = {
    {"sdl", "the desktop's sound card through SDL2", create_sdl_audio, false},
    {"null", "silence", create_null_audio, false},
    {"file", "a WAV file (file:PATH)", create_file_audio, true},
};

}  // namespace

std::span<const AudioBackend> audio_backends() { return kBackends; }

std::unique_ptr<AudioDevice> start_audio_device(std::uint32_t rate) {
  const std::string wanted = settings::get("AUDIO");
  const auto colon = wanted.find(':');
  const std::string name = wanted.substr(0, colon);
  const std::string argument = colon == std::string::npos ? std::string() : wanted.substr(colon + 1);
  for (const AudioBackend& backend : kBackends) {
    if (!name.empty() && name != backend.name) continue;
    if (name.empty() && backend.demand_only) continue;
    if (auto device = backend.create(argument, rate)) return device;
    if (!name.empty()) {
      std::fprintf(stderr, "norv: the audio output \"%s\" (%s) is not available\n", wanted.c_str(), backend.description);
      std::abort();
    }
  }
  std::fprintf(stderr, "norv: no audio output \"%s\" (NORV_AUDIO: sdl, null or file:PATH)\n", wanted.c_str());
  std::abort();
}

bool audio_is_silent() { return settings::get("AUDIO") == "null"; }

}  // namespace norv::audio
