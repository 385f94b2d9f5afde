// Everything played, written to a WAV file as it plays on the layer's clock.
#include "audio/audio_device.h"
#include "audio/file/wav_writer.h"

#include <cstdio>

namespace norv::audio {
namespace {

class FileAudio final : public AudioDevice {
 public:
  FileAudio(const std::string& path, std::uint32_t rate) : writer_(path, rate) {}
  const char* name() const override { return "file"; }
  bool is_open() const { return writer_.is_open(); }
  void write(std::span<const std::int16_t> samples) override { writer_.append(samples); }

 private:
  WavWriter writer_;
};

}  // namespace

std::unique_ptr<AudioDevice> create_file_audio(const std::string& path, std::uint32_t rate) {
  if (path.empty()) return nullptr;
  auto device = std::make_unique<FileAudio>(path, rate);
  if (!device->is_open()) {
    std::fprintf(stderr, "norv: cannot write the audio file \"%s\"\n", path.c_str());
    return nullptr;
  }
  return device;
}

}  // namespace norv::audio
