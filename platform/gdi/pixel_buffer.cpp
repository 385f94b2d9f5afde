/*
 * Converts between colours and the pixel values of a format, and fills spans of a row with such
 * values. Indexed formats go through a nearest-colour search in their table, while direct formats
 * are packed and unpacked by fixed shifts or channel masks. ColourMatcher puts a cache in front of
 * the search. fill_span does no conversion, so its value must already be in the buffer's format.
 */
#include "gdi/pixel_buffer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace norv::gdi {
namespace {

// The set bits of the mask must be contiguous, since one shift and a bit count describe the whole
// channel.
std::uint32_t channel_to_8(std::uint32_t pixel, DWORD mask) {
  if (mask == 0) return 0;
  int shift = std::countr_zero(mask);
  int bits = std::popcount(mask);
  std::uint32_t v = (pixel & mask) >> shift;
  if (bits >= 8) return v >> (bits - 8);
  // Repeat the high bits so that full scale stays full scale (31 in five bits is 255).
  std::uint32_t out = v << (8 - bits);
  // Five-bit 25 becomes 200, then 200 | 6 = 206. Narrower channels need more passes: a single bit
  // takes seven to grow from 128 to 255.
  for (int filled = bits; filled < 8; filled += bits) out |= out >> bits;
  return out & 0xFF;
}

std::uint32_t channel_from_8(std::uint32_t value, DWORD mask) {
  if (mask == 0) return 0;
  int shift = std::countr_zero(mask);
  int bits = std::popcount(mask);
  // Low bits are cut off, not rounded, so a widened value returns to its origin: 206 >> 3 is 25
  // again.
  std::uint32_t v = bits >= 8 ? value << (bits - 8) : value >> (8 - bits);
  return (v << shift) & mask;
}

}  // namespace

// Only 16 bits needs masks other than the defaults. An indexed depth gets no colour table here;
// until one is set, its pixels read as black.
PixelFormat PixelFormat::rgb(int bits_per_pixel) {
  PixelFormat f;
  f.bits_per_pixel = bits_per_pixel;
  if (bits_per_pixel == 16) {
    f.red_mask = 0x7C00;
    f.green_mask = 0x03E0;
    f.blue_mask = 0x001F;
  }
  return f;
}

PixelFormat PixelFormat::rgb565() {
  PixelFormat f;
  f.bits_per_pixel = 16;
  f.red_mask = 0xF800;
  f.green_mask = 0x07E0;
  f.blue_mask = 0x001F;
  return f;
}

PixelFormat PixelFormat::monochrome() {
  PixelFormat f;
  f.bits_per_pixel = 1;
  f.colours = std::make_shared<ColourTable>();
  f.colours->entries = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  return f;
}

COLORREF pixel_to_rgb(const PixelFormat& format, std::uint32_t pixel) {
  switch (format.bits_per_pixel) {
    case 1:
    case 4:
    case 8: {
      if (!format.colours || pixel >= format.colours->entries.size()) return RGB(0, 0, 0);
      const RGBQUAD& q = format.colours->entries[pixel];
      return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    case 24:
      return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
    default:
      return RGB(channel_to_8(pixel, format.red_mask), channel_to_8(pixel, format.green_mask),
                 channel_to_8(pixel, format.blue_mask));
  }
}

std::uint32_t nearest_index(const std::vector<RGBQUAD>& table, COLORREF colour) {
  int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  std::uint32_t best = 0;
  // Above the largest possible distance, 3 * 255 * 255 = 195075, so the first entry is always
  // taken.
  int best_distance = 1 << 30;
  for (std::size_t i = 0; i < table.size(); ++i) {
    int dr = table[i].rgbRed - r, dg = table[i].rgbGreen - g, db = table[i].rgbBlue - b;
    int d = dr * dr + dg * dg + db * db;
    if (d < best_distance) {
      best_distance = d;
      best = static_cast<std::uint32_t>(i);
      if (d == 0) break;
    }
  }
  return best;
}

std::uint32_t rgb_to_pixel(const PixelFormat& format, COLORREF colour) {
  colour &= 0x00FFFFFF;
  // The colour is first passed through the simulated format and back, so a 32-bit surface holds
  // only colours that screen could show.
  if (format.simulated) colour = pixel_to_rgb(*format.simulated, rgb_to_pixel(*format.simulated, colour));
  switch (format.bits_per_pixel) {
    case 1:
    case 4:
    case 8:
      return format.colours ? nearest_index(format.colours->entries, colour) : 0;
    case 24:
      return (std::uint32_t(GetRValue(colour)) << 16) | (std::uint32_t(GetGValue(colour)) << 8) |
             GetBValue(colour);
    default:
      return channel_from_8(GetRValue(colour), format.red_mask) |
             channel_from_8(GetGValue(colour), format.green_mask) |
             channel_from_8(GetBValue(colour), format.blue_mask);
  }
}

std::uint32_t ColourMatcher::operator()(COLORREF colour) {
  if (!format_.indexed()) return rgb_to_pixel(format_, colour);
  // One lookup both finds and reserves the slot. Remembered indices are not recomputed, so a
  // matcher should not be kept across a change of the colour table.
  auto [it, inserted] = cache_.try_emplace(colour, 0);
  if (inserted) it->second = rgb_to_pixel(format_, colour);
  return it->second;
}

void PixelBuffer::fill_span(int y, int x0, int x1, std::uint32_t value) const {
  // Also keeps a reversed span from becoming a huge unsigned length below. Nothing is clipped: the
  // caller keeps the span inside the row.
  if (x0 >= x1) return;
  BYTE* r = row(y);
  switch (format->bits_per_pixel) {
    case 8:
      std::memset(r + x0, static_cast<int>(value & 0xFF), static_cast<std::size_t>(x1 - x0));
      return;
    case 24:
    case 32: {
      // One pixel written, then the written part copied onto the rest in doubling steps.
      const std::size_t bytes = static_cast<std::size_t>(format->bits_per_pixel / 8);
      BYTE* start = r + static_cast<std::ptrdiff_t>(x0) * static_cast<std::ptrdiff_t>(bytes);
      const std::size_t total = static_cast<std::size_t>(x1 - x0) * bytes;
      put_in_row(start, 0, value);
      // Five 24-bit pixels are 15 bytes: copies of 3, 6 and 3 follow the first pixel. No copy is
      // longer than the part already written, so source and target never overlap.
      for (std::size_t done = bytes; done < total; done *= 2) std::memcpy(start + done, start, std::min(done, total - done));
      return;
    }
    default:
      for (int x = x0; x < x1; ++x) put_in_row(r, x, value);
  }
}

}  // namespace norv::gdi
