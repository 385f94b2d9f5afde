// Fuzz target for the opener's packed sound reader and decoder: the input is expanded as a
// packed sound; whatever it writes must be a 16-bit PCM WAVE file of whole frames.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "selfopener/packed_sound.h"

namespace {

std::uint32_t get32(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = norv::fuzz::write_scratch_file("in.wav", data, size);
  const std::string output = norv::fuzz::scratch_folder() + "/out.wav";
  if (selfopener::DecodePackedSound(input, output)) {
    std::ifstream in(output, std::ios::binary);
    const std::vector<std::uint8_t> written((std::istreambuf_iterator<char>(in)), {});
    if (written.size() < 46) __builtin_trap();
    const std::uint32_t format_size = get32(written, 16);
    const std::size_t header = 28 + format_size;
    if (get32(written, 4) != written.size() - 8 || get32(written, header - 4) != written.size() - header) __builtin_trap();
    const std::uint16_t channels = static_cast<std::uint16_t>(written[22] | written[23] << 8);
    if ((written.size() - header) % (2u * channels) != 0) __builtin_trap();
  } else if (std::filesystem::exists(output)) {
    __builtin_trap();
  }
  std::filesystem::remove(output);
  return 0;
}
