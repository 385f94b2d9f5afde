/*
 * Turns the bytes of a WAVE file into a format and its whole sample frames. The file reader loads
 * everything into memory and passes it to the parser, which walks the chunks until it has both a
 * format and data, in either order, and skips the rest.
 */
#include "audio/wav_reader.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "audio/pcm.h"
#include "norv/riff_wave.h"

namespace norv::audio {
namespace {

std::uint32_t get32(const std::uint8_t* at) { return riff::little32(at); }
std::uint16_t get16(const std::uint8_t* at) { return std::uint16_t(at[0] | (at[1] << 8)); }

}  // namespace

std::optional<WavData> parse_wav(std::span<const std::uint8_t> bytes) {
  std::optional<riff::WaveChunkReader> chunks = riff::WaveChunkReader::open(bytes);
  if (!chunks) return std::nullopt;
  WavData wav;
  bool have_format = false, have_data = false;
  while (!(have_format && have_data)) {
    const std::optional<riff::WaveChunk> chunk = chunks->next();
    if (!chunk) break;
    const std::size_t start = chunk->body();
    // A chunk claiming 1,000 bytes with 600 left is cut to 600. The subtraction is unsigned, so
    // `start` must lie within `bytes`.
    const std::size_t available = std::min<std::size_t>(chunk->size, bytes.size() - start);
    if (chunk->is("fmt ")) {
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
    } else if (chunk->is("data")) {
      wav.samples.assign(bytes.begin() + std::ptrdiff_t(start), bytes.begin() + std::ptrdiff_t(start + available));
      have_data = true;
    }
  }
  if (!have_format || !have_data) return std::nullopt;
  // Done after the loop because data may come before the format. The alignment is 1, 2 or 4 once
  // the format is accepted, so it is never zero; with 4, 1,003 bytes become 1,000.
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
