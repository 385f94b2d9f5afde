// Silence: the output still runs on the layer's clock, so buffers play and finish on time.
#include "audio/audio_device.h"

namespace norv::audio {
namespace {

class NullAudio final : public AudioDevice {
 public:
  const char* name() const override { return "null"; }
};

}  // namespace

std::unique_ptr<AudioDevice> create_null_audio(const std::string&, std::uint32_t) {
  return std::make_unique<NullAudio>();
}

}  // namespace norv::audio
