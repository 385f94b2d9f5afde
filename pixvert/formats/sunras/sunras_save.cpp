// Saving a Sun raster file: 256 colours with a full colour map, 24-bit blue-green-red or 32-bit
// with the alpha byte in the pad byte, rows uncompressed or byte-encoded one by one.
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "pixvert/core/format_base/save_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/core/streams/save_target.h"
#include "pixvert/formats/sunras/sunras_format.h"

namespace pixvert {
namespace {

// One memory row as the file stores it, the padding cleared.
void stored_row(const BYTE* in, int depth, std::size_t width, std::vector<std::uint8_t>& row) {
  std::fill(row.begin(), row.end(), std::uint8_t{0});
  if (depth != 32) {
    std::memcpy(row.data(), in, width * static_cast<std::size_t>(depth / 8));
    return;
  }
  for (std::size_t x = 0; x < width; ++x) {
    row[4 * x] = in[4 * x + 3];
    row[4 * x + 1] = in[4 * x];
    row[4 * x + 2] = in[4 * x + 1];
    row[4 * x + 3] = in[4 * x + 2];
  }
}

}  // namespace

HRESULT SunRasterFormat::Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) {
  if (image == nullptr || !keep_name(saveName_, name)) return E_INVALIDARG;
  if (stream_ == nullptr) return E_UNEXPECTED;
  clear_refusal();
  return save(image, save_progress_sink(progress));
}

HRESULT SunRasterFormat::save(IPixvertImage2* image, IFotrixProgress* progress) {
  ProgressScope scope(progress);
  SNorvBitMap* source = nullptr;
  image->GetSNorvBitMap(&source);
  if (source == nullptr || source->header == nullptr || source->bits == nullptr) return E_INVALIDARG;
  // The depth chosen, else the picture's own: palette pictures as 8 bits, pictures with alpha
  // as 32, the others as 24, so that nothing is dropped without being asked for.
  int depth = saveDepth_;
  if (depth == 0) {
    if (source->pixelFormat == PF_PAL8 || source->pixelFormat == PF_PAL4) depth = 8;
    else if (source->pixelFormat == PF_RGBA32) depth = 32;
    else depth = 24;
  }
  const DWORD format = depth == 8 ? PF_PAL8 : depth == 24 ? PF_RGB24 : PF_RGBA32;
  ComPtr<IPixvertImage> picture;
  SNorvBitMap* bitmap = nullptr;
  HRESULT hr = picture_in_format(image, format, progress, &picture, &bitmap);
  if (FAILED(hr)) return hr;
  const LONG width = bitmap->header->biWidth;
  const LONG storedHeight = bitmap->header->biHeight;
  const LONG height = std::abs(storedHeight);
  if (width <= 0 || height == 0) return refuse(E_INVALIDARG, saveName_, "an empty picture cannot be saved");

  const auto rowBytes = static_cast<std::size_t>(sun_row_bytes(static_cast<std::uint64_t>(width), static_cast<std::uint32_t>(depth)));
  SunRasterHeader header{};
  header.magic = kSunRasterMagic;
  header.width = static_cast<std::uint32_t>(width);
  header.height = static_cast<std::uint32_t>(height);
  header.depth = static_cast<std::uint32_t>(depth);
  header.type = compression_ == 1 ? kSunTypeByteEncoded : kSunTypeStandard;
  header.mapType = depth == 8 ? kSunMapRgb : kSunMapNone;
  header.mapLength = depth == 8 ? 768 : 0;

  // The rows are coded first: readers take the header's length as the size of the coded data.
  std::vector<std::uint8_t> row, body;
  try {
    row.resize(rowBytes);
    body.reserve(compression_ == 1 ? 3 * rowBytes : rowBytes * static_cast<std::size_t>(height));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  const std::size_t pitch = GetImageBytesForFormat(bitmap->pixelFormat, width);
  const auto* bits = static_cast<const BYTE*>(bitmap->bits);
  ProgressInfo record{0, height, 0, source->pixelFormat == format ? 1 : 2};
  if (progress != nullptr) progress->SetProgressState(record.passCount);
  try {
    for (LONG y = 0; y < height; ++y) {
      // Bottom-up pictures (positive height) keep the top row in the last memory row.
      const LONG memoryRow = storedHeight > 0 ? height - 1 - y : y;
      stored_row(bits + static_cast<std::size_t>(memoryRow) * pitch, depth, static_cast<std::size_t>(width), row);
      if (compression_ == 1) sun_encode_row(row, body);
      else body.insert(body.end(), row.begin(), row.end());
      if (progress != nullptr) {
        record.rowsDone = y;
        if (progress->UpdateProgress(&record) != S_OK) return E_ABORT;  // the old file stays
      }
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (body.size() > 0xFFFFFFFFu) return refuse(E_INVALIDARG, saveName_, "the picture is too large for a Sun raster file");
  header.length = static_cast<std::uint32_t>(body.size());

  SaveTarget target(stream_);
  hr = target.open(saveName_);
  if (FAILED(hr)) return hr;
  if (FAILED(target.write(sun_header_bytes(header)))) return E_FAIL;
  if (depth == 8) {
    std::array<std::uint8_t, 768> map{};
    const auto* palette = reinterpret_cast<const RGBQUAD*>(bitmap->header + 1);
    for (std::size_t k = 0; k < 256; ++k) {
      map[k] = palette[k].rgbRed;
      map[256 + k] = palette[k].rgbGreen;
      map[512 + k] = palette[k].rgbBlue;
    }
    if (FAILED(target.write(map))) return E_FAIL;
  }
  if (FAILED(target.write(body))) return E_FAIL;
  return target.commit();
}

}  // namespace pixvert
