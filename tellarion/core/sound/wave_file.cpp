#include "sound/wave_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "win/crt.h"

namespace tellarion::sound {

namespace {

constexpr int kSeekSet = 0;
constexpr int kSeekCurrent = 1;
constexpr int kSeekEnd = 2;
// The longest format record the chain keeps; longer "fmt " chunks are read that far and skipped.
constexpr std::uint32_t kLongestFormat = sizeof(WaveFormatRecord);

struct ChunkHeader {
  char id[4];
  std::uint32_t size;
};
static_assert(sizeof(ChunkHeader) == 8);

bool read_exactly(int file, void* buffer, std::size_t bytes) {
  return _read(file, buffer, static_cast<unsigned>(bytes)) == static_cast<int>(bytes);
}

bool write_exactly(int file, const void* buffer, std::size_t bytes) {
  return _write(file, buffer, static_cast<unsigned>(bytes)) == static_cast<int>(bytes);
}

bool is_id(const char (&id)[4], const char* text) { return std::memcmp(id, text, 4) == 0; }

// Skips a chunk's contents and its pad byte: RIFF keeps every chunk at an even offset.
bool skip_chunk(int file, std::uint32_t size) {
  const long padded = static_cast<long>(size) + static_cast<long>(size & 1);
  return _lseek(file, padded, kSeekCurrent) != -1;
}

// Reads chunk headers until one named `wanted`; fails at the end of the file and, when `refused`
// is given, at a chunk of that name.
bool find_chunk(int file, const char* wanted, const char* refused, ChunkHeader* header) {
  while (read_exactly(file, header, sizeof *header)) {
    if (is_id(header->id, wanted)) return true;
    if (refused != nullptr && is_id(header->id, refused)) return false;
    if (!skip_chunk(file, header->size)) return false;
  }
  return false;
}

}  // namespace

WaveFile::~WaveFile() { Finish(); }

HRESULT WaveFile::Fail() {
  if (file_ != -1) _close(file_);
  file_ = -1;
  return E_FAIL;
}

HRESULT WaveFile::OpenRead(const std::string& path, WAVEFORMATEX* format) {
  Finish();
  file_ = _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_SEQUENTIAL);
  if (file_ == -1) return E_FAIL;
  reading_ = true;
  char riff[12];
  if (!read_exactly(file_, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0)
    return Fail();
  ChunkHeader header{};
  if (!find_chunk(file_, "fmt ", "data", &header) || header.size < 16) return Fail();
  WaveFormatRecord record{};
  const std::uint32_t kept = std::min(header.size, kLongestFormat);
  const long rest = static_cast<long>(header.size - kept) + static_cast<long>(header.size & 1);
  if (!read_exactly(file_, &record, kept) || _lseek(file_, rest, kSeekCurrent) == -1) return Fail();
  const WAVEFORMATEX& read = record.format;
  if (read.wFormatTag != 1 || (read.nChannels != 1 && read.nChannels != 2) ||
      (read.wBitsPerSample != 8 && read.wBitsPerSample != 16) || read.nSamplesPerSec == 0)
    return Fail();
  frame_bits_ = std::uint32_t{read.nChannels} * read.wBitsPerSample;
  if (!find_chunk(file_, "data", nullptr, &header)) return Fail();
  const long start = _lseek(file_, 0, kSeekCurrent);
  if (start == -1 || start > std::numeric_limits<std::uint32_t>::max()) return Fail();
  data_start_ = static_cast<std::uint32_t>(start);
  data_size_ = header.size;
  if (format != nullptr) {
    *format = read;
    if (header.size < 18) format->cbSize = 0;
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
  frame_bits_ = std::uint32_t{record.format.nChannels} * record.format.wBitsPerSample;
  data_size_ = 0;
  data_start_ = 28 + record_size;
  const std::uint32_t zero = 0;
  const bool written = write_exactly(file_, "RIFF", 4) && write_exactly(file_, &zero, 4) &&
                       write_exactly(file_, "WAVEfmt ", 8) && write_exactly(file_, &record_size, 4) &&
                       write_exactly(file_, &record, record_size) && write_exactly(file_, "data", 4) &&
                       write_exactly(file_, &zero, 4);
  return written ? S_OK : Fail();
}

HRESULT WaveFile::ReadFrames(void* buffer, std::size_t* frames) {
  if (file_ == -1 || !reading_ || (*frames * frame_bits_) % 8 != 0) return E_FAIL;
  const std::size_t frame_bytes = frame_bits_ / 8;
  const std::size_t wanted = std::min<std::size_t>(*frames * frame_bytes, data_size_);
  std::size_t got = 0;
  while (got < wanted) {
    const int read = _read(file_, static_cast<std::uint8_t*>(buffer) + got,
                           static_cast<unsigned>(wanted - got));
    if (read < 0) return E_FAIL;
    if (read == 0) {
      // The data chunk claims more than the file holds: its end is the end of the sound.
      data_size_ = static_cast<std::uint32_t>(got);
      break;
    }
    got += static_cast<std::size_t>(read);
  }
  data_size_ -= static_cast<std::uint32_t>(got);
  *frames = got / frame_bytes;
  return S_OK;
}

HRESULT WaveFile::WriteBytes(const void* buffer, std::size_t bytes) {
  if (file_ == -1 || reading_) return E_FAIL;
  // RIFF sizes are 32-bit: the whole file has to stay below 4 GiB.
  if (bytes > std::numeric_limits<std::uint32_t>::max() - data_start_ - data_size_) return Fail();
  if (bytes != 0 && !write_exactly(file_, buffer, bytes)) return Fail();
  data_size_ += static_cast<std::uint32_t>(bytes);
  return S_OK;
}

HRESULT WaveFile::RewriteFormat(const WaveFormatRecord& record) {
  if (file_ == -1 || reading_) return E_FAIL;
  const std::uint32_t record_size = 18u + record.format.cbSize;
  if (record_size != data_start_ - 28) return E_FAIL;
  const bool written = _lseek(file_, 20, kSeekSet) != -1 && write_exactly(file_, &record, record_size) &&
                       _lseek(file_, 0, kSeekEnd) != -1;
  return written ? S_OK : Fail();
}

HRESULT WaveFile::Finish() {
  if (file_ == -1) return S_OK;
  bool good = true;
  if (!reading_) {
    const std::uint32_t riff_size = data_size_ + data_start_ - 8;
    good = _lseek(file_, 4, kSeekSet) != -1 && write_exactly(file_, &riff_size, 4) &&
           _lseek(file_, static_cast<long>(data_start_) - 4, kSeekSet) != -1 &&
           write_exactly(file_, &data_size_, 4);
  }
  good = _close(file_) == 0 && good;
  file_ = -1;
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
