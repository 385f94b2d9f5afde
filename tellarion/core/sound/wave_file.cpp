#include "sound/wave_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "tellarion/riff_file.h"
#include "win/crt.h"

namespace tellarion::sound {

namespace {

// The longest format record the chain keeps; longer "fmt " chunks are read that far and skipped.
constexpr std::uint32_t kLongestFormat = sizeof(WaveFormatRecord);

// The chain hands the file a few hundred bytes at a time; the file is read and written in
// blocks of this size, so that a sound costs a system call per block rather than per step.
constexpr std::size_t kBlockBytes = 64 * 1024;

}  // namespace

WaveFile::~WaveFile() { Finish(); }

HRESULT WaveFile::Fail() {
  if (file_ != -1) _close(file_);
  file_ = -1;
  block_size_ = block_at_ = 0;
  return E_FAIL;
}

bool WaveFile::TakeBlock() {
  if (block_) return true;
  try {
    // Every byte of it is read or written into before it is used.
    block_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockBytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool WaveFile::WritePending() {
  if (block_size_ == 0) return true;
  const bool written = riff::WriteExactly(file_, block_.get(), block_size_);
  block_size_ = 0;
  return written;
}

HRESULT WaveFile::OpenRead(const std::string& path, WAVEFORMATEX* format) {
  Finish();
  file_ = _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_SEQUENTIAL);
  if (file_ == -1) return E_FAIL;
  reading_ = true;
  block_size_ = block_at_ = 0;
  if (!TakeBlock()) return Fail();
  std::optional<norv::riff::WaveChunkReader> chunks = riff::OpenWaveChunks(file_);
  if (!chunks) return Fail();
  const std::optional<norv::riff::WaveChunk> fmt = chunks->find("fmt ", "data");
  if (!fmt || fmt->size < 16) return Fail();
  WaveFormatRecord record{};
  if (!riff::ReadChunkStart(*chunks, *fmt, &record, std::min(fmt->size, kLongestFormat))) return Fail();
  const WAVEFORMATEX& read = record.format;
  if (read.wFormatTag != 1 || (read.nChannels != 1 && read.nChannels != 2) ||
      (read.wBitsPerSample != 8 && read.wBitsPerSample != 16) || read.nSamplesPerSec == 0)
    return Fail();
  frame_bits_ = std::uint32_t{read.nChannels} * read.wBitsPerSample;
  const std::uint32_t format_size = fmt->size;
  const std::optional<norv::riff::WaveChunk> data = chunks->find("data");
  if (!data || data->body() > std::numeric_limits<std::uint32_t>::max() ||
      _lseek(file_, static_cast<long>(data->body()), riff::kFromStart) == -1)
    return Fail();
  data_start_ = static_cast<std::uint32_t>(data->body());
  data_size_ = data->size;
  if (format != nullptr) {
    *format = read;
    if (format_size < 18) format->cbSize = 0;
  }
  return S_OK;
}

HRESULT WaveFile::OpenWrite(const std::string& path, const WaveFormatRecord& record) {
  Finish();
  const std::uint32_t record_size = 18u + record.format.cbSize;
  if (record.format.cbSize > sizeof record.extension) return E_FAIL;
  file_ = _open(path.c_str(), _O_CREAT | _O_TRUNC | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (file_ == -1) return E_FAIL;
  reading_ = false;
  block_size_ = block_at_ = 0;
  if (!TakeBlock()) return Fail();
  frame_bits_ = std::uint32_t{record.format.nChannels} * record.format.wBitsPerSample;
  data_size_ = 0;
  data_start_ = 28 + record_size;
  return riff::WriteWaveHeader(file_, &record, record_size) ? S_OK : Fail();
}

HRESULT WaveFile::ReadFrames(void* buffer, std::size_t* frames) {
  if (file_ == -1 || !reading_ || (*frames * frame_bits_) % 8 != 0) return E_FAIL;
  const std::size_t frame_bytes = frame_bits_ / 8;
  const std::size_t wanted = std::min<std::size_t>(*frames * frame_bytes, data_size_);
  auto* into = static_cast<std::uint8_t*>(buffer);
  std::size_t got = 0;
  while (got < wanted) {
    if (block_at_ < block_size_) {
      const std::size_t taken = std::min(wanted - got, block_size_ - block_at_);
      std::memcpy(into + got, block_.get() + block_at_, taken);
      block_at_ += taken;
      got += taken;
      continue;
    }
    // Never past the data chunk: what follows it is not sound.
    const std::size_t ahead = std::min<std::size_t>(kBlockBytes, data_size_ - got);
    // A step as large as a block is read straight into the caller's buffer.
    const bool direct = wanted - got >= ahead;
    std::uint8_t* target = direct ? into + got : block_.get();
    const std::size_t asked = direct ? wanted - got : ahead;
    const int read = _read(file_, target, static_cast<unsigned>(asked));
    if (read < 0) return E_FAIL;
    if (read == 0) {
      // The data chunk claims more than the file holds: its end is the end of the sound.
      data_size_ = static_cast<std::uint32_t>(got);
      break;
    }
    if (direct) {
      got += static_cast<std::size_t>(read);
    } else {
      block_size_ = static_cast<std::size_t>(read);
      block_at_ = 0;
    }
  }
  data_size_ -= static_cast<std::uint32_t>(got);
  *frames = got / frame_bytes;
  return S_OK;
}

HRESULT WaveFile::WriteBytes(const void* buffer, std::size_t bytes) {
  if (file_ == -1 || reading_) return E_FAIL;
  // RIFF sizes are 32-bit: the whole file has to stay below 4 GiB.
  if (bytes > std::numeric_limits<std::uint32_t>::max() - data_start_ - data_size_) return Fail();
  if (block_size_ + bytes > kBlockBytes && !WritePending()) return Fail();
  if (bytes >= kBlockBytes) {
    if (!riff::WriteExactly(file_, buffer, bytes)) return Fail();
  } else {
    if (bytes != 0) std::memcpy(block_.get() + block_size_, buffer, bytes);
    block_size_ += bytes;
  }
  data_size_ += static_cast<std::uint32_t>(bytes);
  return S_OK;
}

HRESULT WaveFile::RewriteFormat(const WaveFormatRecord& record) {
  if (file_ == -1 || reading_) return E_FAIL;
  const std::uint32_t record_size = 18u + record.format.cbSize;
  if (record_size != data_start_ - 28) return E_FAIL;
  const bool written = WritePending() && _lseek(file_, 20, riff::kFromStart) != -1 &&
                       riff::WriteExactly(file_, &record, record_size) && _lseek(file_, 0, riff::kFromEnd) != -1;
  return written ? S_OK : Fail();
}

HRESULT WaveFile::Finish() {
  if (file_ == -1) return S_OK;
  bool good = true;
  if (!reading_) good = WritePending() && riff::PatchWaveSizes(file_, data_start_, data_size_);
  good = _close(file_) == 0 && good;
  file_ = -1;
  block_size_ = block_at_ = 0;
  return good ? S_OK : E_FAIL;
}

// ---- WaveReader -------------------------------------------------------------------------------

HRESULT WaveReader::Open(const std::string& path, std::size_t bytes) {
  Close();
  if (FAILED(file_.OpenRead(path, &format_))) return E_FAIL;
  const bool stereo = format_.nChannels == 2;
  if (FAILED(Allocate(format_.nSamplesPerSec, format_.wBitsPerSample, stereo, stereo, bytes))) {
    file_.Finish();
    return E_FAIL;
  }
  total_frames_ = std::uint64_t{file_.data_size()} * 8 / file_.frame_bits();
  return S_OK;
}

HRESULT WaveReader::Pump() {
  if (!file_.is_open() || sink() == nullptr) return E_FAIL;
  while (true) {
    const std::size_t asked = room();
    // A chain that leaves the buffer full would never move again.
    if (asked == 0) return E_FAIL;
    std::size_t frames = asked;
    if (FAILED(file_.ReadFrames(left() + filled() * frame_bits() / 8, &frames))) return E_FAIL;
    AddFilled(frames);
    const bool final = frames < asked;
    if (const HRESULT hr = PassOn(*this, final); FAILED(hr)) return hr;
    if (final) return S_OK;
  }
}

void WaveReader::Close() {
  Free();
  file_.Finish();
}

// ---- WaveWriter -------------------------------------------------------------------------------

WaveWriter::~WaveWriter() { Finish(); }

HRESULT WaveWriter::Open(const std::string& path) {
  const SoundBuffer* from = source();
  if (from == nullptr) return E_FAIL;
  const std::uint16_t channels = from->stereo() ? 2 : 1;
  // Split stereo is made interleaved by a converter before it reaches the file.
  if (from->split()) return E_FAIL;
  const std::uint16_t bits = static_cast<std::uint16_t>(from->frame_bits() / channels);
  record_ = {};
  WAVEFORMATEX& format = record_.format;
  format.wFormatTag = 1;
  format.nChannels = channels;
  format.nSamplesPerSec = from->rate();
  format.nAvgBytesPerSec = from->rate() * channels * bits / 8;
  format.nBlockAlign = static_cast<std::uint16_t>(std::max(1, channels * bits / 8));
  format.wBitsPerSample = bits;
  if (bits == 4) {
    format.cbSize = kPackedExtensionSize;
    std::memcpy(record_.extension + 2, kPackedTag, sizeof kPackedTag);
  }
  frames_ = 0;
  return file_.OpenWrite(path, record_);
}

HRESULT WaveWriter::Process(bool final) {
  SoundBuffer* from = source();
  if (from == nullptr || !file_.is_open()) return E_FAIL;
  const bool packed_mono = from->frame_bits() == 4;
  std::size_t frames = from->filled();
  // Two 4-bit mono frames share a byte: an odd last frame waits for its partner until the end.
  if (packed_mono && !final) frames &= ~std::size_t{1};
  const std::size_t bytes = (frames * from->frame_bits() + 7) / 8;
  if (FAILED(file_.WriteBytes(from->left(), bytes))) return E_FAIL;
  from->Consume(frames);
  frames_ += frames;
  if (final && record_.format.wBitsPerSample == 4) {
    const std::uint32_t count =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(frames_, std::numeric_limits<std::uint32_t>::max()));
    std::memcpy(record_.extension + 6, &count, sizeof count);
    return file_.RewriteFormat(record_);
  }
  return S_OK;
}

HRESULT WaveWriter::Finish() { return file_.Finish(); }

}  // namespace tellarion::sound
