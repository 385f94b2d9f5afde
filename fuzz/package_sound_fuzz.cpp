// Fuzz target for the package sound reader and conversion chain: the input is read as a WAVE
// file and converted at every package quality and to packed stereo.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "scratch_folder.h"
#include "tellarion/sound_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = norv::fuzz::write_scratch_file("in.wav", data, size);
  const std::string output = norv::fuzz::scratch_folder() + "/out.wav";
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
