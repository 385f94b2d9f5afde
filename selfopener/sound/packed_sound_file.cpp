/*
 * Reads and writes PCM-tagged WAVE files over one C file descriptor that is either reading or
 * writing. While reading, the data size is what is still unread; while writing, it is what has
 * been written so far, and closing stores it in the header. Opening again first closes the file
 * that was open, and reads and writes refuse a file opened the other way.
 */
#include "sound/packed_sound_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "tellarion/riff_file.h"
#include "win/crt.h"

namespace selfopener {

namespace riff = tellarion::riff;

PackedSoundFile::~PackedSoundFile() { Close(); }

// Gives the file up without patching its sizes, so the Close that follows from the destructor
// finds nothing left to do.
HRESULT PackedSoundFile::Fail() {
  if (file_ != -1) _close(file_);
  file_ = -1;
  return E_FAIL;
}

HRESULT PackedSoundFile::OpenRead(const std::string& path, PackedFormat* format) {
  Close();
  std::memset(format, 0, sizeof *format);
  file_ = _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_SEQUENTIAL);
  if (file_ == -1) return E_FAIL;
  reading_ = true;
  std::optional<norv::riff::WaveChunkReader> chunks = riff::OpenWaveChunks(file_);
  if (!chunks) return Fail();
  const std::optional<norv::riff::WaveChunk> fmt = chunks->find("fmt ");
  if (!fmt || fmt->size < 16) return Fail();
  const std::uint32_t size = fmt->size;
  // At most the record and its 10 extra bytes are taken; a 16-byte chunk has no extra-size field.
  if (!riff::ReadChunkStart(*chunks, *fmt, format, std::min<std::uint32_t>(size, sizeof *format))) return Fail();
  // For a 17-byte chunk the copy also fills half of this field, so it is cleared.
  if (size < 18) format->format.cbSize = 0;
  const WAVEFORMATEX& f = format->format;
  // An 18-byte chunk that claims 8 extra bytes needs 26 and is refused.
  if (f.wFormatTag != 1 || f.nChannels == 0 || f.wBitsPerSample == 0 || f.cbSize > kMostExtraBytes ||
      18u + f.cbSize > std::max<std::uint32_t>(size, 18))
    return Fail();
  frame_bits_ = std::uint32_t{f.nChannels} * f.wBitsPerSample;
  const std::optional<norv::riff::WaveChunk> data = chunks->find("data");
  if (!data || data->body() > std::numeric_limits<std::uint32_t>::max() ||
      _lseek(file_, static_cast<long>(data->body()), riff::kFromStart) == -1)
    return Fail();
  data_offset_ = static_cast<std::uint32_t>(data->body());
  data_size_ = data->size;
  return S_OK;
}

HRESULT PackedSoundFile::OpenWrite(const std::string& path, const PackedFormat& format) {
  Close();
  const std::uint32_t record = 18u + format.format.cbSize;
  if (format.format.cbSize > kMostExtraBytes) return E_FAIL;
  file_ = _open(path.c_str(), _O_CREAT | _O_TRUNC | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (file_ == -1) return E_FAIL;
  reading_ = false;
  frame_bits_ = std::uint32_t{format.format.nChannels} * format.format.wBitsPerSample;
  // The 12-byte RIFF tag, two 8-byte chunk headers and the record come before the data: with 10
  // extra bytes 28 + 28 = 56.
  data_offset_ = 28 + record;
  data_size_ = 0;
  return riff::WriteWaveHeader(file_, &format, record) ? S_OK : Fail();
}

HRESULT PackedSoundFile::ReadFrames(void* buffer, std::size_t* frames) {
  if (file_ == -1 || !reading_ || frame_bits_ == 0 || (*frames * frame_bits_) % 8 != 0) return E_FAIL;
  // At the end of the data nothing is wanted, and the call succeeds with 0 frames.
  const std::size_t wanted = std::min<std::size_t>(*frames * frame_bits_ / 8, data_size_);
  const int got = wanted == 0 ? 0 : _read(file_, buffer, static_cast<unsigned>(wanted));
  if (got < 0) return E_FAIL;
  // A file cut short ends its sound where it ends.
  data_size_ = static_cast<std::size_t>(got) < wanted ? 0 : data_size_ - static_cast<std::uint32_t>(got);
  *frames = static_cast<std::size_t>(got) * 8 / frame_bits_;
  return S_OK;
}

HRESULT PackedSoundFile::WriteFrames(const void* buffer, std::size_t frames) {
  if (file_ == -1 || reading_ || (frames * frame_bits_) % 8 != 0) return E_FAIL;
  const std::size_t bytes = frames * frame_bits_ / 8;
  // Header and data together must fit the 32-bit sizes.
  if (bytes > std::numeric_limits<std::uint32_t>::max() - data_offset_ - data_size_) return Fail();
  if (bytes != 0 && !riff::WriteExactly(file_, buffer, bytes)) return Fail();
  data_size_ += static_cast<std::uint32_t>(bytes);
  return S_OK;
}

HRESULT PackedSoundFile::Close() {
  if (file_ == -1) return S_OK;
  bool good = true;
  if (!reading_) good = riff::PatchWaveSizes(file_, data_offset_, data_size_);
  // _close comes first in the condition so that the descriptor is released even when patching
  // failed.
  good = _close(file_) == 0 && good;
  file_ = -1;
  return good ? S_OK : E_FAIL;
}

}  // namespace selfopener
