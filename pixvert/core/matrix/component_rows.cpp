/*
 * Converts single rows of pixels between the stored formats and a common row of four components
 * per pixel. A reader fills the components and sets the precision, and the writer that follows
 * scales by that precision, so the two must run in that order on the same RowWork. The video
 * formats also pass through the scratch row and the translator, while direct steps bypass the
 * common row. The caller sizes the component, scratch and packed buffers for the row width
 * beforehand. The lookup functions at the end only choose a function for a code or a pair.
 */
#include "pixvert/core/matrix/component_rows.h"

#include <algorithm>
#include <cstring>

#include "pixvert/core/reduction/random_dither.h"
#include "pixvert/pixel_format.h"

namespace pixvert {
namespace {

// The ten low bits of a word. The same value, 1023, serves as the full key where a 10-bit source
// has none.
constexpr std::uint16_t kMask10 = 0x3FF;

// Copies the bytes because a row pointer need not be aligned for 16-bit access. The word is in the
// machine's own byte order.
std::uint16_t load_word(const std::uint8_t* p) {
  std::uint16_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
void store_word(std::uint8_t* p, std::uint16_t w) { std::memcpy(p, &w, sizeof w); }

// A component in 8 bits: 10-bit components drop their low bits.
std::uint8_t to8(std::uint16_t value, int precision) {
  // At precision 10 the shift is 2, so 1023 becomes 255 and 512 becomes 128. Precision 5 passes
  // through unshifted, because read_rgb555 has already scaled its values to 8 bits.
  return static_cast<std::uint8_t>(precision > 8 ? value >> (precision - 8) : value);
}
// A component in 10 bits: 8-bit components repeat their top bits below, so 255 gives 1023 and
// the way back is a plain shift.
std::uint16_t to10(std::uint16_t value, int precision) {
  if (precision >= 10) return value & kMask10;
  const auto v = static_cast<std::uint8_t>(value);
  // For example 200 gives 800 | 3 = 803, and 803 >> 2 is 200 again.
  return static_cast<std::uint16_t>(v << 2 | v >> 6);
}

// ---- readers ---------------------------------------------------------------------------

HRESULT read_key8(RowWork& w, const std::uint8_t* row) {
  // The grey value goes into the key as well as the three colours, so a colour writer produces
  // grey and a key writer gets the same value back.
  for (std::uint32_t x = 0; x < w.width; ++x) w.components[x] = {row[x], row[x], row[x], row[x]};
  w.precision = 8;
  return S_OK;
}

HRESULT read_key10(RowWork& w, const std::uint8_t* row) {
  // Only the key is filled, so a colour writer produces black with this key. The word is not
  // masked here; to10 masks it and the cast in to8 cuts off anything above bit 9.
  for (std::uint32_t x = 0; x < w.width; ++x) w.components[x] = {0, 0, 0, load_word(row + 2 * x)};
  w.precision = 10;
  return S_OK;
}

HRESULT read_rgb24(RowWork& w, const std::uint8_t* row) {
  // The source has no key, so each pixel gets the full 8-bit key, 255.
  for (std::uint32_t x = 0; x < w.width; ++x, row += 3) w.components[x] = {row[0], row[1], row[2], 255};
  w.precision = 8;
  return S_OK;
}

HRESULT read_rgba32(RowWork& w, const std::uint8_t* row) {
  for (std::uint32_t x = 0; x < w.width; ++x, row += 4)
    w.components[x] = {row[0], row[1], row[2], row[3]};
  w.precision = 8;
  return S_OK;
}

HRESULT read_yuv422(RowWork& w, const std::uint8_t* row) {
  if (w.translator == nullptr) return E_FAIL;
  // The translator writes three bytes per pixel into the scratch row, with no key on either side,
  // and read_rgb24 then unpacks it. Its return value also covers setting the precision.
  w.translator->ConvertVideo(w.scratch.data(), FALSE, row, FALSE, static_cast<LONG>(w.width));
  return read_rgb24(w, w.scratch.data());
}

HRESULT read_yuva4224(RowWork& w, const std::uint8_t* row) {
  if (w.translator == nullptr) return E_FAIL;
  // Same route as read_yuv422, but both flags are TRUE so the key travels along. The scratch row
  // then holds four bytes per pixel, which is its full size.
  w.translator->ConvertVideo(w.scratch.data(), TRUE, row, TRUE, static_cast<LONG>(w.width));
  return read_rgba32(w, w.scratch.data());
}

HRESULT read_rgb30(RowWork& w, const std::uint8_t* row) {
  // Each component takes one word, six bytes a pixel. Bits above the tenth are masked off, and the
  // missing key is set to 1023.
  for (std::uint32_t x = 0; x < w.width; ++x, row += 6)
    w.components[x] = {static_cast<std::uint16_t>(load_word(row) & kMask10),
                       static_cast<std::uint16_t>(load_word(row + 2) & kMask10),
                       static_cast<std::uint16_t>(load_word(row + 4) & kMask10), kMask10};
  w.precision = 10;
  return S_OK;
}

HRESULT read_rgba40(RowWork& w, const std::uint8_t* row) {
  for (std::uint32_t x = 0; x < w.width; ++x, row += 8)
    w.components[x] = {static_cast<std::uint16_t>(load_word(row) & kMask10),
                       static_cast<std::uint16_t>(load_word(row + 2) & kMask10),
                       static_cast<std::uint16_t>(load_word(row + 4) & kMask10),
                       static_cast<std::uint16_t>(load_word(row + 6) & kMask10)};
  w.precision = 10;
  return S_OK;
}

// Entries are four bytes each, and the fourth lands in the key component. Callers check the
// palette for null first, and an 8-bit index needs all 256 entries to be present.
Components palette_entry(const RowWork& w, unsigned index) {
  const std::uint8_t* e = w.palette + 4 * index;
  return {e[0], e[1], e[2], e[3]};
}

HRESULT read_pal8(RowWork& w, const std::uint8_t* row) {
  if (w.palette == nullptr) return E_FAIL;
  for (std::uint32_t x = 0; x < w.width; ++x) w.components[x] = palette_entry(w, row[x]);
  w.precision = 8;
  return S_OK;
}

HRESULT read_pal4(RowWork& w, const std::uint8_t* row) {
  if (w.palette == nullptr) return E_FAIL;
  for (std::uint32_t x = 0; x < w.width; ++x) {
    // One byte holds two pixels, the left one in the high half: 0xA3 gives index 10, then 3. With
    // an odd width the low half of the last byte is not used.
    const std::uint8_t pair = row[x / 2];
    w.components[x] = palette_entry(w, x % 2 == 0 ? pair >> 4 : pair & 0x0F);
  }
  w.precision = 8;
  return S_OK;
}

HRESULT read_rgb555(RowWork& w, const std::uint8_t* row) {
  for (std::uint32_t x = 0; x < w.width; ++x) {
    const std::uint16_t v = load_word(row + 2 * x);
    // Blue sits in the low five bits, green in the next five, red above. Shifting left by 3 scales
    // to 8 bits without filling the low bits, so 31 becomes 248, not 255.
    w.components[x] = {static_cast<std::uint16_t>((v & 0x1F) << 3),
                       static_cast<std::uint16_t>(((v >> 5) & 0x1F) << 3),
                       static_cast<std::uint16_t>(((v >> 10) & 0x1F) << 3), 255};
  }
  // Any precision up to 8 makes to8 pass values unchanged and makes to10 treat them as 8-bit: 248
  // becomes 992 | 3 = 995.
  w.precision = 5;
  return S_OK;
}

// Stands in for codes without a reader, so that run_rows can call the pointer without testing it
// and gets an error back.
HRESULT read_declared_only(RowWork&, const std::uint8_t*) { return E_NOTIMPL; }

// ---- writers ---------------------------------------------------------------------------

HRESULT write_key8(RowWork& w, std::uint8_t* row) {
  // Only the key is stored; the colours are dropped. A source without a key therefore gives 255
  // throughout.
  for (std::uint32_t x = 0; x < w.width; ++x) row[x] = to8(w.components[x][3], w.precision);
  return S_OK;
}

HRESULT write_key10(RowWork& w, std::uint8_t* row) {
  for (std::uint32_t x = 0; x < w.width; ++x) store_word(row + 2 * x, to10(w.components[x][3], w.precision));
  return S_OK;
}

HRESULT write_rgb24(RowWork& w, std::uint8_t* row) {
  for (std::uint32_t x = 0; x < w.width; ++x, row += 3)
    for (int c = 0; c < 3; ++c) row[c] = to8(w.components[x][c], w.precision);
  return S_OK;
}

HRESULT write_rgba32(RowWork& w, std::uint8_t* row) {
  for (std::uint32_t x = 0; x < w.width; ++x, row += 4)
    for (int c = 0; c < 4; ++c) row[c] = to8(w.components[x][c], w.precision);
  return S_OK;
}

HRESULT write_yuv422(RowWork& w, std::uint8_t* row) {
  if (w.translator == nullptr) return E_FAIL;
  // The scratch row may be overwritten here, even when the reader used it, because the pixels have
  // already been moved into the components.
  write_rgb24(w, w.scratch.data());
  w.translator->RgbToYuv422(row, FALSE, w.scratch.data(), FALSE, static_cast<LONG>(w.width));
  return S_OK;
}

HRESULT write_yuva4224(RowWork& w, std::uint8_t* row) {
  if (w.translator == nullptr) return E_FAIL;
  write_rgba32(w, w.scratch.data());
  w.translator->RgbToYuv422(row, TRUE, w.scratch.data(), TRUE, static_cast<LONG>(w.width));
  return S_OK;
}

HRESULT write_rgb30(RowWork& w, std::uint8_t* row) {
  for (std::uint32_t x = 0; x < w.width; ++x, row += 6)
    for (int c = 0; c < 3; ++c) store_word(row + 2 * c, to10(w.components[x][c], w.precision));
  return S_OK;
}

HRESULT write_rgba40(RowWork& w, std::uint8_t* row) {
  for (std::uint32_t x = 0; x < w.width; ++x, row += 8)
    for (int c = 0; c < 4; ++c) store_word(row + 2 * c, to10(w.components[x][c], w.precision));
  return S_OK;
}

HRESULT write_rgb555(RowWork& w, std::uint8_t* row) {
  if (w.dither15) {
    // The dither works from packed 24-bit pixels, so the components go through the scratch row
    // first. Its output goes to the aligned word buffer and is then copied as bytes, since the
    // destination row may not be aligned.
    write_rgb24(w, w.scratch.data());
    RandomDither555::Convert(w.scratch.data(), w.packed.data(), w.width);
    std::memcpy(row, w.packed.data(), std::size_t{w.width} * sizeof(std::uint16_t));
    return S_OK;
  }
  for (std::uint32_t x = 0; x < w.width; ++x) {
    const Components& c = w.components[x];
    // Reduces to 8 bits and then drops three more without rounding: 255 gives 31, and the reader's
    // 248 also gives 31, so a 15-bit value survives the round trip.
    const auto five = [&](int i) { return static_cast<unsigned>(to8(c[i], w.precision) >> 3); };
    // Full red alone gives 31 << 10 = 0x7C00. The top bit stays clear.
    store_word(row + 2 * x, static_cast<std::uint16_t>(five(2) << 10 | five(1) << 5 | five(0)));
  }
  return S_OK;
}

HRESULT write_not_here(RowWork&, std::uint8_t*) { return E_NOTIMPL; }

// ---- direct steps ----------------------------------------------------------------------

template <BOOL DestinationKey, BOOL SourceKey>
HRESULT video_to_rgb(RowWork& w, const std::uint8_t* source, std::size_t, std::uint8_t* destination,
                     std::size_t) {
  // The translator writes straight into the destination row, so neither the scratch row nor the
  // components are touched. The template flags say which side carries a key.
  if (w.translator == nullptr) return E_FAIL;
  w.translator->ConvertVideo(destination, DestinationKey, source, SourceKey, static_cast<LONG>(w.width));
  return S_OK;
}

HRESULT pal8_to_key8(RowWork&, const std::uint8_t* source, std::size_t sourceBytes,
                     std::uint8_t* destination, std::size_t destinationBytes) {
  // Copies the index bytes as they are, so no palette is needed. Taking the smaller row size keeps
  // the copy inside both rows.
  std::memcpy(destination, source, std::min(sourceBytes, destinationBytes));
  return S_OK;
}

HRESULT pal8_to_rgb24(RowWork& w, const std::uint8_t* source, std::size_t, std::uint8_t* destination,
                      std::size_t) {
  if (w.palette == nullptr) return E_FAIL;
  // Copies the first three bytes of the palette entry and leaves out the fourth.
  for (std::uint32_t x = 0; x < w.width; ++x, destination += 3)
    std::memcpy(destination, w.palette + 4 * source[x], 3);
  return S_OK;
}

HRESULT pal8_to_rgba32(RowWork& w, const std::uint8_t* source, std::size_t, std::uint8_t* destination,
                       std::size_t) {
  if (w.palette == nullptr) return E_FAIL;
  // Copies the whole entry, so its fourth byte becomes the key.
  for (std::uint32_t x = 0; x < w.width; ++x, destination += 4)
    std::memcpy(destination, w.palette + 4 * source[x], 4);
  return S_OK;
}

HRESULT pal4_to_pal8(RowWork& w, const std::uint8_t* source, std::size_t, std::uint8_t* destination,
                     std::size_t) {
  // Widens each 4-bit index to a byte, 0 to 15, in the same left-then-right order as read_pal4.
  // The indices keep their meaning only together with the source's palette, which convert_locked
  // copies separately.
  for (std::uint32_t x = 0; x < w.width; ++x) {
    const std::uint8_t pair = source[x / 2];
    destination[x] = static_cast<std::uint8_t>(x % 2 == 0 ? pair >> 4 : pair & 0x0F);
  }
  return S_OK;
}

}  // namespace

// The _F1 codes share the functions of their plain codes, because a reader sees one row at a time
// and the order of rows is settled by pair_rows.
RowReader reader_for(std::uint32_t code) {
  switch (code) {
    case PF_KEY8: return read_key8;
    case PF_KEY10: return read_key10;
    case PF_YUV422:
    case PF_YUV422_F1: return read_yuv422;
    case PF_YUVA4224:
    case PF_YUVA4224_F1: return read_yuva4224;
    case PF_RGB24: return read_rgb24;
    case PF_RGBA32: return read_rgba32;
    case PF_RGB30: return read_rgb30;
    case PF_RGBA40: return read_rgba40;
    case PF_PAL8: return read_pal8;
    case PF_RGB555: return read_rgb555;
    case PF_PAL4: return read_pal4;
    default: return read_declared_only;
  }
}

RowWriter writer_for(std::uint32_t code) {
  switch (code) {
    case PF_KEY8: return write_key8;
    case PF_KEY10: return write_key10;
    case PF_YUV422:
    case PF_YUV422_F1: return write_yuv422;
    case PF_YUVA4224:
    case PF_YUVA4224_F1: return write_yuva4224;
    case PF_RGB24: return write_rgb24;
    case PF_RGBA32: return write_rgba32;
    case PF_RGB30: return write_rgb30;
    case PF_RGBA40: return write_rgba40;
    case PF_RGB555: return write_rgb555;
    default: return write_not_here;  // palettes are built by the engine; declared-only codes
  }
}

// The pairs named here must match the 'D' cells of the matrix's grid. A 'D' cell without a step
// would store a null pointer, which run_rows calls without a check.
DirectStep direct_step_for(std::uint32_t source, std::uint32_t destination) {
  const bool plainVideo = source == PF_YUV422 || source == PF_YUV422_F1;
  const bool keyedVideo = source == PF_YUVA4224 || source == PF_YUVA4224_F1;
  if (plainVideo && destination == PF_RGB24) return video_to_rgb<FALSE, FALSE>;
  if (plainVideo && destination == PF_RGBA32) return video_to_rgb<TRUE, FALSE>;
  if (keyedVideo && destination == PF_RGB24) return video_to_rgb<FALSE, TRUE>;
  if (keyedVideo && destination == PF_RGBA32) return video_to_rgb<TRUE, TRUE>;
  if (source == PF_PAL8 && destination == PF_KEY8) return pal8_to_key8;
  if (source == PF_PAL8 && destination == PF_RGB24) return pal8_to_rgb24;
  if (source == PF_PAL8 && destination == PF_RGBA32) return pal8_to_rgba32;
  if (source == PF_PAL4 && destination == PF_PAL8) return pal4_to_pal8;
  return nullptr;
}

}  // namespace pixvert
