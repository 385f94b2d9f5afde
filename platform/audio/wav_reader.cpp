#include "audio/wav_reader.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "audio/pcm.h"

namespace norv::audio {
namespace {

std::uint32_t get32(const std::uint8_t* at) {
  return std::uint32_t(at[0]) | (std::uint32_t(at[1]) << 8) | (std::uint32_t(at[2]) << 16) |
         (std::uint32_t(at[3]) << 24);
}
std::uint16_t get16(const std::uint8_t* at) { return std::uint16_t(at[0] | (at[1] << 8)); }

}  // namespace

std::optional<WavData> parse_wav(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return std::nullopt;
  WavData wav;
  bool have_format = false, have_data = false;
  std::size_t at = 12;
  while (at + 8 <= bytes.size() && !(have_format && have_data)) {
    const std::uint8_t* header = bytes.data() + at;
    std::size_t size = get32(header + 4);
    std::size_t start = at + 8;
    std::size_t available = std::min(size, bytes.size() - start);
    if (std::memcmp(header, "fmt ", 4) == 0) {
      if (available < 16) return std::nullopt;
      const std::uint8_t* f = bytes.data() + start;
      wav.format.wFormatTag = get16(f);
      wav.format.nChannels = get16(f + 2);
      wav.format.nSamplesPerSec = get32(f + 4);
      wav.format.nAvgBytesPerSec = get32(f + 8);
      wav.format.nBlockAlign = get16(f + 12);
      wav.format.wBitsPerSample = get16(f + 14);
      if (!is_supported_pcm(wav.format)) return std::nullopt;
      have_format = true;
    } else if (std::memcmp(header, "data", 4) == 0) {
      wav.samples.assign(bytes.begin() + std::ptrdiff_t(start), bytes.begin() + std::ptrdiff_t(start + available));
      have_data = true;
    }
    if (size > bytes.size()) break;
    at = start + size + (size & 1);
  }
  if (!have_format || !have_data) return std::nullopt;
  wav.samples.resize(wav.samples.size() - wav.samples.size() % wav.format.nBlockAlign);
  return wav;
}

std::optional<WavData> read_wav_file(const std::filesystem::path& host_path) {
  std::ifstream file(host_path, std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return parse_wav(bytes);
}

}  // namespace norv::audio
