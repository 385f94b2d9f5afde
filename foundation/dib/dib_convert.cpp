// Conversion to 24 bits and alpha premultiplication.
#include <cstring>

#include "dib_internal.h"

namespace {

// A 16-bit Dib is 5-5-5 unless its header declares the 5-6-5 masks.
bool is_rgb565(const BITMAPINFO* info) {
  if (info->bmiHeader.biCompression != BI_BITFIELDS) return false;
  DWORD green;
  // The green mask is the second DWORD behind the header, and it alone separates the layouts:
  // 0x07E0 for 5-6-5, 0x03E0 for 5-5-5.
  std::memcpy(&green, reinterpret_cast<const std::uint8_t*>(info) + sizeof(BITMAPINFOHEADER) + 4, 4);
  return green == 0x07E0;
}

}  // namespace

// The caller owns the result, and this Dib is left unchanged. Null means no pixels, an unsupported
// depth such as 1 or 4 bits, or a failed Create.
std::unique_ptr<Dib> Dib::CreateConverted24() const {
  if (IsEmpty() || bits_ == nullptr) return nullptr;
  const int bits = GetBitCount();
  if (bits == 24) return Clone();
  if (bits != 32 && bits != 16 && bits != 8) return nullptr;
  auto converted = std::make_unique<Dib>();
  if (!converted->Create(GetWidth(), Rows(), 24)) return nullptr;
  const bool rgb565 = bits == 16 && is_rgb565(header_);
  const RGBQUAD* table = GetColourTable();
  for (int y = 0; y < Rows(); ++y) {
    const std::uint8_t* from = Row(y);
    std::uint8_t* to = converted->Row(y);
    for (int x = 0; x < GetWidth(); ++x, to += 3) {
      if (bits == 32) {
        // Blue, green and red come first in both formats; the fourth byte is dropped.
        std::memcpy(to, from + 4 * x, 3);
      } else if (bits == 8) {
        const RGBQUAD& e = table[from[x]];
        to[0] = e.rgbBlue, to[1] = e.rgbGreen, to[2] = e.rgbRed;
      } else {
        const unsigned p = from[2 * x] | (from[2 * x + 1] << 8);
        // Shifting leaves the low bits zero, so full 5-bit blue, 31, becomes 248 rather than 255.
        to[0] = static_cast<std::uint8_t>((p & 0x1F) << 3);
        if (rgb565) {
          to[1] = static_cast<std::uint8_t>(((p >> 5) & 0x3F) << 2);
          to[2] = static_cast<std::uint8_t>((p >> 11) << 3);
        } else {
          to[1] = static_cast<std::uint8_t>(((p >> 5) & 0x1F) << 3);
          to[2] = static_cast<std::uint8_t>(((p >> 10) & 0x1F) << 3);
        }
      }
    }
  }
  return converted;
}

void Dib::PremultiplyAlpha() {
  if (IsEmpty() || bits_ == nullptr || header_->bmiHeader.biPlanes * GetBitCount() != 32) return;
  // Row does not flush, so pending drawing is completed once before the pixels are changed.
  norv::foundation::dib::flush_gdi();
  for (int y = 0; y < Rows(); ++y) {
    std::uint8_t* p = Row(y);
    for (int x = 0; x < GetWidth(); ++x, p += 4) {
      const int a = p[3];
      // Colour 200 with alpha 128 becomes 25600 / 255 = 100. Alpha itself is kept, so a second
      // call would darken the colours again.
      for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(p[k] * a / 255);
    }
  }
}
