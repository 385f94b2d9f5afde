// Loading an interleaved bitmap. The file is read whole and its chunks walked; the body is
// decoded once the walk has found the header and the colour map, wherever they stand. Each line
// is gathered plane row by plane row and the planes folded into pixels, the top line into the
// last memory row. Plane counts that cannot be folded, a short or cut body, a missing colour map
// for a palette picture or a load the progress sink stops fail with nothing handed out.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "pixvert/core/format_base/load_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/formats/iff/iff_format.h"
#include "pixvert/formats/packbits/packbits.h"

namespace pixvert {
namespace {

// Two code bytes stand for at most 128 bytes of rows.
constexpr std::uint64_t kBestByteRunRatio = 64;

bool bit_at(const std::uint8_t* planeRow, std::size_t x) { return (planeRow[x / 8] >> (7 - x % 8) & 1) != 0; }

// The value that planes [first, first + count) give pixel x, plane `first` its lowest bit.
unsigned plane_value(const std::vector<std::uint8_t>& planes, std::size_t rowBytes, std::size_t first,
                     std::size_t count, std::size_t x) {
  unsigned value = 0;
  for (std::size_t k = 0; k < count; ++k)
    value |= static_cast<unsigned>(bit_at(&planes[(first + k) * rowBytes], x)) << k;
  return value;
}

// Channels of fewer than 8 bits are spread over the full range, so that 12 planes do not give a
// near-black picture.
BYTE to_eight_bits(unsigned value, std::size_t bits) {
  if (bits == 8) return static_cast<BYTE>(value);
  const unsigned top = (1u << bits) - 1;
  return static_cast<BYTE>((value * 255 + top / 2) / top);
}

void fold_line(const std::vector<std::uint8_t>& planes, std::size_t rowBytes, std::size_t planeCount,
               std::size_t width, BYTE* out) {
  if (planeCount <= 8) {
    for (std::size_t x = 0; x < width; ++x) out[x] = static_cast<BYTE>(plane_value(planes, rowBytes, 0, planeCount, x));
    return;
  }
  const std::size_t bits = planeCount / 3;
  for (std::size_t x = 0; x < width; ++x) {
    out[3 * x + 2] = to_eight_bits(plane_value(planes, rowBytes, 0, bits, x), bits);
    out[3 * x + 1] = to_eight_bits(plane_value(planes, rowBytes, bits, bits, x), bits);
    out[3 * x] = to_eight_bits(plane_value(planes, rowBytes, 2 * bits, bits, x), bits);
  }
}

}  // namespace

HRESULT IffFormat::ReadStep(const char* name, DWORD pixelFormat, IPixvertImage2** result,
                            IFotrixProgress* progress, BITMAPINFOHEADER* targetInfo, void* targetBits,
                            DWORD* targetSize, BOOL sizeGiven) {
  if (name == nullptr || result == nullptr) return E_INVALIDARG;
  if (sizeGiven && (targetSize == nullptr || targetInfo == nullptr)) return E_INVALIDARG;
  *result = nullptr;
  if (stream_ == nullptr) return E_UNEXPECTED;
  if (!probe(name)) return refuse(E_FAIL, name, "not an interleaved bitmap");
  ProgressScope scope(progress);
  std::vector<std::uint8_t> file;
  HRESULT hr = read_whole_file(name, file);
  if (FAILED(hr)) return hr;
  if (file.size() < kIffFormHeadSize) return E_FAIL;

  std::optional<IffBitmapHeader> header;
  std::span<const std::uint8_t> map, body;
  bool haveBody = false;
  IffChunkWalker walker(file);
  while (const std::optional<IffChunk> chunk = walker.next()) {
    const bool whole = chunk->data.size() == chunk->length;
    if (chunk->id == kIffBmhd) {
      if (chunk->data.size() < kIffBitmapHeaderSize) return refuse(E_FAIL, name, "the bitmap header is cut short");
      header = iff_header_from_bytes(chunk->data.first<kIffBitmapHeaderSize>());
    } else if (chunk->id == kIffCmap) {
      if (!whole) return refuse(E_FAIL, name, "the colour map is cut short");
      map = chunk->data;
    } else if (chunk->id == kIffBody && !haveBody) {
      body = chunk->data;
      haveBody = true;
    }
  }
  if (!header) return refuse(E_FAIL, name, "the file has no bitmap header");
  if (!haveBody) return refuse(E_FAIL, name, "the file has no body");
  header_ = *header;
  const std::size_t planeCount = header->planes;
  if (planeCount == 0 || planeCount > 24 || (planeCount > 8 && planeCount % 3 != 0))
    return refuse(E_FAIL, name, "%zu planes cannot be folded into a picture", planeCount);
  const DWORD produced = iff_produced_format(header->planes);
  if (produced == PF_PAL8 && map.size() < 3) return refuse(E_FAIL, name, "a palette picture without a colour map");
  const std::size_t width = header->width;
  const LONG rows = header->height;
  if (!picture_size_acceptable(name, header->width, header->height, produced, pixelFormat)) return E_FAIL;

  const std::size_t rowBytes = iff_row_bytes(width);
  const bool masked = header->masking == kIffMaskRows;
  const std::uint64_t lineBytes = std::uint64_t{rowBytes} * (planeCount + (masked ? 1 : 0));
  const std::uint64_t bodyBytes = lineBytes * static_cast<std::uint64_t>(rows);
  const bool packed = header->compression != 0;
  if (!packed && body.size() < bodyBytes)
    return refuse(E_FAIL, name, "the body holds %zu of its %llu bytes", body.size(),
                  static_cast<unsigned long long>(bodyBytes));
  if (packed && !declared_size_plausible(name, bodyBytes, std::max<std::size_t>(body.size(), 1), kBestByteRunRatio))
    return E_FAIL;

  ProgressInfo record{0, rows, 0, pixelFormat == produced ? 1 : 2};
  if (progress != nullptr) progress->SetProgressState(record.passCount);
  ComPtr<IPixvertImage> picture;
  const LoadRequest request{pixelFormat, targetInfo, targetBits, targetSize, sizeGiven};
  hr = make_load_picture_or_fail(request, produced, static_cast<LONG>(width), rows, &picture);
  if (FAILED(hr)) return hr;
  SNorvBitMap* bitmap = nullptr;
  picture->GetSNorvBitMap(&bitmap);
  if (bitmap == nullptr || bitmap->bits == nullptr || bitmap->header == nullptr) return E_FAIL;

  std::vector<std::uint8_t> planes, mask;
  try {
    planes.resize(rowBytes * planeCount);
    mask.resize(rowBytes);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  const std::size_t pitch = GetImageBytesForFormat(produced, static_cast<LONG>(width));
  auto* bits = static_cast<BYTE*>(bitmap->bits);
  std::size_t position = 0;
  for (LONG y = 0; y < rows; ++y) {
    for (std::size_t k = 0; k < planeCount + (masked ? 1 : 0); ++k) {
      std::span<std::uint8_t> row = k < planeCount ? std::span(planes).subspan(k * rowBytes, rowBytes) : std::span(mask);
      if (!packed) {
        std::memcpy(row.data(), body.data() + position, rowBytes);
        position += rowBytes;
      } else if (!unpack_row_cut(body, position, row)) {
        return refuse(E_FAIL, name, "the packed body ends at line %ld of %ld", static_cast<long>(y),
                      static_cast<long>(rows));
      }
    }
    fold_line(planes, rowBytes, planeCount, width, bits + static_cast<std::size_t>(rows - 1 - y) * pitch);
    if (progress != nullptr) {
      record.rowsDone = y;
      if (progress->UpdateProgress(&record) != S_OK) return E_FAIL;  // a stopped load hands out nothing
    }
  }

  if (produced == PF_PAL8) {
    auto* palette = reinterpret_cast<RGBQUAD*>(bitmap->header + 1);
    std::fill_n(palette, 256, RGBQUAD{0, 0, 0, 255});
    const std::size_t entries = std::min<std::size_t>(map.size() / 3, 256);
    for (std::size_t k = 0; k < entries; ++k) palette[k] = RGBQUAD{map[3 * k + 2], map[3 * k + 1], map[3 * k], 255};
  }
  ComPtr<IPixvertImage> loaded;
  hr = convert_loaded_picture(request, produced, picture.get(), progress, &loaded);
  if (FAILED(hr)) return hr;
  return hand_out_loaded(loaded, static_cast<LONG>(file.size()), result);
}

}  // namespace pixvert
