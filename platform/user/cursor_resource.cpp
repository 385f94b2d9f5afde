// Reading cursor resources: the group directory (NEWHEADER and 14-byte entries) names the images;
// an image is a hot spot followed by a DIB twice as high as the cursor, the XOR picture over the
// AND mask.
#include "user/cursor_resource.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "win/errors.h"
#include "win/resource.h"
#include "win/user.h"

namespace norv::platform::user {

namespace {

std::uint32_t u16(std::span<const std::uint8_t> b, std::size_t at) { return std::uint32_t(b[at] | b[at + 1] << 8); }
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }

std::span<const std::uint8_t> resource(HMODULE module, LPCSTR name, LPCSTR type) {
  HRSRC found = FindResourceA(module, name, type);
  if (!found) return {};
  const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, found)));
  return data ? std::span<const std::uint8_t>(data, SizeofResource(module, found)) : std::span<const std::uint8_t>{};
}

// The bit of a bottom-up 1-bit row set.
bool bit(std::span<const std::uint8_t> rows, std::size_t stride, int height, int x, int y) {
  std::size_t at = std::size_t(height - 1 - y) * stride + std::size_t(x / 8);
  return (rows[at] >> (7 - x % 8)) & 1;
}

std::shared_ptr<const display::CursorImage> decode(std::span<const std::uint8_t> image) {
  if (image.size() < 4 + 40) return nullptr;
  auto out = std::make_shared<display::CursorImage>();
  out->hotspot = POINT{LONG(u16(image, 0)), LONG(u16(image, 2))};
  std::span<const std::uint8_t> dib = image.subspan(4);
  std::uint32_t header = u32(dib, 0);
  auto width = static_cast<std::int32_t>(u32(dib, 4));
  auto double_height = static_cast<std::int32_t>(u32(dib, 8));
  std::uint32_t bits = u16(dib, 14), compression = u32(dib, 16), used = u32(dib, 32);
  if (header < 40 || header > dib.size() || width <= 0 || width > 256 || double_height <= 0 ||
      double_height > 512 || compression != 0 || (bits != 1 && bits != 32))
    return nullptr;
  int height = double_height / 2;
  std::size_t colours = bits == 1 ? (used ? std::min<std::uint32_t>(used, 2) : 2) : 0;
  std::size_t xor_stride = (std::size_t(width) * bits + 31) / 32 * 4, and_stride = (std::size_t(width) + 31) / 32 * 4;
  std::size_t xor_at = header + 4 * colours, and_at = xor_at + xor_stride * std::size_t(height);
  if (and_at + and_stride * std::size_t(height) > dib.size()) return nullptr;
  std::span<const std::uint8_t> xor_rows = dib.subspan(xor_at), and_rows = dib.subspan(and_at);
  out->width = width;
  out->height = height;
  out->argb.resize(std::size_t(width) * std::size_t(height));
  bool any_alpha = false;
  for (int y = 0; y < height && bits == 32; ++y)
    for (int x = 0; x < width; ++x) any_alpha |= xor_rows[std::size_t(height - 1 - y) * xor_stride + std::size_t(x) * 4 + 3] != 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bool transparent = bit(and_rows, and_stride, height, x, y);
      std::uint32_t pixel;
      if (bits == 32) {
        std::size_t at = std::size_t(height - 1 - y) * xor_stride + std::size_t(x) * 4;
        std::uint32_t bgra = u32(xor_rows, at);
        pixel = any_alpha ? bgra : (transparent ? 0 : (bgra | 0xFF000000u));
      } else {
        // The AND and XOR bits: 0 0 black, 0 1 white, 1 0 transparent, 1 1 inverted (shown black).
        bool white = bit(xor_rows, xor_stride, height, x, y);
        std::size_t entry = white ? 1 : 0;
        std::uint32_t colour = entry < colours ? (u32(dib, header + 4 * entry) & 0x00FFFFFF) : (white ? 0xFFFFFF : 0);
        pixel = transparent ? (white ? 0xFF000000u : 0) : (0xFF000000u | colour);
      }
      out->argb[std::size_t(y) * std::size_t(width) + std::size_t(x)] = pixel;
    }
  }
  return out;
}

}  // namespace

std::shared_ptr<const display::CursorImage> load_cursor_resource(HMODULE module, LPCSTR name) {
  std::span<const std::uint8_t> group = resource(module, name, RT_GROUP_CURSOR);
  if (group.size() < 6 || u16(group, 2) != 2) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // The image nearest the system's cursor size.
  int wanted = GetSystemMetrics(SM_CXCURSOR);
  std::uint32_t count = u16(group, 4);
  int best_id = -1, best_distance = 0;
  for (std::uint32_t i = 0; i < count && 6 + 14 * (i + 1) <= group.size(); ++i) {
    std::size_t entry = 6 + 14 * std::size_t(i);
    int distance = std::abs(int(u16(group, entry)) - wanted);
    if (best_id < 0 || distance < best_distance) {
      best_id = int(u16(group, entry + 12));
      best_distance = distance;
    }
  }
  std::shared_ptr<const display::CursorImage> image;
  if (best_id >= 0) image = decode(resource(module, MAKEINTRESOURCEA(best_id), RT_CURSOR));
  if (!image) SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
  return image;
}

}  // namespace norv::platform::user
