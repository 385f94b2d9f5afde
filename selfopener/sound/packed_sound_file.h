// The small WAVE file class of the opener: reads a packed sound's format and data, writes the
// expanded 16-bit file with its sizes patched when it is closed.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

#include "win/errors.h"
#include "win/mmsystem.h"

namespace selfopener {

static_assert(std::endian::native == std::endian::little, "WAVE records are kept as stored");

inline constexpr std::uint16_t kMostExtraBytes = 10;

// WAVEFORMATEX and at most 10 extra bytes, as stored.
#pragma pack(push, 1)
struct PackedFormat {
  WAVEFORMATEX format;
  std::uint8_t extra[kMostExtraBytes];
};
#pragma pack(pop)
static_assert(sizeof(PackedFormat) == 28);

class PackedSoundFile {
 public:
  PackedSoundFile() = default;
  PackedSoundFile(const PackedSoundFile&) = delete;
  PackedSoundFile& operator=(const PackedSoundFile&) = delete;
  ~PackedSoundFile();

  // Checks RIFF WAVE, a PCM-tagged "fmt " chunk with at most 10 extra bytes and at least one
  // channel, and finds the data. E_FAIL (file closed) otherwise.
  HRESULT OpenRead(const std::string& path, PackedFormat* format);
  // Creates or truncates the file and writes the header with both sizes 0.
  HRESULT OpenWrite(const std::string& path, const PackedFormat& format);
  // Reads up to `frames` frames (a whole number of bytes); `frames` becomes the frames read.
  HRESULT ReadFrames(void* buffer, std::size_t* frames);
  HRESULT WriteFrames(const void* buffer, std::size_t frames);
  // A written file gets its sizes; the file is closed either way.
  HRESULT Close();

  std::uint32_t frame_bits() const { return frame_bits_; }
  std::uint32_t data_size() const { return data_size_; }

 private:
  HRESULT Fail();

  int file_ = -1;
  bool reading_ = false;
  std::uint32_t frame_bits_ = 0;
  std::uint32_t data_offset_ = 0;
  std::uint32_t data_size_ = 0;
};

}  // namespace selfopener
