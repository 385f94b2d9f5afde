#include "selfopener/packed_sound.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "sound/ima_adpcm_decoder.h"
#include "sound/packed_sound_file.h"
#include "norv/riff_wave.h"
#include "win/file.h"

namespace selfopener {

namespace {

constexpr std::size_t kInputBytes = 8192;
constexpr char kPackedTag[4] = {'N', 'O', 'R', 'V'};

// The frames the packager wrote, kept in the extra bytes (a 16-bit 0, "NORV", the count), or
// every whole frame of the data for a file without them.
std::uint64_t frames_of(const PackedFormat& format, std::uint32_t data_size, std::uint32_t frame_bits) {
  const std::uint64_t in_data = std::uint64_t{data_size} * 8 / frame_bits;
  if (format.format.cbSize != kMostExtraBytes || std::memcmp(format.extra + 2, kPackedTag, 4) != 0)
    return in_data;
  std::uint32_t count = 0;
  std::memcpy(&count, format.extra + 6, sizeof count);
  return std::min<std::uint64_t>(count, in_data);
}

bool expand(PackedSoundFile& packed, const PackedFormat& format, PackedSoundFile& output) {
  const std::size_t channels = format.format.nChannels;
  // Reads of an even number of frames always end on a whole byte, whatever the channel count.
  const std::size_t frames_per_read = (kInputBytes * 8 / packed.frame_bits()) & ~std::size_t{1};
  if (frames_per_read == 0) return false;
  std::vector<std::uint8_t> codes(kInputBytes);
  std::vector<std::int16_t> samples(frames_per_read * channels);
  std::vector<ImaDecoderState> states(channels);
  std::uint64_t remaining = frames_of(format, packed.data_size(), packed.frame_bits());
  while (remaining > 0) {
    std::size_t frames = frames_per_read;
    if (FAILED(packed.ReadFrames(codes.data(), &frames)) || frames == 0) break;
    const std::size_t used = static_cast<std::size_t>(std::min<std::uint64_t>(frames, remaining));
    DecodeImaAdpcm(codes, samples, used * channels, states);
    if (FAILED(output.WriteFrames(samples.data(), used))) return false;
    remaining -= used;
  }
  return true;
}

}  // namespace

bool ShowsNoPackedSound(std::span<const std::uint8_t> head) {
  // The walk over the head visits the file's own chunks from its start, and stops where the head
  // ends: a format chunk found in it is the one the decoder would read.
  if (head.size() < norv::riff::kWaveTagBytes) return false;
  std::optional<norv::riff::WaveChunkReader> chunks = norv::riff::WaveChunkReader::open(head);
  if (!chunks) return true;
  const std::optional<norv::riff::WaveChunk> fmt = chunks->find("fmt ");
  if (!fmt) return false;
  if (fmt->size < 16) return true;
  constexpr std::size_t kBitsAt = offsetof(WAVEFORMATEX, wBitsPerSample);
  if (fmt->body() + kBitsAt + sizeof(std::uint16_t) > head.size()) return false;
  std::uint16_t bits = 0;
  std::memcpy(&bits, head.data() + fmt->body() + kBitsAt, sizeof bits);
  return bits != 4;
}

bool DecodePackedSound(const std::string& packed_path, const std::string& output_path) {
  PackedSoundFile packed;
  PackedFormat format{};
  if (FAILED(packed.OpenRead(packed_path, &format))) return false;
  if (format.format.wBitsPerSample != 4) return false;
  PackedFormat expanded = format;
  const std::uint32_t block = 2u * format.format.nChannels;
  if (block > std::numeric_limits<std::uint16_t>::max() ||
      std::uint64_t{format.format.nSamplesPerSec} * block > std::numeric_limits<std::uint32_t>::max())
    return false;
  expanded.format.wBitsPerSample = 16;
  expanded.format.nBlockAlign = static_cast<std::uint16_t>(block);
  expanded.format.nAvgBytesPerSec = format.format.nSamplesPerSec * block;
  PackedSoundFile output;
  bool written = SUCCEEDED(output.OpenWrite(output_path, expanded)) && expand(packed, format, output);
  written = SUCCEEDED(output.Close()) && written;
  if (!written) DeleteFileA(output_path.c_str());
  return written;
}

}  // namespace selfopener
