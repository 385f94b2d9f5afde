#pragma once
// RIFF WAVE files as the mixer reads them: where the chunks lie, the PCM format, and reads of
// the sample data by offset. The layout is read from any byte source, so a file and a block of
// memory parse alike.

#include <cstdint>
#include <optional>
#include <span>

#include "norv/owned_handle.h"
#include "win/types.h"

namespace vireo::audio {

// The 16-byte PCM part of a "fmt " chunk, as stored.
struct WaveFormat {
  std::uint16_t tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint32_t bytes_per_second = 0;
  std::uint16_t block_align = 0;
  std::uint16_t bits = 0;
};
static_assert(sizeof(WaveFormat) == 16);

// A chunk's place: the offset of its 8-byte header and the size the header gives.
struct ChunkPlace {
  bool found = false;
  std::uint64_t offset = 0;
  std::uint32_t size = 0;
};

// How sample frames are stored: bit 0 set for 16-bit samples, bit 1 for stereo.
enum SampleKind : unsigned { kEightBit = 0, kSixteenBit = 1, kStereo = 2 };

struct WaveLayout {
  std::uint32_t riff_size = 0;
  WaveFormat format;
  ChunkPlace fmt, data, fact, smpl, inst;
  // Where the samples start in the file, and how many whole frames' bytes of them the file
  // really holds (a truncated file holds fewer than its data chunk claims).
  std::uint64_t data_offset = 0;
  std::uint32_t data_size = 0;
  unsigned kind = kEightBit;
  unsigned frame_bytes = 1;
};

// The highest source rate a track accepts: the window moves on by several source frames per
// output frame where it has to, so the rates of today's recordings play too.
inline constexpr std::uint32_t kMaxSourceRate = 192000;

class ByteSource {
 public:
  // Reads up to `into.size()` bytes at `offset`; the count read (0 at or past the end).
  virtual std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
  virtual std::uint64_t Size() const = 0;
  virtual ~ByteSource() = default;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override;
  std::uint64_t Size() const override { return bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
};

// A file opened for reading through the platform, shared with other readers.
class WaveFileSource final : public ByteSource {
 public:
  WaveFileSource() = default;
  WaveFileSource(const WaveFileSource&) = delete;
  WaveFileSource& operator=(const WaveFileSource&) = delete;

  bool Open(const char* path);
  void Close();
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override;
  std::uint64_t Size() const override { return size_; }

 private:
  norv::OwnedHandle file_;
  std::uint64_t size_ = 0;
};

// The layout of a PCM WAVE file (the plain or the extensible form) with a format chunk and a
// data chunk; nothing when the bytes are not one, or when the samples are not 8- or 16-bit PCM
// of one or two channels at a rate from 1 to kMaxSourceRate.
std::optional<WaveLayout> ReadWaveLayout(ByteSource& source);

}  // namespace vireo::audio
