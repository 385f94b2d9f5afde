// The file side of the conversion chain: a RIFF WAVE file read from its data chunk or written with
// sizes patched when it is finished, and the reader and writer stages built on it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "sound/sound_buffer.h"
#include "win/mmsystem.h"

namespace tellarion::sound {

static_assert(std::endian::native == std::endian::little, "WAVE records are kept as stored");

// The format record as stored: WAVEFORMATEX and up to 10 extension bytes. The packed 4-bit form
// carries a 16-bit 0, the tag "NORV" and the 32-bit frame count in the extension.
#pragma pack(push, 1)
struct WaveFormatRecord {
  WAVEFORMATEX format;
  std::uint8_t extension[10];
};
#pragma pack(pop)
static_assert(sizeof(WaveFormatRecord) == 28);

inline constexpr std::uint16_t kPackedExtensionSize = 10;
inline constexpr char kPackedTag[4] = {'N', 'O', 'R', 'V'};

class WaveFile {
 public:
  WaveFile() = default;
  WaveFile(const WaveFile&) = delete;
  WaveFile& operator=(const WaveFile&) = delete;
  // Finishes a written file.
  virtual ~WaveFile();

  // Opens and checks the header (RIFF WAVE, PCM of one or two channels, 8 or 16 bits), leaving
  // the file at the data. E_FAIL (file closed) on anything else.
  HRESULT OpenRead(const std::string& path, WAVEFORMATEX* format);
  // Creates or truncates the file and writes the header with both sizes 0.
  HRESULT OpenWrite(const std::string& path, const WaveFormatRecord& record);
  // Reads up to `frames` whole frames; `frames` becomes the number read.
  HRESULT ReadFrames(void* buffer, std::size_t* frames);
  HRESULT WriteBytes(const void* buffer, std::size_t bytes);
  // Rewrites the format record of a written file in place.
  HRESULT RewriteFormat(const WaveFormatRecord& record);
  // A written file gets its RIFF and data sizes; the file is closed either way.
  HRESULT Finish();

  bool is_open() const { return file_ != -1; }
  std::uint32_t frame_bits() const { return frame_bits_; }
  std::uint32_t data_size() const { return data_size_; }
  std::uint32_t data_start() const { return data_start_; }

 private:
  HRESULT Fail();
  // The block buffer, made once for the file's life; false when there is no memory for it.
  bool TakeBlock();
  // Writes the bytes held back for the next block; false when the file took fewer.
  bool WritePending();

  int file_ = -1;
  // Bytes read ahead (block_at_ is the first not yet handed out) or held back to be written.
  std::unique_ptr<std::uint8_t[]> block_;
  std::size_t block_size_ = 0;
  std::size_t block_at_ = 0;
  bool reading_ = false;
  std::uint32_t data_start_ = 0;
  std::uint32_t frame_bits_ = 0;
  std::uint32_t data_size_ = 0;
};

class WaveReader final : public SoundBuffer {
 public:
  // Reads the header and allocates a buffer of `bytes` in the file's format (stereo interleaved).
  HRESULT Open(const std::string& path, std::size_t bytes);
  // Runs the whole file through the chain; the first failure ends it.
  HRESULT Pump();
  void Close();

  const WAVEFORMATEX& format() const { return format_; }
  std::uint64_t total_frames() const { return total_frames_; }

 private:
  WaveFile file_;
  WAVEFORMATEX format_{};
  std::uint64_t total_frames_ = 0;
};

class WaveWriter final : public SoundSink {
 public:
  ~WaveWriter() override;
  // Takes the format from the connected source buffer and creates the file.
  HRESULT Open(const std::string& path);
  HRESULT Process(bool final) override;
  // Patches the sizes and closes the file.
  HRESULT Finish();

  std::uint64_t frames_written() const { return frames_; }

 private:
  WaveFormatRecord record_{};
  WaveFile file_;
  std::uint64_t frames_ = 0;
};

}  // namespace tellarion::sound
