// Loading the first bitmap of an office graphic file. The bitmap's pixel data is read at once
// and decoded from memory at the bitmap's own depth, its first row into the last memory row.
// Rows the data does not reach stay cleared; a control that overruns its row or the data, a
// repeat before the first row, a row past the picture, or a load the progress sink stops, fail
// with nothing handed out.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "pixvert/core/format_base/load_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/core/streams/stream_closer.h"
#include "pixvert/formats/pictor/pictor_layout.h"
#include "pixvert/formats/wpg/wpg_format.h"

namespace pixvert {
namespace {

// One decoded row into one memory row: packed 1- and 2-bit pixels become one byte each; 4- and
// 8-bit rows are the picture's own layout.
void place_row(std::span<const std::uint8_t> row, int depth, std::size_t width, BYTE* out) {
  if (depth >= 4) {
    std::memcpy(out, row.data(), row.size());
    return;
  }
  const int perByte = 8 / depth;
  const unsigned mask = (1u << depth) - 1;
  for (std::size_t x = 0; x < width; ++x)
    out[x] = static_cast<BYTE>((row[x / static_cast<std::size_t>(perByte)] >>
                                (8 - depth * (static_cast<int>(x % static_cast<std::size_t>(perByte)) + 1))) & mask);
}

void fill_palette(const WpgContents& contents, int depth, RGBQUAD* palette) {
  if (contents.haveColourMap) {
    std::fill_n(palette, 256, RGBQUAD{255, 255, 255, 255});
    for (std::size_t i = 0; i < contents.colours.size() / 3; ++i)
      palette[contents.firstColour + i] =
          RGBQUAD{contents.colours[3 * i + 2], contents.colours[3 * i + 1], contents.colours[3 * i], 255};
    return;
  }
  std::fill_n(palette, 256, RGBQUAD{0, 0, 0, 0});
  const std::size_t used = std::size_t{1} << depth;
  std::copy_n(pictor_builtin_palette().begin(), used, palette);
}

}  // namespace

HRESULT WpgFormat::ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image, IFotrixProgress* progress,
                            BITMAPINFOHEADER* targetInfo, void* targetBits, DWORD* targetSize, BOOL sizeGiven) {
  if (name == nullptr || image == nullptr) return E_INVALIDARG;
  if (sizeGiven && (targetSize == nullptr || targetInfo == nullptr)) return E_INVALIDARG;
  *image = nullptr;
  if (stream_ == nullptr) return E_UNEXPECTED;
  return load(name, pixelFormat, image, progress, targetInfo, targetBits, targetSize, sizeGiven);
}

HRESULT WpgFormat::load(const char* name, DWORD pixelFormat, IPixvertImage2** result, IFotrixProgress* progress,
                        BITMAPINFOHEADER* targetInfo, void* targetBits, DWORD* targetSize, BOOL sizeGiven) {
  ProgressScope scope(progress);
  StreamCloser closer{stream_};
  HRESULT hr = stream_->Open(name, kAccessRead);
  if (FAILED(hr)) return hr;
  if (stream_->IsClosed() != S_OK) return E_FAIL;
  WpgContents contents;
  if (scan(name, &contents) != S_OK) return E_FAIL;
  // The bitmap is decoded at its own depth; a colour map larger than that depth holds more
  // colours than the pixels can pick, and only widens nothing.
  const int depth = contents.bitmap.depth;
  const DWORD produced = wpg_produced_format(depth);
  if (produced == 0) return refuse(E_UNEXPECTED, name, "a bitmap of %d bits per pixel", depth);
  const std::int64_t width = contents.bitmap.width, height = contents.bitmap.height;
  if (!picture_size_acceptable(name, width, height, produced, pixelFormat)) return E_FAIL;
  // Nothing packs tighter than a repeat control, two bytes for up to 255 copies of a row: data
  // too short to fill the stated rows even so is damage, refused before the picture is made.
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(depth) + 7) / 8;
  if (!declared_size_plausible(name, rowBytes * static_cast<std::uint64_t>(height), contents.dataLength,
                               kWpgMostRepeats * rowBytes / 2))
    return E_FAIL;
  LONG fileSize = 0;
  stream_->GetSize(&fileSize);

  const LONG rows = static_cast<LONG>(height);
  ProgressInfo record{0, rows, 1, pixelFormat == produced ? 1 : 2};
  if (progress != nullptr) progress->SetProgressState(record.passCount);
  ComPtr<IPixvertImage> picture;
  const LoadRequest request{pixelFormat, targetInfo, targetBits, targetSize, sizeGiven};
  hr = make_load_picture_or_fail(request, produced, static_cast<LONG>(width), rows, &picture);
  if (FAILED(hr)) return hr;
  SNorvBitMap* bitmap = nullptr;
  picture->GetSNorvBitMap(&bitmap);
  if (bitmap == nullptr || bitmap->bits == nullptr || bitmap->header == nullptr) return E_FAIL;
  const std::size_t pitch = GetImageBytesForFormat(produced, static_cast<LONG>(width));
  auto* bits = static_cast<BYTE*>(bitmap->bits);
  // A caller's buffer starts cleared too, for the rows the data leaves out.
  std::memset(bits, 0, pitch * static_cast<std::size_t>(rows));
  fill_palette(contents, depth, reinterpret_cast<RGBQUAD*>(bitmap->header + 1));

  std::vector<std::uint8_t> data;
  try {
    data.resize(contents.dataLength);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  ExactReader reader(stream_);
  if (FAILED(stream_->Seek(static_cast<LONG>(contents.dataOffset), kSeekFromStart)) ||
      (!data.empty() && FAILED(reader.read(data.data(), static_cast<DWORD>(data.size())))))
    return refuse(E_FAIL, name, "the bitmap's data is cut short");
  std::size_t row = 0;
  bool stopped = false;
  const auto rowLength = static_cast<std::size_t>(rowBytes);
  const bool decoded = wpg_decode_rows(data, rowLength, static_cast<std::size_t>(rows), [&](std::span<const std::uint8_t> bytes) {
    place_row(bytes, depth, static_cast<std::size_t>(width), bits + (static_cast<std::size_t>(rows) - 1 - row) * pitch);
    ++row;
    record.rowsDone = static_cast<LONG>(row);
    stopped = scope.update(record, true) != S_OK;
    return !stopped;
  });
  if (stopped) return E_ABORT;
  if (!decoded) return refuse(E_FAIL, name, "the bitmap's data breaks off at row %zu", row);

  ComPtr<IPixvertImage> loaded;
  hr = convert_loaded_picture(request, produced, picture.get(), progress, &loaded);
  if (FAILED(hr)) return hr;
  return hand_out_loaded(loaded, fileSize, result);
}

}  // namespace pixvert
