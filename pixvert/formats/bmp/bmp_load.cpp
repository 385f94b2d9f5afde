// Loading a BMP file: the rows as they are stored, 1-bit rows widened to a byte a pixel, and
// run-length data decoded into 8-bit rows. One rule for a file cut short, at every depth and in
// every encoding: what it holds is loaded and the rows it does not reach stay cleared. A stream
// answers a short read with the bytes it had (a memory stream as a failure), so every read here
// takes the count it got, and only a read of nothing is the end.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "pixvert/core/format_base/load_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/formats/bmp/bmp_format.h"
#include "pixvert/formats/bmp/bmp_layout.h"
#include "pixvert/formats/bmp/bmp_rle.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/core/streams/stream_closer.h"

namespace pixvert {
namespace {

// A file byte stands for at most this many bytes of the picture at one bit a pixel: a run of
// 255 pixels in two bytes, a cut file's cleared rows. Measured against the whole file and the
// pixel count, so the rule is the same at every depth; a tiny file declaring a huge picture is
// refused before memory is spent on it.
constexpr std::uint64_t kBestBmpRatio = 4096;

bool compression_matches(const BITMAPINFOHEADER& info) {
  switch (info.biCompression) {
    case kBmpUncompressed: return true;
    case kBmpRle8: return info.biBitCount == 8;
    case kBmpRle4: return info.biBitCount == 4;
    default: return false;
  }
}

void report_row(IFotrixProgress* progress, ProgressInfo& record, std::size_t row) {
  if (progress == nullptr) return;
  record.rowsDone = static_cast<std::int32_t>(row);
  progress->UpdateProgress(&record);  // a load goes on whatever the answer
}

// Stored rows straight into the memory rows, the first stored row into the first memory row.
HRESULT read_rows(IPixvertStream* stream, BYTE* bits, std::size_t pitch, std::size_t rowBytes,
                  std::size_t rows, IFotrixProgress* progress, ProgressInfo& record) {
  for (std::size_t row = 0; row < rows; ++row) {
    DWORD count = static_cast<DWORD>(rowBytes);
    stream->Read(bits + row * pitch, &count);
    if (count < rowBytes) {
      std::memset(bits + row * pitch + count, 0, (rows - row) * pitch - count);
      return S_OK;
    }
    report_row(progress, record, row);
  }
  return S_OK;
}

// 1-bit rows, all read at once, each pixel becoming the byte 0 or 1.
HRESULT read_bilevel(IPixvertStream* stream, BYTE* bits, std::size_t pitch, std::size_t width,
                     std::size_t rows, IFotrixProgress* progress, ProgressInfo& record) {
  const std::size_t rowBytes = bmp_row_bytes(1, width);
  std::vector<BYTE> stored;
  try {
    stored.assign(rowBytes * rows, 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  DWORD count = static_cast<DWORD>(stored.size());
  stream->Read(stored.data(), &count);  // what the file does not hold stays cleared
  for (std::size_t row = 0; row < rows; ++row) {
    const BYTE* in = stored.data() + row * rowBytes;
    BYTE* out = bits + row * pitch;
    for (std::size_t x = 0; x < width; ++x) out[x] = (in[x / 8] >> (7 - x % 8)) & 1;
    report_row(progress, record, row);
  }
  return S_OK;
}

// Run-length data: the image-size field's bytes, or everything to the end of the file.
HRESULT read_rle(IPixvertStream* stream, const BITMAPINFOHEADER& info, std::uint64_t available,
                 std::span<BYTE> bits, std::size_t pitch, std::size_t width, std::size_t rows) {
  std::fill(bits.begin(), bits.end(), BYTE{0});
  std::uint64_t size = info.biSizeImage != 0 ? info.biSizeImage : available;
  size = std::min(size, available);
  if (size == 0) return S_OK;
  std::vector<BYTE> data;
  try {
    data.resize(size);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  DWORD count = static_cast<DWORD>(data.size());
  stream->Read(data.data(), &count);
  count = std::min<DWORD>(count, static_cast<DWORD>(data.size()));
  BoundedRowWriter writer(bits, pitch, width, rows);
  const std::span<const BYTE> read(data.data(), count);
  if (info.biCompression == kBmpRle8)
    decode_rle8(read, width, writer);
  else
    decode_rle4(read, width, writer);
  return S_OK;
}

void reverse_rows(BYTE* bits, std::size_t pitch, std::size_t rows) {
  std::vector<BYTE> spare(pitch);
  for (std::size_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
    std::memcpy(spare.data(), bits + top * pitch, pitch);
    std::memcpy(bits + top * pitch, bits + bottom * pitch, pitch);
    std::memcpy(bits + bottom * pitch, spare.data(), pitch);
  }
}

}  // namespace

HRESULT BmpFormat::ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                            IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo,
                            void* targetBits, DWORD* targetSize, BOOL sizeGiven) {
  if (name == nullptr || image == nullptr) return E_INVALIDARG;
  if (sizeGiven && (targetSize == nullptr || targetInfo == nullptr)) return E_INVALIDARG;
  *image = nullptr;
  topDown_ = false;
  if (stream_ == nullptr) return E_UNEXPECTED;
  stream_->SetByteOrder(kLittleEndian);
  return load(name, pixelFormat, image, progress, targetInfo, targetBits, targetSize, sizeGiven);
}

HRESULT BmpFormat::load(const char* name, DWORD pixelFormat, IPixvertImage2** result,
                        IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo,
                        void* targetBits, DWORD* targetSize, BOOL sizeGiven) {
  DWORD produced = 0;
  if (read_info(name, &header_.info, &produced) != S_OK) return E_FAIL;
  const BITMAPINFOHEADER info = header_.info;
  if (produced == 0)
    return refuse(E_FAIL, name, "%u bits per pixel", static_cast<unsigned>(info.biBitCount));
  if (!compression_matches(info))
    return refuse(E_FAIL, name, "compression %u with %u bits per pixel",
                  static_cast<unsigned>(info.biCompression), static_cast<unsigned>(info.biBitCount));
  // A negative height means rows stored from the top; the picture is made upright.
  const std::int64_t side = std::abs(static_cast<std::int64_t>(info.biHeight));
  if (!picture_size_acceptable(name, info.biWidth, side, produced, pixelFormat)) return E_FAIL;
  const LONG width = info.biWidth;
  const auto height = static_cast<LONG>(side);

  ProgressScope scope(progress);
  StreamCloser closer{stream_};
  ProgressInfo record{0, height, 0, pixelFormat == produced ? 1 : 2};
  if (progress != nullptr) progress->SetProgressState(record.passCount);

  const HRESULT opened = stream_->Open(name, kAccessRead);
  if (FAILED(opened)) return opened;
  if (stream_->IsClosed() != S_OK) return E_FAIL;
  DWORD bitsOffset = 0;
  LONG fileSize = 0;
  stream_->GetSize(&fileSize);
  if (FAILED(stream_->Seek(kBmpPixelOffsetField, kSeekFromStart)) ||
      stream_->ReadLong(&bitsOffset) != S_OK)
    return E_FAIL;
  const std::uint64_t stored = fileSize > 0 && bitsOffset < static_cast<DWORD>(fileSize)
                                   ? static_cast<DWORD>(fileSize) - bitsOffset
                                   : 0;
  const std::uint64_t bilevelBytes = bmp_row_bytes(1, width) * std::uint64_t(height);
  if (!declared_size_plausible(name, bilevelBytes, static_cast<std::uint64_t>(std::max<LONG>(fileSize, 1)),
                               kBestBmpRatio))
    return E_FAIL;

  ComPtr<IPixvertImage> picture;
  const LoadRequest request{pixelFormat, targetInfo, targetBits, targetSize, sizeGiven};
  HRESULT hr = make_load_picture_or_fail(request, produced, width, height, &picture);
  if (FAILED(hr)) return hr;
  SNorvBitMap* bitmap = nullptr;
  picture->GetSNorvBitMap(&bitmap);
  if (bitmap == nullptr || bitmap->bits == nullptr) return E_FAIL;
  topDown_ = info.biHeight < 0;

  if (produced == PF_PAL8 || produced == PF_PAL4) {
    auto* palette = reinterpret_cast<RGBQUAD*>(bitmap->header + 1);
    // The file's own entries, 1-bit files included; a table the bits begin inside of is
    // taken only up to them.
    const std::uint64_t tableBytes = std::uint64_t{4} * bmp_palette_entries(info.biBitCount);
    const std::uint64_t room = bitsOffset > kBmpHeadersSize ? bitsOffset - kBmpHeadersSize : 0;
    DWORD count = static_cast<DWORD>(std::min(tableBytes, room));
    if (count > 0) {
      if (FAILED(stream_->Seek(kBmpHeadersSize, kSeekFromStart))) return E_FAIL;
      stream_->Read(palette, &count);  // entries a cut file does not hold stay cleared
    }
    for (int k = 0; k < 256; ++k) palette[k].rgbReserved = 255;
  }

  const std::size_t pitch = GetImageBytesForFormat(produced, width);
  const auto rows = static_cast<std::size_t>(height);
  const std::size_t bitsSize = GetBitsSizeForFormat(produced, width, height);
  auto* bits = static_cast<BYTE*>(bitmap->bits);
  if (stored == 0) {
    std::memset(bits, 0, bitsSize);  // the file ends before its pixels: every row is cleared
  } else if (FAILED(stream_->Seek(static_cast<LONG>(bitsOffset), kSeekFromStart))) {
    return E_FAIL;
  } else if (info.biCompression != kBmpUncompressed) {
    hr = read_rle(stream_, info, stored, std::span<BYTE>(bits, bitsSize), pitch,
                  static_cast<std::size_t>(width), rows);
  } else if (info.biBitCount == 1) {
    hr = read_bilevel(stream_, bits, pitch, static_cast<std::size_t>(width), rows, progress, record);
  } else {
    const std::size_t rowBytes = bmp_row_bytes(info.biBitCount, width);
    if (rowBytes > pitch) return E_FAIL;
    hr = read_rows(stream_, bits, pitch, rowBytes, rows, progress, record);
  }
  if (FAILED(hr)) return hr;
  if (topDown_) reverse_rows(bits, pitch, rows);

  ComPtr<IPixvertImage> loaded;
  if (produced == PF_PAL8 && pixelFormat == PF_KEY8) {
    bitmap->pixelFormat = PF_KEY8;  // the indices themselves are the key values
    loaded = picture;
  } else {
    hr = convert_loaded_picture(request, produced, picture.get(), progress, &loaded);
    if (FAILED(hr)) return hr;
  }
  loaded->SetSource(static_cast<IPixvertFormat*>(this));
  *result = loaded.detach();
  return S_OK;
}

}  // namespace pixvert
