#include "audio/wave_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "norv/owned_handle.h"
#include "norv/riff_wave.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/kernel.h"

namespace vireo::audio {
namespace {

constexpr std::uint32_t kMinRiffSize = 28;
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// The PCM sub-format {00000001-0000-0010-8000-00AA00389B71} as stored.
constexpr std::uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                            0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

std::uint32_t Little32(const std::uint8_t* at) {
  return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}
std::uint16_t Little16(const std::uint8_t* at) { return std::uint16_t(at[0] | at[1] << 8); }

bool ReadExactly(ByteSource& source, std::uint64_t offset, std::span<std::uint8_t> into) {
  return source.ReadAt(offset, into) == into.size();
}

}  // namespace

std::size_t MemorySource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  if (offset >= bytes_.size()) return 0;
  std::size_t count = std::min<std::uint64_t>(into.size(), bytes_.size() - offset);
  std::memcpy(into.data(), bytes_.data() + offset, count);
  return count;
}

bool WaveFileSource::Open(const char* path) {
  Close();
  norv::OwnedHandle file(
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  DWORD high = 0;
  DWORD low = GetFileSize(file.get(), &high);
  file_ = std::move(file);
  size_ = std::uint64_t(high) << 32 | low;
  return true;
}

void WaveFileSource::Close() {
  file_.close();
  size_ = 0;
}

std::size_t WaveFileSource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  if (!file_.valid() || offset >= size_) return 0;
  LONG high = LONG(offset >> 32);
  if (SetFilePointer(file_.get(), LONG(offset & 0xFFFFFFFF), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != 0)
    return 0;
  std::size_t total = 0;
  while (total < into.size()) {
    DWORD got = 0;
    DWORD want = DWORD(std::min<std::size_t>(into.size() - total, 1u << 30));
    if (!ReadFile(file_.get(), into.data() + total, want, &got, nullptr) || got == 0) break;
    total += got;
  }
  return total;
}

std::optional<WaveLayout> ReadWaveLayout(ByteSource& source) {
  std::optional<norv::riff::WaveChunkReader> chunks = norv::riff::WaveChunkReader::open(
      [&source](std::uint64_t offset, std::span<std::uint8_t> into) { return source.ReadAt(offset, into); },
      source.Size());
  if (!chunks) return std::nullopt;
  WaveLayout layout;
  layout.riff_size = chunks->riff_size();
  if (layout.riff_size < kMinRiffSize) return std::nullopt;

  // The walk ends at the end of the RIFF or of the file, whichever comes first.
  chunks->stop_at_riff_end();
  while (const std::optional<norv::riff::WaveChunk> chunk = chunks->next()) {
    ChunkPlace place{true, chunk->header, chunk->size};
    if (chunk->is("fmt ")) layout.fmt = place;
    else if (chunk->is("data")) layout.data = place;
    else if (chunk->is("fact")) layout.fact = place;
    else if (chunk->is("smpl")) layout.smpl = place;
    else if (chunk->is("inst")) layout.inst = place;
  }
  // Without a format chunk there is nothing to say how to read the data.
  if (!layout.fmt.found || layout.fmt.size < sizeof(WaveFormat) || !layout.data.found) return std::nullopt;

  // The header and the PCM format, then (for the extensible form) the size of the extension,
  // the valid bits, the speaker mask and the sub-format.
  std::array<std::uint8_t, 48> fmt{};
  const std::size_t fmt_bytes = 8 + std::min<std::size_t>(layout.fmt.size, 40);
  if (!ReadExactly(source, layout.fmt.offset, std::span(fmt).first(fmt_bytes))) return std::nullopt;
  WaveFormat& format = layout.format;
  format.tag = Little16(&fmt[8]);
  format.channels = Little16(&fmt[10]);
  format.rate = Little32(&fmt[12]);
  format.bytes_per_second = Little32(&fmt[16]);
  format.block_align = Little16(&fmt[20]);
  format.bits = Little16(&fmt[22]);
  if (format.tag == kFormatExtensible) {
    // What today's tools write for many files: plain PCM when its sub-format says so.
    if (fmt_bytes < 48 || Little16(&fmt[24]) < 22 || std::memcmp(&fmt[32], kPcmSubFormat, 16) != 0)
      return std::nullopt;
    const std::uint16_t valid_bits = Little16(&fmt[26]);
    if (valid_bits > format.bits) return std::nullopt;
  } else if (format.tag != kFormatPcm) {
    return std::nullopt;
  }
  // Only what the mixers play: 8- or 16-bit samples, one or two channels, frames as wide as
  // that, a rate the window can follow. Anything else would play as noise.
  if ((format.bits != 8 && format.bits != 16) || (format.channels != 1 && format.channels != 2) ||
      format.block_align != format.channels * format.bits / 8 || format.rate == 0 || format.rate > kMaxSourceRate)
    return std::nullopt;

  layout.kind = (format.bits == 16 ? kSixteenBit : kEightBit) | (format.channels == 2 ? kStereo : 0u);
  layout.frame_bytes = (layout.kind & kSixteenBit ? 2 : 1) * (layout.kind & kStereo ? 2 : 1);
  layout.data_offset = layout.data.offset + 8;
  // Only what the file really holds, in whole frames: a truncated file ends early rather than
  // playing whatever lies beyond its end.
  std::uint64_t held = source.Size() > layout.data_offset ? source.Size() - layout.data_offset : 0;
  std::uint64_t size = std::min<std::uint64_t>(layout.data.size, held);
  layout.data_size = std::uint32_t(size - size % layout.frame_bytes);
  return layout;
}

}  // namespace vireo::audio
