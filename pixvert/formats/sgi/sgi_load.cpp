// Loading an SGI file. The file is read at once; every row of every channel is found through
// the start and length tables (packed files) or by its place (verbatim files), and each must lie
// inside the file and give exactly the picture's width of samples.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "pixvert/core/format_base/load_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/core/streams/stream_closer.h"
#include "pixvert/formats/sgi/sgi_format.h"

namespace pixvert {
namespace {

// Two packet bytes stand for at most 127 samples.
constexpr std::uint64_t kBestSgiRatio = 64;

// Each byte is widened before its shift, so one of 0x80 or more cannot reach the sign bit of an
// int. Offsets are not checked: the caller must know that four bytes are there.
std::uint32_t number_at(std::span<const std::uint8_t> data, std::size_t offset) {
  return std::uint32_t{data[offset]} << 24 | std::uint32_t{data[offset + 1]} << 16 |
         std::uint32_t{data[offset + 2]} << 8 | data[offset + 3];
}

// One row of one channel's samples into its memory row.
void place_samples(DWORD produced, std::size_t channels, std::size_t channel, std::span<const std::uint8_t> samples,
                   BYTE* row) {
  const std::size_t width = samples.size();
  if (produced == PF_RGB555) {
    for (std::size_t x = 0; x < width; ++x) {
      const unsigned a = samples[x];
      const unsigned value = (a & 0xC0) << 7 | (a & 0x38) << 4 | (a & 0x07) << 2;
      // The low byte is stored first: sample FF makes the value 639C, stored as 9C 63.
      row[2 * x] = static_cast<BYTE>(value & 0xFF);
      row[2 * x + 1] = static_cast<BYTE>(value >> 8);
    }
    return;
  }
  if (channels == 1) {
    // Grey is repeated into three bytes, so the pixel step here is 3 although the file has one
    // channel.
    for (std::size_t x = 0; x < width; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = samples[x];
    return;
  }
  // Red, green and blue go to bytes 2, 1 and 0 of a pixel, alpha to byte 3.
  const std::size_t offset = channel < 3 ? 2 - channel : 3;
  // Only this channel's byte of each pixel is written, so a memory row is complete only after the
  // last channel has been placed.
  for (std::size_t x = 0; x < width; ++x) row[channels * x + offset] = samples[x];
}

}  // namespace

// Checks the arguments, probes the file and hands the header over to load. The caller's pointer is
// cleared before the probe, so a failure from then on leaves null in it unless load gets as far as
// handing out a picture.
HRESULT SgiFormat::ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image, IFotrixProgress* progress,
                            BITMAPINFOHEADER* targetInfo, void* targetBits, DWORD* targetSize, BOOL sizeGiven) {
  if (name == nullptr || image == nullptr) return E_INVALIDARG;
  if (sizeGiven && (targetSize == nullptr || targetInfo == nullptr)) return E_INVALIDARG;
  *image = nullptr;
  if (stream_ == nullptr) return E_UNEXPECTED;
  const std::optional<SgiHeader> header = probe(name);
  if (!header) return refuse(E_FAIL, name, "not an SGI file this translator reads");
  // Set only after a successful probe, so a refused file leaves the header of the earlier one in
  // place.
  header_ = *header;
  return load(name, *header, pixelFormat, image, progress, targetInfo, targetBits, targetSize, sizeGiven);
}

// Works from cheap checks to costly steps: the declared size, the file's length and the room for
// tables or samples are tested before the picture and the file buffer are allocated. The whole
// file is then read into memory, decoded channel by channel, and converted to the wanted format at
// the end.
HRESULT SgiFormat::load(const char* name, const SgiHeader& header, DWORD pixelFormat, IPixvertImage2** result,
                        IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits, DWORD* targetSize,
                        BOOL sizeGiven) {
  const std::size_t width = header.width;
  // A one-dimensional file is a single row.
  const std::size_t height = header.dimension == 1 ? 1 : header.height;
  const std::size_t channels = header.channels;
  const std::size_t sampleBytes = header.bytesPerChannel;
  const DWORD produced = sgi_produced_format(header);
  if (!picture_size_acceptable(name, static_cast<std::int64_t>(width), static_cast<std::int64_t>(height), produced, pixelFormat))
    return E_FAIL;

  ProgressScope scope(progress);
  // Standing before Open, the closer is in scope for every return that follows, a failed Open
  // included.
  StreamCloser closer{stream_};
  const HRESULT opened = stream_->Open(name, kAccessRead);
  if (FAILED(opened)) return opened;
  // S_OK is the answer that lets the load go on; any other result ends it.
  if (stream_->IsClosed() != S_OK) return E_FAIL;
  LONG fileSize = 0;
  // The signed comparison also refuses a negative size, which would turn into a huge number in the
  // cast below.
  if (FAILED(stream_->GetSize(&fileSize)) || fileSize < static_cast<LONG>(kSgiHeaderSize)) return E_FAIL;
  const auto size = static_cast<std::size_t>(fileSize);
  const std::uint64_t rowCount = std::uint64_t{height} * channels;
  const bool packed = header.storage == kSgiRunLength;
  if (packed) {
    // Each row has a 4-byte start and a 4-byte length. For 100 rows and 3 channels the tables take
    // 2400 bytes, so the file needs at least 2912. The table reads in the row loop rely on this
    // test.
    if (kSgiHeaderSize + 8 * rowCount > size) return refuse(E_FAIL, name, "the SGI row tables run past the file");
    if (!declared_size_plausible(name, rowCount * width, size - kSgiHeaderSize, kBestSgiRatio)) return E_FAIL;
  } else if (kSgiHeaderSize + rowCount * width * sampleBytes > size) {
    return refuse(E_FAIL, name, "the SGI file is cut short");
  }

  // A second pass is announced when the produced format differs from the wanted one and the
  // picture must be converted after decoding.
  ProgressInfo record{0, static_cast<LONG>(height), 0, pixelFormat == produced ? 1 : 2};
  if (progress != nullptr) progress->SetProgressState(record.passCount);
  ComPtr<IPixvertImage> picture;
  const LoadRequest request{pixelFormat, targetInfo, targetBits, targetSize, sizeGiven};
  HRESULT hr = make_load_picture_or_fail(request, produced, static_cast<LONG>(width), static_cast<LONG>(height), &picture);
  if (FAILED(hr)) return hr;
  SNorvBitMap* bitmap = nullptr;
  picture->GetSNorvBitMap(&bitmap);
  if (bitmap == nullptr || bitmap->bits == nullptr || bitmap->header == nullptr) return E_FAIL;

  std::vector<std::uint8_t> file, samples;
  // Running out of memory is turned into an HRESULT here, so the exception does not leave the
  // method.
  try {
    file.resize(size);
    samples.resize(width);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Reading starts at byte 0, header included, so the file offsets in the start table index the
  // buffer directly.
  hr = stream_->Seek(0, kSeekFromStart);
  if (FAILED(hr)) return hr;
  DWORD count = static_cast<DWORD>(size);
  hr = stream_->Read(file.data(), &count);
  // Read reports through count how much it delivered; a short read must stop here, since the
  // bounds below are tested against size.
  if (FAILED(hr) || count != size) return refuse(E_FAIL, name, "the SGI file cannot be read whole");
  const std::span<const std::uint8_t> data(file);

  const std::size_t pitch = GetImageBytesForFormat(produced, static_cast<LONG>(width));
  auto* bits = static_cast<BYTE*>(bitmap->bits);
  for (std::size_t c = 0; c < channels; ++c) {
    for (std::size_t r = 0; r < height; ++r) {
      // Tables and verbatim samples run channel after channel: with 100 rows, row 5 of channel 2
      // has index 205.
      const std::size_t index = c * height + r;
      if (packed) {
        const std::uint64_t start = number_at(data, kSgiHeaderSize + 4 * index);
        // The lengths follow all the starts, hence the step over rowCount entries.
        const std::uint64_t length = number_at(data, kSgiHeaderSize + 4 * (rowCount + index));
        // Both numbers are below 2^32 and held in 64 bits, so the sum cannot wrap. Only the end is
        // bounded: rows may stand in any order or share bytes.
        if (start + length > size ||
            !sgi_unpack_row(data.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(length)), sampleBytes,
                            samples))
          return refuse(E_FAIL, name, "SGI row %zu of channel %zu is damaged", r, c);
      } else {
        // For 10 samples of 2 bytes, index 105 starts at 512 + 105 × 20 = 2612. Taking the first
        // byte of each sample keeps the high one. The length test before the allocation covers
        // these reads.
        const std::size_t start = kSgiHeaderSize + index * width * sampleBytes;
        for (std::size_t x = 0; x < width; ++x) samples[x] = data[start + x * sampleBytes];
      }
      // File row r goes to memory row r without a flip, as the file's rows run from the bottom up.
      place_samples(produced, channels, c, samples, bits + r * pitch);
      // Progress is told during the last channel only, because rows are not finished before it.
      if (progress != nullptr && c + 1 == channels) {
        record.rowsDone = static_cast<LONG>(r);
        if (progress->UpdateProgress(&record) != S_OK) return E_ABORT;  // a stopped load hands out nothing
      }
    }
  }

  ComPtr<IPixvertImage> loaded;
  hr = convert_loaded_picture(request, produced, picture.get(), progress, &loaded);
  if (FAILED(hr)) return hr;
  return hand_out_loaded(loaded, fileSize, result);
}

}  // namespace pixvert
