/*
 * Turns a caller's BITMAPINFO into a layout that pixel code can use, and builds stock colour
 * tables for 1, 4 and 8 bits. The header is checked field by field before anything is computed
 * from it, so the stride, the size and the reads behind the header rest on values already in
 * range. Refusal is an empty result, with no error code set here. Colours from the caller end up
 * in a shared table owned by the layout.
 */
#include "gdi/dib_info.h"

#include <cstring>

#include "gdi/screen.h"

namespace norv::gdi {
namespace {

// Largest DIB accepted: 32768 pixels a side and 1 GiB of pixels.
constexpr int kMaxSide = 32768;
// The side limit alone is not enough: 32768 x 32768 at 32 bits would take 4 GiB.
constexpr std::int64_t kMaxBytes = std::int64_t{1} << 30;

}  // namespace

std::vector<RGBQUAD> default_colour_table(int bits) {
  std::vector<RGBQUAD> table;
  if (bits == 1) return {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  const PALETTEENTRY* statics = static_colours();
  if (bits == 4) {
    // The sixteen colours of a VGA: the static colours without the four extra greys and tints.
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15, 16, 17, 18, 19}) {
      // The table swaps the order on copying: a palette entry starts with red, an RGBQUAD with
      // blue.
      table.push_back(RGBQUAD{statics[i].peBlue, statics[i].peGreen, statics[i].peRed, 0});
    }
    return table;
  }
  // 8 bits: the static colours around a 6 x 6 x 6 colour cube and a grey ramp.
  table.assign(256, RGBQUAD{0, 0, 0, 0});
  // Ten static colours go to entries 0 to 9 and the other ten to 246 to 255.
  for (int i = 0; i < 10; ++i) {
    table[i] = RGBQUAD{statics[i].peBlue, statics[i].peGreen, statics[i].peRed, 0};
    table[246 + i] = RGBQUAD{statics[10 + i].peBlue, statics[10 + i].peGreen, statics[10 + i].peRed, 0};
  }
  int n = 10;
  // The cube fills entries 10 to 225 with red varying slowest, so a colour sits at 10 + 36r + 6g +
  // b. Steps of 51 make level 5 exactly 255.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        table[n++] = RGBQUAD{static_cast<BYTE>(b * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(r * 51), 0};
  // Twenty greys fill entries 226 to 245, running from 8 to 160.
  for (int i = 0; n < 246; ++i, ++n) {
    BYTE v = static_cast<BYTE>(8 + i * 8);
    table[n] = RGBQUAD{v, v, v, 0};
  }
  return table;
}

std::optional<DibLayout> read_dib_info(const BITMAPINFO* info, UINT usage, const DeviceContext* dc) {
  if (!info) return std::nullopt;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 1024) return std::nullopt;
  // The lower bound on the height also makes the negation below free of overflow.
  if (h.biWidth <= 0 || h.biWidth > kMaxSide || h.biHeight == 0 || h.biHeight < -kMaxSide ||
      h.biHeight > kMaxSide || h.biPlanes != 1)
    return std::nullopt;
  int bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
  if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (bits == 16 || bits == 32)))
    return std::nullopt;
  if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return std::nullopt;

  DibLayout layout;
  layout.width = h.biWidth;
  layout.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  layout.bottom_up = h.biHeight > 0;
  layout.stride = dib_stride(layout.width, bits);
  // The product is widened first because it can exceed 32 bits.
  if (static_cast<std::int64_t>(layout.stride) * layout.height > kMaxBytes) return std::nullopt;
  layout.format = PixelFormat::rgb(bits);
  const BYTE* after_header = reinterpret_cast<const BYTE*>(info) + h.biSize;
  if (h.biCompression == BI_BITFIELDS) {
    // The three masks follow a plain header and are part of a larger one.
    const BYTE* masks = h.biSize == sizeof(BITMAPINFOHEADER) ? after_header
                                                             : reinterpret_cast<const BYTE*>(info) + 40;
    DWORD m[3];
    std::memcpy(m, masks, sizeof m);
    if (m[0] == 0 && m[1] == 0 && m[2] == 0) return std::nullopt;
    layout.format.red_mask = m[0];
    layout.format.green_mask = m[1];
    layout.format.blue_mask = m[2];
  }
  // Bit fields were accepted for 16 and 32 bits only, so here the table directly follows the
  // header with no masks between.
  if (bits <= 8) {
    DWORD count = h.biClrUsed == 0 || h.biClrUsed > (1u << bits) ? (1u << bits) : h.biClrUsed;
    auto table = std::make_shared<ColourTable>();
    // The table has an entry for each possible pixel value even when the header supplies fewer.
    // With 4 bits and biClrUsed 5, five are read and the other eleven stay black.
    table->entries.assign(std::size_t{1} << bits, RGBQUAD{0, 0, 0, 0});
    if (usage == DIB_RGB_COLORS) {
      std::memcpy(table->entries.data(), after_header, count * sizeof(RGBQUAD));
    } else {
      // Palette indices into the DC's selected logical palette.
      std::vector<WORD> indices(count);
      std::memcpy(indices.data(), after_header, count * sizeof(WORD));
      for (DWORD i = 0; i < count; ++i) {
        // Without a palette, or with an index past its end, the entry stays black.
        if (dc && dc->state.palette && indices[i] < dc->state.palette->entries.size()) {
          const PALETTEENTRY& e = dc->state.palette->entries[indices[i]];
          table->entries[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
        }
      }
    }
    layout.format.colours = std::move(table);
  }
  return layout;
}

}  // namespace norv::gdi
