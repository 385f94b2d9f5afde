/*
 * Turns the AUDIO setting into a running device: the name before the first colon picks a row of
 * the table, and the rest goes to that row's create function.
 */
#include "audio/audio_device.h"

#include "core/backend_table.h"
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
  // "file:a:b.wav" gives the name "file" and the argument "a:b.wav".
  const auto colon = wanted.find(':');
  const std::string name = wanted.substr(0, colon);
  const std::string argument = colon == std::string::npos ? std::string() : wanted.substr(colon + 1);
  return platform::start_backend(kBackends, "audio output", "NORV_AUDIO", name, wanted,
                                 [&](const AudioBackend& backend) { return backend.create(argument, rate); });
}

// Compares the whole setting, so "null:x" does not count as silent here.
bool audio_is_silent() { return settings::get("AUDIO") == "null"; }

}  // namespace norv::audio
