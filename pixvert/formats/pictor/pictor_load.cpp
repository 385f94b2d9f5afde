// Loading a Pictor paint file. Plain pixel bytes are read at once into the tail of the
// picture's own memory and spread into padded rows from the front; packed blocks are unpacked
// one at a time and their bytes spread into rows, a row carrying over from one block to the
// next. The first stored row is the bottom of the picture. A block that does not unpack to its
// size, pixel bytes that end before the top row, or a load the progress sink stops, fail with
// nothing handed out.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "pixvert/core/format_base/load_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/core/streams/stream_closer.h"
#include "pixvert/formats/pictor/pictor_format.h"

namespace pixvert {
namespace {

// A block of 10 bytes (head, marker, zero, count, value) stands for 65,535 bytes.
constexpr std::uint64_t kBestPictorRatio = 6554;

// Spreads stored bytes into memory rows of one byte per palette index (or the stored bytes of
// 16- and 24-bit pixels), from the first memory row on.
class RowSpreader {
 public:
  RowSpreader(BYTE* bits, std::size_t pitch, std::size_t rowLength, std::size_t rows, int bitsPerPixel,
              ProgressScope& progress, ProgressInfo& record)
      : bits_(bits), pitch_(pitch), rowLength_(rowLength), rows_(rows), bitsPerPixel_(bitsPerPixel),
        progress_(progress), record_(record) {
    row_.resize(rowLength + 8);
  }

  // False when the progress sink stops the load; bytes after the last row are dropped.
  bool spread(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t byte : bytes) {
      if (done()) return true;
      if (bitsPerPixel_ >= 8) {
        row_[filled_++] = byte;
      } else {
        const int perByte = 8 / bitsPerPixel_;
        const unsigned mask = (1u << bitsPerPixel_) - 1;
        for (int i = 0; i < perByte; ++i)
          row_[filled_++] = static_cast<std::uint8_t>((byte >> (8 - bitsPerPixel_ * (i + 1))) & mask);
      }
      if (filled_ >= rowLength_ && !finish_row()) return false;
    }
    return true;
  }
  bool done() const { return rowsDone_ >= rows_; }

 private:
  bool finish_row() {
    // Pixels decoded past the row's end (the spare bits of its last byte) are dropped.
    std::memcpy(bits_ + rowsDone_ * pitch_, row_.data(), rowLength_);
    filled_ = 0;
    ++rowsDone_;
    record_.rowsDone = static_cast<LONG>(rowsDone_);
    return progress_.update(record_, true) == S_OK;
  }

  BYTE* bits_;
  std::size_t pitch_, rowLength_, rows_;
  int bitsPerPixel_;
  ProgressScope& progress_;
  ProgressInfo& record_;
  std::vector<std::uint8_t> row_;
  std::size_t filled_ = 0, rowsDone_ = 0;
};

}  // namespace

HRESULT PictorFormat::ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                               IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
                               DWORD* targetSize, BOOL sizeGiven) {
  if (name == nullptr || image == nullptr) return E_INVALIDARG;
  if (sizeGiven && (targetSize == nullptr || targetInfo == nullptr)) return E_INVALIDARG;
  *image = nullptr;
  if (stream_ == nullptr) return E_UNEXPECTED;
  const std::optional<PictorHeader> header = probe(name);
  if (!header) return refuse(E_FAIL, name, "not a Pictor paint file this translator reads");
  header_ = *header;
  return load(name, *header, pixelFormat, image, progress, targetInfo, targetBits, targetSize, sizeGiven);
}

HRESULT PictorFormat::load(const char* name, const PictorHeader& header, DWORD pixelFormat,
                           IPixvertImage2** result, IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo,
                           void* targetBits, DWORD* targetSize, BOOL sizeGiven) {
  const int bitsPerPixel = pictor_planes(header.planeByte).bits_per_pixel();
  const DWORD produced = pictor_produced_format(bitsPerPixel);
  const std::int64_t width = header.width;
  const std::int64_t height = header.height;
  if (produced == 0 || !picture_size_acceptable(name, width, height, produced, pixelFormat)) return E_FAIL;
  const std::size_t storedRow = pictor_row_bytes(static_cast<std::size_t>(width), bitsPerPixel);
  const std::size_t rowLength = static_cast<std::size_t>(width) * (bitsPerPixel == 24 ? 3 : bitsPerPixel == 16 ? 2 : 1);

  ProgressScope scope(progress);
  StreamCloser closer{stream_};
  HRESULT hr = stream_->Open(name, kAccessRead);
  if (FAILED(hr)) return hr;
  if (stream_->IsClosed() != S_OK) return E_FAIL;
  stream_->SetByteOrder(1);
  LONG fileSize = 0;
  const std::uint64_t dataStart = kPictorHeaderSize + std::uint64_t{header.paletteLength} + 2;
  if (FAILED(stream_->GetSize(&fileSize)) || static_cast<std::uint64_t>(std::max<LONG>(fileSize, 0)) < dataStart)
    return refuse(E_FAIL, name, "the Pictor file ends before its pixel data");
  const std::uint64_t storedBytes = static_cast<std::uint64_t>(fileSize) - dataStart;
  const std::uint64_t decodedBytes = std::uint64_t{storedRow} * static_cast<std::uint64_t>(height);
  if (!declared_size_plausible(name, decodedBytes, std::max<std::uint64_t>(storedBytes, 1), kBestPictorRatio))
    return E_FAIL;

  std::vector<std::uint8_t> paletteBytes(header.paletteLength);
  hr = stream_->Seek(static_cast<LONG>(kPictorHeaderSize), kSeekFromStart);
  if (FAILED(hr)) return hr;
  ExactReader reader(stream_);
  if (!paletteBytes.empty() && FAILED(reader.read(paletteBytes.data(), static_cast<DWORD>(paletteBytes.size()))))
    return refuse(E_FAIL, name, "the Pictor file ends inside its palette");
  WORD blockCount = 0;
  if (FAILED(reader.read_word(&blockCount))) return E_FAIL;

  const LONG rows = static_cast<LONG>(height);
  ProgressInfo record{0, rows, 0, pixelFormat == produced ? 1 : 2};
  if (progress != nullptr) progress->SetProgressState(record.passCount);

  ComPtr<IPixvertImage> picture;
  const LoadRequest request{pixelFormat, targetInfo, targetBits, targetSize, sizeGiven};
  hr = make_load_picture_or_fail(request, produced, static_cast<LONG>(width), rows, &picture);
  if (FAILED(hr)) return hr;
  SNorvBitMap* bitmap = nullptr;
  picture->GetSNorvBitMap(&bitmap);
  if (bitmap == nullptr || bitmap->bits == nullptr || bitmap->header == nullptr) return E_FAIL;
  if (produced == PF_PAL8 &&
      !pictor_fill_palette(header.paletteType, paletteBytes,
                           std::span<RGBQUAD, 256>(reinterpret_cast<RGBQUAD*>(bitmap->header + 1), 256)))
    return E_FAIL;

  const std::size_t pitch = GetImageBytesForFormat(produced, static_cast<LONG>(width));
  const std::size_t imageBytes = pitch * static_cast<std::size_t>(rows);
  auto* bits = static_cast<BYTE*>(bitmap->bits);
  try {
    RowSpreader spreader(bits, pitch, rowLength, static_cast<std::size_t>(rows), bitsPerPixel, scope, record);
    if (blockCount == 0) {
      // Into the tail of the picture's memory; spreading from the front never overtakes the
      // bytes still to be spread, as every memory row is at least as long as a stored one.
      const std::size_t dataBytes = static_cast<std::size_t>(decodedBytes);
      BYTE* tail = bits + (imageBytes - dataBytes);
      if (FAILED(reader.read(tail, static_cast<DWORD>(dataBytes))))
        return refuse(E_FAIL, name, "the Pictor pixel data is cut short");
      if (pitch != storedRow || bitsPerPixel < 8) {
        std::vector<std::uint8_t> stored(storedRow);
        for (LONG y = 0; y < rows; ++y) {
          std::memcpy(stored.data(), tail + static_cast<std::size_t>(y) * storedRow, storedRow);
          if (!spreader.spread(stored)) return E_ABORT;
        }
      } else {
        for (LONG y = 0; y < rows; ++y) {
          record.rowsDone = y + 1;
          if (scope.update(record, true) != S_OK) return E_ABORT;
        }
      }
    } else {
      std::vector<std::uint8_t> packed;
      for (WORD block = 0; block < blockCount && !spreader.done(); ++block) {
        BYTE head[kPictorBlockHeadSize] = {};
        if (FAILED(reader.read(head, sizeof head))) return refuse(E_FAIL, name, "the Pictor blocks are cut short");
        const std::size_t blockSize = head[0] | head[1] << 8;
        const std::size_t unpackedSize = head[2] | head[3] << 8;
        if (blockSize < kPictorBlockHeadSize)
          return refuse(E_FAIL, name, "a Pictor block of %zu bytes is shorter than its head", blockSize);
        packed.resize(blockSize - kPictorBlockHeadSize);
        if (!packed.empty() && FAILED(reader.read(packed.data(), static_cast<DWORD>(packed.size()))))
          return refuse(E_FAIL, name, "the Pictor blocks are cut short");
        const std::optional<std::vector<std::uint8_t>> unpacked = pictor_unpack_block(packed, head[4], unpackedSize);
        if (!unpacked) return refuse(E_FAIL, name, "a Pictor block does not unpack to its %zu bytes", unpackedSize);
        if (!spreader.spread(*unpacked)) return E_ABORT;
      }
      if (!spreader.done()) return refuse(E_FAIL, name, "the Pictor blocks end before the top row");
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }

  ComPtr<IPixvertImage> loaded;
  hr = convert_loaded_picture(request, produced, picture.get(), progress, &loaded);
  if (FAILED(hr)) return hr;
  return hand_out_loaded(loaded, fileSize, result);
}

}  // namespace pixvert
