/*
 * Reads the EXIF orientation from a JPEG's bytes and copies a picture into a new, upright one.
 * jpeg_orientation walks the marker segments to the EXIF block and hands its TIFF part to
 * exif_orientation; data that ends too early counts as orientation 1, which needs no turning.
 * turn_upright takes the number and asks stored_point, for each pixel of the new picture, which
 * stored pixel belongs there. stored_point counts rows from the top, so turn_upright alone deals
 * with the row order in memory.
 */
#include "pixconv_orientation.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "com_object.h"
#include "pixvert/ids.h"
#include "win/com.h"

namespace pixconv {
namespace {

struct Reader {
  std::span<const std::uint8_t> bytes;
  bool bigEndian = true;
  std::optional<std::uint32_t> at(std::size_t offset, unsigned width) const {
    // Comparing the bytes left after `offset`, rather than offset + width, avoids a sum that could
    // wrap. The first test has to come first, or the subtraction could go below zero.
    if (offset > bytes.size() || bytes.size() - offset < width) return std::nullopt;
    std::uint32_t value = 0;
    // Takes the most significant byte first: for the little-endian bytes 12 01 it reads index 1,
    // then index 0, and gives 0x0112.
    for (unsigned i = 0; i < width; ++i) value = value << 8 | bytes[offset + (bigEndian ? i : width - 1 - i)];
    return value;
  }
};

// The orientation tag of the first directory of an EXIF block's TIFF structure.
int exif_orientation(std::span<const std::uint8_t> tiff) {
  if (tiff.size() < 8 || !((tiff[0] == 'I' && tiff[1] == 'I') || (tiff[0] == 'M' && tiff[1] == 'M'))) return 1;
  const Reader read{tiff, tiff[0] == 'M'};
  if (read.at(2, 2).value_or(0) != 42) return 1;
  const std::optional<std::uint32_t> directory = read.at(4, 4);
  if (!directory) return 1;
  const std::optional<std::uint32_t> count = read.at(*directory, 2);
  for (std::uint32_t i = 0; count && i < *count; ++i) {
    // Entries of 12 bytes follow the two-byte count: with the directory at 8, entry 1 starts at 8
    // + 2 + 12 = 22.
    const std::size_t entry = std::size_t{*directory} + 2 + std::size_t{i} * 12;
    const std::optional<std::uint32_t> tag = read.at(entry, 2), type = read.at(entry + 2, 2);
    if (!tag || !type) return 1;
    if (*tag != 0x0112) continue;
    // Type 3 is a 16-bit number, which sits in the first two bytes of the four-byte value field in
    // either byte order.
    const std::optional<std::uint32_t> value = *type == 3 ? read.at(entry + 8, 2) : std::nullopt;
    return value && *value >= 1 && *value <= 8 ? static_cast<int>(*value) : 1;
  }
  return 1;
}

// Rows are padded to whole 32-bit words: 23 pixels of 24 bits are 552 bits, which take 18 words or
// 72 bytes, not 69.
std::size_t row_bytes(std::int64_t width, int bitCount) {
  return static_cast<std::size_t>((width * bitCount + 31) / 32 * 4);
}

}  // namespace

int jpeg_orientation(std::span<const std::uint8_t> bytes) {
  const Reader read{bytes, true};
  if (read.at(0, 2).value_or(0) != 0xFFD8) return 1;
  std::size_t at = 2;
  while (true) {
    const std::optional<std::uint32_t> marker = read.at(at, 2), length = read.at(at + 2, 2);
    // The EXIF block comes before the frame; a scan, an end or bytes that are no marker end the look.
    if (!marker || !length || (*marker >> 8) != 0xFF || *marker == 0xFFDA || *marker == 0xFFD9 || *length < 2)
      return 1;
    // The length counts its own two bytes, so 8 is the least that holds the six-byte signature
    // compared here. The TIFF part starts 10 bytes after the segment's start (marker, length,
    // signature) and has length - 8 bytes. A segment with another signature is stepped over.
    if (*marker == 0xFFE1 && *length >= 8 && at + 2 + *length <= bytes.size() &&
        std::memcmp(bytes.data() + at + 4, "Exif\0\0", 6) == 0)
      return exif_orientation(bytes.subspan(at + 10, *length - 8));
    at += 2 + *length;
  }
}

// Maps backwards, from upright to stored, so that each new pixel has exactly one source; `w` and
// `h` are the stored sides. With orientation 6 and a stored 32 x 16 picture, upright (0, 0) comes
// from stored (0, 15) and upright (15, 31) from (31, 0).
Point stored_point(int orientation, Point p, std::int64_t w, std::int64_t h) {
  switch (orientation) {
    case 2: return {w - 1 - p.x, p.y};          // mirrored left to right
    case 3: return {w - 1 - p.x, h - 1 - p.y};  // upside down
    case 4: return {p.x, h - 1 - p.y};          // mirrored top to bottom
    case 5: return {p.y, p.x};                  // mirrored along the diagonal
    case 6: return {p.y, h - 1 - p.x};          // lying on its left side: turned a quarter clockwise
    case 7: return {w - 1 - p.y, h - 1 - p.x};  // mirrored along the other diagonal
    case 8: return {w - 1 - p.y, p.x};          // lying on its right side: turned a quarter back
    default: return p;
  }
}

// With S_OK the caller owns the reference in `*upright`; with S_FALSE or an error it stays null.
// Both S_OK and S_FALSE pass SUCCEEDED, so a caller has to tell them apart.
HRESULT turn_upright(IPixvertImage2* picture, int orientation, IPixvertImage2** upright) {
  *upright = nullptr;
  if (orientation < 2 || orientation > 8) return S_FALSE;
  SNorvBitMap* stored = nullptr;
  if (FAILED(picture->GetSNorvBitMap(&stored)) || stored == nullptr || stored->header == nullptr ||
      stored->bits == nullptr)
    return E_FAIL;
  const int bitCount = stored->header->biBitCount;
  if (bitCount != 8 && bitCount != 24 && bitCount != 32) return S_FALSE;
  // The sign of the height gives the row order and its magnitude the number of rows. It is widened
  // before abs because the smallest 32-bit value has no positive counterpart in 32 bits.
  const std::int64_t width = stored->header->biWidth, height = std::abs(std::int64_t{stored->header->biHeight});
  const bool bottomUp = stored->header->biHeight > 0;
  const std::int64_t newWidth = swaps_sides(orientation) ? height : width;
  const std::int64_t newHeight = swaps_sides(orientation) ? width : height;

  toolkit::Held<IPixvertImage2> made;
  HRESULT hr = CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage2, made.out());
  if (FAILED(hr) || made.p == nullptr) return FAILED(hr) ? hr : E_FAIL;
  hr = made.p->Create(static_cast<LONG>(newWidth), static_cast<LONG>(newHeight), stored->pixelFormat);
  if (FAILED(hr)) return hr;
  SNorvBitMap* target = nullptr;
  if (FAILED(made.p->GetSNorvBitMap(&target)) || target == nullptr || target->bits == nullptr ||
      target->header == nullptr || target->header->biBitCount != bitCount)
    return E_FAIL;
  // The pixels of an 8-bit picture are indexes into the colour table behind the header, so they
  // keep their colours only if the table goes along.
  if (bitCount == 8) std::memcpy(target->header + 1, stored->header + 1, 256 * sizeof(RGBQUAD));

  const std::size_t pixelBytes = static_cast<std::size_t>(bitCount / 8);
  // The row lengths differ when the sides swap: 32 x 16 at 24 bits goes from rows of 96 bytes to
  // rows of 48.
  const std::size_t fromPitch = row_bytes(width, bitCount), toPitch = row_bytes(newWidth, bitCount);
  const bool targetBottomUp = target->header->biHeight > 0;
  const auto* from = static_cast<const std::uint8_t*>(stored->bits);
  auto* to = static_cast<std::uint8_t*>(target->bits);
  for (std::int64_t y = 0; y < newHeight; ++y) {
    // A bottom-up bitmap has its top row last in memory, so y = 0 is written to row newHeight - 1.
    std::uint8_t* row = to + toPitch * static_cast<std::size_t>(targetBottomUp ? newHeight - 1 - y : y);
    for (std::int64_t x = 0; x < newWidth; ++x) {
      const Point source = stored_point(orientation, {x, y}, width, height);
      const std::int64_t sourceRow = bottomUp ? height - 1 - source.y : source.y;
      std::memcpy(row + pixelBytes * static_cast<std::size_t>(x),
                  from + fromPitch * static_cast<std::size_t>(sourceRow) + pixelBytes * static_cast<std::size_t>(source.x),
                  pixelBytes);
    }
  }
  *upright = made.p;
  // The reference now belongs to the caller, so the holder must let go of it.
  made.p = nullptr;
  return S_OK;
}

}  // namespace pixconv
