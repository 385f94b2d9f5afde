// Fuzz target for the package sound reader and conversion chain: the input is read as a WAVE
// file and converted at every package quality and to packed stereo.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tellarion/sound_conversion.h"

namespace {

std::string scratch_folder;

void remove_scratch() { std::filesystem::remove_all(scratch_folder); }

const std::string& scratch() {
  if (scratch_folder.empty()) {
    char folder[] = "/tmp/norv-fuzz-sound-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    scratch_folder = folder;
    std::atexit(remove_scratch);
  }
  return scratch_folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = scratch() + "/in.wav", output = scratch() + "/out.wav";
  std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  for (int quality : {35, 75, 95}) {
    tellarion::SoundConversionPlan plan;
    tellarion::RequestSoundQuality(quality, &plan);
    tellarion::ConvertSoundFile(input, output, &plan, false);
  }
  tellarion::SoundConversionPlan packed_stereo;
  packed_stereo.requested_channels = 2, packed_stereo.requested_bits = 4, packed_stereo.requested_rate = 11025;
  tellarion::ConvertSoundFile(input, output, &packed_stereo, false);
  std::filesystem::remove(output);
  return 0;
}
