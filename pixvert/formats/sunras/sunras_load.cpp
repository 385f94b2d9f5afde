// Loading a Sun raster file. The pixel data are read at once and taken row by row from there,
// the top row into the last memory row. A short colour map, rows or codes that end before the
// picture does, or a load the progress sink stops, fail with nothing handed out.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "pixvert/core/format_base/load_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/core/streams/stream_closer.h"
#include "pixvert/formats/sunras/sunras_format.h"

namespace pixvert {
namespace {

// Three code bytes stand for at most 256 bytes of pixels.
constexpr std::uint64_t kBestSunRatio = 86;

// The palette of a 1- or 8-bit file: its map's entries, else black and white for 1 bit
// (0 white) and a grey ramp for 8 bits. Entries the map leaves out stay black.
void fill_palette(const SunRasterHeader& header, std::span<const std::uint8_t> map, RGBQUAD* palette) {
  std::fill_n(palette, 256, RGBQUAD{0, 0, 0, 255});
  if (!map.empty()) {
    // The planes lie one after another, and RGBQUAD starts with blue. In a 6-byte map entries is
    // 2, so colour 1 takes red from byte 1, green from byte 3 and blue from byte 5.
    const std::size_t entries = map.size() / 3;
    for (std::size_t k = 0; k < entries; ++k)
      palette[k] = RGBQUAD{map[2 * entries + k], map[entries + k], map[k], 255};
  } else if (header.depth == 1) {
    // Index 1 needs no line of its own, as the fill above has already made it black.
    palette[0] = RGBQUAD{255, 255, 255, 255};
  } else {
    // The counter is an int because a byte would wrap from 255 to 0 and the loop would not end.
    for (int k = 0; k < 256; ++k) {
      const auto v = static_cast<BYTE>(k);
      palette[k] = RGBQUAD{v, v, v, 255};
    }
  }
}

// One stored row into one memory row of the produced format.
void place_row(const SunRasterHeader& header, std::span<const std::uint8_t> row, std::size_t width, BYTE* out) {
  // Memory pixels start with blue. Only this type stores red first; the others are copied in blue,
  // green, red order.
  const bool rgbOrder = header.type == kSunTypeRgb;
  switch (header.depth) {
    case 1:
      // The leftmost pixel is the highest bit: pixel 10 is in byte 1, shifted down by 5. Each
      // pixel becomes a whole byte holding palette index 0 or 1.
      for (std::size_t x = 0; x < width; ++x) out[x] = static_cast<BYTE>((row[x / 8] >> (7 - x % 8)) & 1);
      break;
    // Only width bytes are taken, which drops the padding byte that a row of odd width carries.
    case 8: std::memcpy(out, row.data(), width); break;
    case 24:
      for (std::size_t x = 0; x < width; ++x) {
        const std::uint8_t* p = &row[3 * x];
        out[3 * x] = rgbOrder ? p[2] : p[0];
        out[3 * x + 1] = p[1];
        out[3 * x + 2] = rgbOrder ? p[0] : p[2];
      }
      break;
    case 32:
      // The pad byte leads each pixel and is kept as the alpha byte.
      for (std::size_t x = 0; x < width; ++x) {
        const std::uint8_t* p = &row[4 * x];
        out[4 * x] = rgbOrder ? p[3] : p[1];
        out[4 * x + 1] = p[2];
        out[4 * x + 2] = rgbOrder ? p[1] : p[3];
        out[4 * x + 3] = p[0];
      }
      break;
    default: break;
  }
}

}  // namespace

// The header is probed afresh from the name given, so a load does not depend on an earlier Open or
// GetInfo. header_ changes only once that probe succeeds.
HRESULT SunRasterFormat::ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** image,
                                  IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
                                  DWORD* targetSize, BOOL sizeGiven) {
  if (name == nullptr || image == nullptr) return E_INVALIDARG;
  if (sizeGiven && (targetSize == nullptr || targetInfo == nullptr)) return E_INVALIDARG;
  *image = nullptr;
  if (stream_ == nullptr) return E_UNEXPECTED;
  const std::optional<SunRasterHeader> header = probe(name);
  if (!header) return refuse(E_FAIL, name, "not a Sun raster file this translator reads");
  header_ = *header;
  return load(name, *header, pixelFormat, image, progress, targetInfo, targetBits, targetSize, sizeGiven);
}

HRESULT SunRasterFormat::load(const char* name, const SunRasterHeader& header, DWORD pixelFormat,
                              IPixvertImage2** result, IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo,
                              void* targetBits, DWORD* targetSize, BOOL sizeGiven) {
  const std::int64_t width = header.width;
  const std::int64_t height = header.height;
  const DWORD produced = sun_produced_format(header.depth);
  // The size is checked before the row arithmetic and the allocations below, which all build on
  // width and height from the file.
  if (!picture_size_acceptable(name, width, height, produced, pixelFormat)) return E_FAIL;
  // Rows are stored in whole 16-bit words: 3 pixels of 24 bits take 10 bytes, 9 pixels of 1 bit
  // take 2.
  const std::uint64_t rowBytes = sun_row_bytes(header.width, header.depth);

  ProgressScope scope(progress);
  StreamCloser closer{stream_};
  const HRESULT opened = stream_->Open(name, kAccessRead);
  if (FAILED(opened)) return opened;
  if (stream_->IsClosed() != S_OK) return E_FAIL;
  LONG fileSize = 0;
  const std::uint64_t dataStart = kSunRasterHeaderSize + std::uint64_t{header.mapLength};
  // A negative size is raised to 0 first, as the unsigned cast would turn it into a huge one.
  // Passing this check also keeps the subtraction for bodySize from wrapping.
  if (FAILED(stream_->GetSize(&fileSize)) || static_cast<std::uint64_t>(std::max<LONG>(fileSize, 0)) < dataStart)
    return refuse(E_FAIL, name, "the Sun raster file ends inside its colour map");
  const auto bodySize = static_cast<std::size_t>(static_cast<std::uint64_t>(fileSize) - dataStart);
  const bool encoded = header.type == kSunTypeByteEncoded;
  const std::uint64_t decodedBytes = rowBytes * static_cast<std::uint64_t>(height);
  // Plain rows have a known length, so a short file is refused before a picture is made. Bytes
  // beyond the last row are left unread, since body is sized to decodedBytes.
  if (!encoded && decodedBytes > bodySize)
    return refuse(E_FAIL, name, "the Sun raster file holds %zu of its %llu pixel bytes", bodySize,
                  static_cast<unsigned long long>(decodedBytes));
  // The true length of encoded rows shows only on decoding, so the claimed size is held against
  // the best the codes can do: 256 bytes from 3, about 85.3, rounded up to 86. An empty body
  // counts as 1 byte.
  if (encoded && !declared_size_plausible(name, decodedBytes, std::max<std::uint64_t>(bodySize, 1), kBestSunRatio))
    return E_FAIL;

  const LONG rows = static_cast<LONG>(height);
  // A second pass is announced when the caller wants a format other than the produced one.
  ProgressInfo record{0, rows, 0, pixelFormat == produced ? 1 : 2};
  if (progress != nullptr) progress->SetProgressState(record.passCount);

  ComPtr<IPixvertImage> picture;
  const LoadRequest request{pixelFormat, targetInfo, targetBits, targetSize, sizeGiven};
  HRESULT hr = make_load_picture_or_fail(request, produced, static_cast<LONG>(width), rows, &picture);
  if (FAILED(hr)) return hr;
  SNorvBitMap* bitmap = nullptr;
  picture->GetSNorvBitMap(&bitmap);
  if (bitmap == nullptr || bitmap->bits == nullptr || bitmap->header == nullptr) return E_FAIL;

  std::vector<std::uint8_t> map, body, row;
  try {
    map.resize(header.mapLength);
    body.resize(encoded ? bodySize : static_cast<std::size_t>(decodedBytes));
    // Encoded rows are decoded into this buffer. For plain rows only its size is used, as the step
    // from one row to the next in body.
    row.resize(static_cast<std::size_t>(rowBytes));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  hr = stream_->Seek(static_cast<LONG>(kSunRasterHeaderSize), kSeekFromStart);
  if (FAILED(hr)) return hr;
  // The map must be read before the body, because both reads continue from the seek to byte 32. A
  // file without a map skips that part, and a read that returns fewer bytes than asked counts as a
  // failure.
  for (std::vector<std::uint8_t>* part : {&map, &body}) {
    DWORD count = static_cast<DWORD>(part->size());
    if (count == 0) continue;
    hr = stream_->Read(part->data(), &count);
    if (FAILED(hr) || count != part->size()) return refuse(E_FAIL, name, "the Sun raster file is cut short");
  }
  // The palette sits directly behind the bitmap's info header, so it is written there in place.
  if (produced == PF_PAL8) fill_palette(header, map, reinterpret_cast<RGBQUAD*>(bitmap->header + 1));

  // This is the length of a row in memory, which can differ from rowBytes: a 1-bit row grows to a
  // byte per pixel.
  const std::size_t pitch = GetImageBytesForFormat(produced, static_cast<LONG>(width));
  auto* bits = static_cast<BYTE*>(bitmap->bits);
  // One decoder serves the whole picture, because a run may cross from one row into the next and a
  // new decoder would lose the rest of it.
  SunRunDecoder decoder(body);
  for (LONG y = 0; y < rows; ++y) {
    std::span<const std::uint8_t> stored;
    if (encoded) {
      if (!decoder.decode(row))
        return refuse(E_FAIL, name, "the Sun raster codes end at row %ld of %ld", static_cast<long>(y),
                      static_cast<long>(rows));
      stored = row;
    } else {
      stored = std::span<const std::uint8_t>(body).subspan(static_cast<std::size_t>(y) * row.size(), row.size());
    }
    place_row(header, stored, static_cast<std::size_t>(width), bits + static_cast<std::size_t>(rows - 1 - y) * pitch);
    if (progress != nullptr) {
      record.rowsDone = y;
      if (progress->UpdateProgress(&record) != S_OK) return E_ABORT;  // a stopped load hands out nothing
    }
  }

  // The caller's pointer was set to null in ReadStep and is passed on only in the last call, so
  // the failures before it leave it null.
  ComPtr<IPixvertImage> loaded;
  hr = convert_loaded_picture(request, produced, picture.get(), progress, &loaded);
  if (FAILED(hr)) return hr;
  return hand_out_loaded(loaded, fileSize, result);
}

}  // namespace pixvert
