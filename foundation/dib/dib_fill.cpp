// Clears, rectangle fills, inversion, translucent rectangles, single pixels and colour
// replacement on 8-, 24- and 32-bit Dibs.
#include <algorithm>
#include <cstring>

#include "dib_internal.h"

namespace norv::foundation::dib {

// Width and height may come out zero or negative when nothing overlaps, so callers test empty()
// before use. For x = -5 and width = 20 on a target 10 wide, ox is 5, x is 0 and the width goes
// from 15 down to 10.
ClippedArea clip_area(int x, int y, int width, int height, int target_width, int target_height) {
  ClippedArea a{x, y, 0, 0, width, height};
  if (a.x < 0) a.ox = -a.x, a.width += a.x, a.x = 0;
  if (a.y < 0) a.oy = -a.y, a.height += a.y, a.y = 0;
  a.width = std::min(a.width, target_width - a.x);
  a.height = std::min(a.height, target_height - a.y);
  return a;
}

namespace {

void store32(std::uint8_t* p, std::uint32_t value) { std::memcpy(p, &value, 4); }

// Writes a colour's stored form (ignoring its transparency) into `count` pixels.
void fill_span(std::uint8_t* p, int count, int bits, COLORREF colour) {
  // The low byte counts as red here. For 0x00112233 a 24-bit pixel gets the bytes 11 22 33 in
  // memory, while a 32-bit pixel takes the value unchanged, that is 33 22 11 00.
  const std::uint8_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
  if (bits == 8) {
    std::memset(p, red, static_cast<std::size_t>(count));
  } else if (bits == 24) {
    // Grey has three equal bytes, so the whole span can be set at once.
    if (red == green && green == blue) {
      std::memset(p, red, 3 * static_cast<std::size_t>(count));
      return;
    }
    for (int i = 0; i < count; ++i, p += 3) p[0] = blue, p[1] = green, p[2] = red;
  } else if (bits == 32) {
    for (int i = 0; i < count; ++i, p += 4) store32(p, colour);
  }
}

}  // namespace
}  // namespace norv::foundation::dib

namespace dib = norv::foundation::dib;

// Zero clears a Dib of any depth, row padding included. Other colours work at 8, 24 and 32 bits
// and leave the remaining depths unchanged; at 8 bits the low byte is the palette index.
void Dib::Clear(COLORREF colour) {
  if (IsEmpty() || bits_ == nullptr) return;
  dib::flush_gdi();
  // The stride of every Dib follows the row-length rule, so it is not recomputed here.
  const std::size_t image = static_cast<std::size_t>(stride_) * static_cast<std::size_t>(Rows());
  if (colour == 0) {
    std::memset(bits_, 0, image);
    return;
  }
  const int bits = GetBitCount();
  if (bits == 8) {
    std::memset(bits_, colour & 0xFF, image);
  } else if (bits == 24 || bits == 32) {
    for (int y = 0; y < Rows(); ++y) dib::fill_span(Row(y), GetWidth(), bits, colour);
  }
}

// Parts outside the Dib are cut off, and an empty area or another depth draws nothing. The top
// byte of the colour causes no blending here.
void Dib::FillRect(int x, int y, int width, int height, COLORREF colour) {
  if (IsEmpty() || bits_ == nullptr) return;
  auto area = dib::clip_area(x, y, width, height, GetWidth(), Rows());
  const int bits = GetBitCount();
  if (area.empty() || (bits != 8 && bits != 24 && bits != 32)) return;
  dib::flush_gdi();
  const int bpp = bits / 8;
  for (int row = 0; row < area.height; ++row) dib::fill_span(Row(area.y + row) + area.x * bpp, area.width, bits, colour);
}

void Dib::InvertRect(int x, int y, int width, int height) {
  if (IsEmpty() || bits_ == nullptr) return;
  auto area = dib::clip_area(x, y, width, height, GetWidth(), Rows());
  const int bits = GetBitCount();
  if (area.empty() || (bits != 8 && bits != 24 && bits != 32)) return;
  dib::flush_gdi();
  const int bpp = bits / 8;
  for (int row = 0; row < area.height; ++row) {
    std::uint8_t* p = Row(area.y + row) + area.x * bpp;
    if (bits == 32) {
      // The alpha byte stays.
      for (int i = 0; i < area.width; ++i, p += 4) p[0] ^= 0xFF, p[1] ^= 0xFF, p[2] ^= 0xFF;
    } else {
      // At 8 bits this inverts the index, i becoming 255 - i, so the visible result depends on the
      // palette.
      for (int i = 0; i < area.width * bpp; ++i) p[i] = static_cast<std::uint8_t>(~p[i]);
    }
  }
}

// Returns 7 when the Dib is empty or the area misses it, and 0 otherwise, including for a depth
// that it does not draw. The weight comes from alpha alone; the top byte of the colour is not
// used.
int Dib::FillRectAlpha(int x, int y, int width, int height, int alpha, COLORREF colour) {
  if (IsEmpty() || bits_ == nullptr) return 7;
  auto area = dib::clip_area(x, y, width, height, GetWidth(), Rows());
  if (area.empty()) return 7;
  const int bits = GetBitCount();
  if (bits != 8 && bits != 24 && bits != 32) return 0;
  alpha = std::clamp(alpha, 0, 255);
  dib::flush_gdi();
  const int bpp = bits / 8;
  // One byte is blended at 8 bits, where it is the index itself, and three at the other depths, so
  // the fourth byte of a 32-bit pixel stays.
  const int colours = bits == 8 ? 1 : 3;
  // Bytes in memory order: the index, or blue, green, red.
  const int c[3] = {bits == 8 ? int(colour & 0xFF) : int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF),
                    int(colour & 0xFF)};
  for (int row = 0; row < area.height; ++row) {
    std::uint8_t* p = Row(area.y + row) + area.x * bpp;
    for (int i = 0; i < area.width; ++i, p += bpp) {
      for (int k = 0; k < colours; ++k) {
        int d = p[k];
        // Full weight is a separate case because the shift divides by 256: from 0 towards 255 it
        // would give 255 * 255 >> 8 = 254. At alpha 128, d = 100 and c = 200 give 100 + (12800 >>
        // 8) = 150.
        p[k] = static_cast<std::uint8_t>(alpha == 255 ? c[k] : d + (((c[k] - d) * alpha) >> 8));
      }
    }
  }
  return 0;
}

// Compares all four bytes of an entry, the reserved one included, with blue in the lowest byte.
// The first of several equal entries wins, and -1 means no match or not an 8-bit Dib.
int Dib::FindPaletteIndex(DWORD value) const {
  if (IsEmpty() || GetBitCount() != 8) return -1;
  const RGBQUAD* table = GetColourTable();
  for (int i = 0; i < 256; ++i) {
    DWORD word;
    std::memcpy(&word, &table[i], 4);
    if (word == value) return i;
  }
  return -1;
}

// The result has blue in the lowest byte, unlike a COLORREF. An 8-bit pixel gives its palette
// entry, not its index; depths other than 8, 24 and 32 read as 0.
DWORD Dib::GetPixel(int x, int y) const {
  // Points outside the Dib read as 0 rather than outside its memory.
  if (IsEmpty() || bits_ == nullptr || x < 0 || y < 0 || x >= GetWidth() || y >= Rows()) return 0;
  const std::uint8_t* row = Row(y);
  DWORD value = 0;
  switch (GetBitCount()) {
    case 8:
      std::memcpy(&value, &GetColourTable()[row[x]], 4);
      return value;
    case 24:
      return DWORD(row[3 * x]) | (DWORD(row[3 * x + 1]) << 8) | (DWORD(row[3 * x + 2]) << 16);
    case 32:
      std::memcpy(&value, row + 4 * x, 4);
      return value;
    default:
      return 0;
  }
}

// Takes a value in the form GetPixel returns. Points outside the Dib are ignored, and at 8 bits
// the value is looked up in the colour table.
void Dib::SetPixel(int x, int y, DWORD value) {
  if (IsEmpty() || bits_ == nullptr || x < 0 || y < 0 || x >= GetWidth() || y >= Rows()) return;
  dib::flush_gdi();
  std::uint8_t* row = Row(y);
  switch (GetBitCount()) {
    case 8:
      row[x] = static_cast<std::uint8_t>(FindPaletteIndex(value));
      break;
    case 24:
      row[3 * x] = value & 0xFF, row[3 * x + 1] = (value >> 8) & 0xFF, row[3 * x + 2] = (value >> 16) & 0xFF;
      break;
    case 32:
      dib::store32(row + 4 * x, value);
      break;
    default:
      break;
  }
}

// At 8 bits the low bytes of both colours are palette indexes. Depths other than 8 and 24 are left
// unchanged.
void Dib::ReplaceColour(COLORREF from, COLORREF to) {
  if (IsEmpty() || bits_ == nullptr) return;
  dib::flush_gdi();
  const int bits = GetBitCount();
  for (int y = 0; y < Rows(); ++y) {
    std::uint8_t* p = Row(y);
    if (bits == 8) {
      for (int x = 0; x < GetWidth(); ++x)
        if (p[x] == (from & 0xFF)) p[x] = static_cast<std::uint8_t>(to & 0xFF);
    } else if (bits == 24) {
      for (int x = 0; x < GetWidth(); ++x, p += 3) {
        // The rebuilt value has a zero top byte, so a `from` with anything in that byte matches no
        // 24-bit pixel.
        COLORREF value = COLORREF(p[2]) | (COLORREF(p[1]) << 8) | (COLORREF(p[0]) << 16);
        if (value == from) p[0] = (to >> 16) & 0xFF, p[1] = (to >> 8) & 0xFF, p[2] = to & 0xFF;
      }
    }
  }
}
