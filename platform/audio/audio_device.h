// Where the layer's mixed sound goes. Backends: "sdl" (the desktop's sound card, which pulls
// frames at its own pace), "null" (silence) and "file" (a WAV file; NORV_AUDIO=file:PATH). Each
// is one record of the ordered backend table; NORV_AUDIO names one, and a named backend that
// cannot start is an error that names it. Without a name the walk takes the first that starts
// and skips the demand-only ones.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace norv::audio {

class AudioDevice {
 public:
  // Fills interleaved 16-bit stereo frames.
  using Render = std::function<void(std::span<std::int16_t>)>;

  virtual ~AudioDevice() = default;
  virtual const char* name() const = 0;
  // True when the device asks for frames itself (a sound card); otherwise the output renders
  // on the layer's clock and hands what it played to `write`.
  virtual bool pulls_frames() const { return false; }
  // Pulling devices: starts asking `render` for frames, on the device's own thread.
  virtual void start(Render) {}
  // Clocked devices: frames played while something played.
  virtual void write(std::span<const std::int16_t>) {}
};

struct AudioBackend {
  const char* name;
  const char* description;
  // Null when the backend cannot run here. `argument`: what follows "name:" in NORV_AUDIO.
  std::unique_ptr<AudioDevice> (*create)(const std::string& argument, std::uint32_t rate);
  bool demand_only;
};

// The table, in the order an unnamed choice tries it.
std::span<const AudioBackend> audio_backends();
// The device NORV_AUDIO asks for. Aborts with a message naming the backend when a named one
// cannot start or there is none of that name.
std::unique_ptr<AudioDevice> start_audio_device(std::uint32_t rate);
// True when NORV_AUDIO names the silent backend, so that sounds nobody can hear need not start
// the output at all.
bool audio_is_silent();

std::unique_ptr<AudioDevice> create_sdl_audio(const std::string& argument, std::uint32_t rate);
std::unique_ptr<AudioDevice> create_null_audio(const std::string& argument, std::uint32_t rate);
std::unique_ptr<AudioDevice> create_file_audio(const std::string& argument, std::uint32_t rate);

}  // namespace norv::audio
