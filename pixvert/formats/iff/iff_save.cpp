// Saving an interleaved bitmap: 8 planes with a 256-entry colour map, or 24 planes (red, green,
// blue, lowest bit first), each line spread into its plane rows, uncompressed and unmasked.
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "pixvert/core/format_base/save_picture.h"
#include "pixvert/core/format_base/translator_checks.h"
#include "pixvert/core/image/pix_image.h"
#include "pixvert/core/progress_scope.h"
#include "pixvert/core/streams/save_target.h"
#include "pixvert/formats/iff/iff_format.h"

namespace pixvert {
namespace {

// Shifts rather than a memory copy, so the result does not depend on the host's byte order.
std::array<std::uint8_t, 4> big_endian(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
          static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// The chunk head: identifier and length.
std::array<std::uint8_t, 8> chunk_head(std::uint32_t id, std::uint32_t length) {
  const auto a = big_endian(id), b = big_endian(length);
  return {a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]};
}

// One memory row spread into `planeCount` plane rows: bit k of a pixel's value (8 planes: the
// index; 24: red, then green, then blue) goes to plane k.
void spread_line(const BYTE* in, std::size_t width, std::size_t planeCount, std::size_t rowBytes,
                 std::vector<std::uint8_t>& planes) {
  // Bits are only ever set below, so without this the reused buffer would keep pixels of the line
  // before. It also leaves the padding bits at the end of each row zero.
  std::fill(planes.begin(), planes.end(), std::uint8_t{0});
  for (std::size_t x = 0; x < width; ++x) {
    // Memory holds blue, green, red; red goes into the low 8 bits here, so that it lands in planes
    // 0 to 7, the order fold_line reads back.
    const std::uint32_t value =
        planeCount == 8 ? in[x] : std::uint32_t{in[3 * x + 2]} | std::uint32_t{in[3 * x + 1]} << 8 | std::uint32_t{in[3 * x]} << 16;
    // The leftmost pixel takes the highest bit: x = 10 falls in byte 1 with mask 0x20.
    const auto bit = static_cast<std::uint8_t>(0x80u >> (x % 8));
    for (std::size_t k = 0; k < planeCount; ++k)
      if ((value >> k & 1) != 0) planes[k * rowBytes + x / 8] |= bit;
  }
}

}  // namespace

HRESULT IffFormat::Save4(const char* name, IPixvertImage2* image, DWORD_PTR progress) {
  if (image == nullptr || !keep_name(saveName_, name)) return E_INVALIDARG;
  if (stream_ == nullptr) return E_UNEXPECTED;
  clear_refusal();
  return save(image, save_progress_sink(progress));
}

// Sizes are worked out and checked before the target is opened, because the form length is written
// first and must already be final. Every failure after that returns without reaching commit.
HRESULT IffFormat::save(IPixvertImage2* image, IFotrixProgress* progress) {
  ProgressScope scope(progress);
  SNorvBitMap* source = nullptr;
  image->GetSNorvBitMap(&source);
  if (source == nullptr || source->header == nullptr || source->bits == nullptr) return E_INVALIDARG;
  // The depth chosen, else the picture's own: palette pictures as 8 planes, the others as 24.
  int depth = saveDepth_;
  // Only the stored format is looked at: whatever is not PF_PAL8 is saved as 24 planes.
  if (depth == 0) depth = source->pixelFormat == PF_PAL8 ? 8 : 24;
  const DWORD format = depth == 8 ? PF_PAL8 : PF_RGB24;
  ComPtr<IPixvertImage> picture;
  SNorvBitMap* bitmap = nullptr;
  HRESULT hr = picture_in_format(image, format, progress, &picture, &bitmap);
  if (FAILED(hr)) return hr;
  const LONG width = bitmap->header->biWidth;
  const LONG storedHeight = bitmap->header->biHeight;
  // The sign only tells the row order, so sizes use the absolute value and storedHeight is kept
  // for choosing memory rows.
  const LONG height = std::abs(storedHeight);
  if (width <= 0 || height == 0) return refuse(E_INVALIDARG, saveName_, "an empty picture cannot be saved");
  // The header fields have 16 bits; without this test the casts below would store a width of 65537
  // as 1.
  if (width > 0xFFFF || height > 0xFFFF)
    return refuse(E_INVALIDARG, saveName_, "an interleaved bitmap holds at most 65535 pixels a side");

  const auto planeCount = static_cast<std::size_t>(depth);
  const std::size_t rowBytes = iff_row_bytes(static_cast<std::size_t>(width));
  // Needs 64 bits: 65535 by 65535 pixels in 24 planes take 8192 * 24 * 65535 = 12884705280 bytes.
  const std::uint64_t bodyBytes = std::uint64_t{rowBytes} * planeCount * static_cast<std::uint64_t>(height);
  // Counts what follows the length field: the type, the header chunk, the map chunk for 8 planes,
  // and the body chunk. A 10 by 2 palette picture has 2-byte rows and a 32-byte body, so 4 + 28 +
  // 776 + 8 + 32 = 848. Each chunk's data length is even, so no pad bytes need counting or
  // writing.
  const std::uint64_t formBytes = 4 + 8 + kIffBitmapHeaderSize + (depth == 8 ? 8 + 768 : 0) + 8 + bodyBytes;
  // Also keeps the 32-bit casts of formBytes and bodyBytes below from losing bits.
  if (formBytes > 0xFFFFFFF0u) return refuse(E_INVALIDARG, saveName_, "the picture is too large for one form");

  // The fields not set here stay zero; masking 0 and compression 0 are what make the loader read
  // plain rows without a mask row.
  IffBitmapHeader header;
  header.width = static_cast<std::uint16_t>(width);
  header.height = static_cast<std::uint16_t>(height);
  header.planes = static_cast<std::uint8_t>(depth);
  std::vector<std::uint8_t> planes;
  // Allocated before the target is opened, so running out of memory ends the save before any
  // output begins.
  try {
    planes.resize(rowBytes * planeCount);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }

  SaveTarget target(stream_);
  hr = target.open(saveName_);
  if (FAILED(hr)) return hr;
  const auto form = chunk_head(kIffForm, static_cast<std::uint32_t>(formBytes));
  const auto ilbm = big_endian(kIffIlbm);
  if (FAILED(target.write(form)) || FAILED(target.write(ilbm)) ||
      FAILED(target.write(chunk_head(kIffBmhd, kIffBitmapHeaderSize))) || FAILED(target.write(iff_header_bytes(header))))
    return E_FAIL;
  if (depth == 8) {
    std::array<std::uint8_t, 768> map{};
    // The colour table starts right behind the header, and 256 entries are read from it whatever
    // the header says about colours used. Entries are stored blue first, the map wants red first.
    const auto* palette = reinterpret_cast<const RGBQUAD*>(bitmap->header + 1);
    for (std::size_t k = 0; k < 256; ++k) {
      map[3 * k] = palette[k].rgbRed;
      map[3 * k + 1] = palette[k].rgbGreen;
      map[3 * k + 2] = palette[k].rgbBlue;
    }
    if (FAILED(target.write(chunk_head(kIffCmap, 768))) || FAILED(target.write(map))) return E_FAIL;
  }
  if (FAILED(target.write(chunk_head(kIffBody, static_cast<std::uint32_t>(bodyBytes))))) return E_FAIL;
  const std::size_t pitch = GetImageBytesForFormat(bitmap->pixelFormat, width);
  const auto* bits = static_cast<const BYTE*>(bitmap->bits);
  // Two passes are announced when the source had to be converted first, otherwise one.
  ProgressInfo record{0, height, 0, source->pixelFormat == format ? 1 : 2};
  if (progress != nullptr) progress->SetProgressState(record.passCount);
  for (LONG y = 0; y < height; ++y) {
    // Bottom-up pictures (positive height) keep the top line in the last memory row.
    const LONG memoryRow = storedHeight > 0 ? height - 1 - y : y;
    spread_line(bits + static_cast<std::size_t>(memoryRow) * pitch, static_cast<std::size_t>(width), planeCount,
                rowBytes, planes);
    // The buffer holds the rows of one line back to back, plane 0 first, so a single write gives
    // the file's order; 10 pixels in 24 planes make 48 bytes.
    if (FAILED(target.write(planes))) return E_FAIL;
    if (progress != nullptr) {
      record.rowsDone = y;
      if (progress->UpdateProgress(&record) != S_OK) return E_ABORT;  // the old file stays
    }
  }
  // Reached only when every line has been written.
  return target.commit();
}

}  // namespace pixvert
