// Blends through masks: a 24-bit picture through an 8-bit mask, and a colour through an 8-bit
// coverage mask or a 32-bit picture with alpha. Runs of four transparent (or, for pictures,
// opaque) mask bytes are handled as one word.
#include <algorithm>
#include <cstring>

#include "dib_internal.h"

using norv::foundation::dib::ColourWriter;

// Mixes pixels into a Dib by a weight taken from a mask. The two picture blends clip their
// rectangle, check the depths and pass the result to blend_area, which runs BlendRowThroughMask on
// each row; the colour blend clips and mixes in a loop of its own. Mask and picture are read at
// the same offsets, so one source position serves both. The Dib methods return 0 or a small
// refusal code, and a refusal comes before any pixel is written.
void BlendRowThroughMask(std::uint8_t* destination, const std::uint8_t* source, const std::uint8_t* mask, int count,
                         int alpha) {
  if (alpha == 0) return;
  int i = 0;
  while (i < count) {
    // The word shortcuts need full alpha, since copying an opaque run outright would ignore a
    // smaller one. A mixed word falls through to the single-pixel path, and the next word is
    // tested from the following byte.
    if (alpha == 255 && count - i >= 4) {
      std::uint32_t word;
      // mask + i need not be aligned for a 32-bit load, hence memcpy.
      std::memcpy(&word, mask + i, 4);
      if (word == 0) {
        i += 4;
        continue;
      }
      if (word == 0xFFFFFFFF) {
        std::memcpy(destination + 3 * i, source + 3 * i, 12);
        i += 4;
        continue;
      }
    }
    // Adding 255 before the shift leaves the mask byte unchanged at full alpha: 255 * 255 + 255 =
    // 65280 gives 255, and mask 1 gives 510 >> 8 = 1.
    const int weight = (alpha * mask[i] + 255) >> 8;
    std::uint8_t* d = destination + 3 * i;
    const std::uint8_t* s = source + 3 * i;
    // Weight 255 is copied, because dividing by 256 would stop short of the source: from 0 towards
    // 255 it reaches only 254.
    if (weight == 255) {
      std::memcpy(d, s, 3);
    } else if (weight != 0) {
      // Division truncating towards zero, as written for this blend.
      for (int k = 0; k < 3; ++k) d[k] = static_cast<std::uint8_t>(d[k] + ((s[k] - d[k]) * weight) / 256);
    }
    ++i;
  }
}

namespace {

// Checks nothing itself: the rectangle must already lie inside all three bitmaps, and alpha within
// 0 to 255.
int blend_area(Dib& target, int x, int y, int src_x, int src_y, int width, int height, const Dib* mask,
               const Dib* source, int alpha) {
  for (int row = 0; row < height; ++row) {
    BlendRowThroughMask(target.Row(y + row) + 3 * x, source->Row(src_y + row) + 3 * src_x,
                        mask->Row(src_y + row) + src_x, width, alpha);
  }
  return 0;
}

// The mask is dereferenced without a null test, so callers test it first.
int check_blend_depths(const Dib& target, const Dib* mask, const Dib* source) {
  if (source == nullptr || source->IsEmpty() || source->GetBitCount() != 24) return 4;
  if (mask->GetBitCount() != 8) return 3;
  if (target.GetBitCount() != 24) return 5;
  return 0;
}

}  // namespace

int Dib::BlendThroughMask(int x, int y, const Dib* mask, const Dib* source) {
  return BlendThroughMaskAlpha(x, y, mask, source, 255);
}

int Dib::BlendThroughMaskAlpha(int x, int y, const Dib* mask, const Dib* source, int alpha) {
  if (mask == nullptr || mask->IsEmpty()) return 6;
  // Must come before the clipping, which reads the source's size.
  if (int depth = check_blend_depths(*this, mask, source)) return depth;
  auto area = norv::foundation::dib::clip_area(x, y, mask->GetWidth(), mask->Rows(), GetWidth(), Rows());
  // Source and mask share their top-left corner, so columns clipped off the mask count against the
  // source too: a source 10 wide with ox 4 leaves at most 6.
  area.width = std::min(area.width, source->GetWidth() - area.ox);
  area.height = std::min(area.height, source->Rows() - area.oy);
  if (area.empty()) return 7;
  // GDI may still hold batched drawing for the bitmap, which has to land before the bytes are
  // touched directly.
  norv::foundation::dib::flush_gdi();
  return blend_area(*this, area.x, area.y, area.ox, area.oy, area.width, area.height, mask, source,
                    std::clamp(alpha, 0, 255));
}

int Dib::BlendThroughMaskRect(int dst_x, int dst_y, int src_x, int src_y, int width, int height, const Dib* mask,
                              const Dib* source, int alpha) {
  if (mask == nullptr || mask->IsEmpty()) return 6;
  if (source == nullptr || source->IsEmpty()) return 4;
  if (src_x < 0 || src_y < 0 || src_x >= source->GetWidth() || src_y >= source->Rows()) return 7;
  // Moves the source along with the clipped edge: dst_x -3 with width 10 becomes src_x + 3, width
  // 7 and dst_x 0. dst_x is cleared last because the other two steps use it.
  if (dst_x < 0) src_x -= dst_x, width += dst_x, dst_x = 0;
  if (dst_y < 0) src_y -= dst_y, height += dst_y, dst_y = 0;
  // The shift above may have pushed the source position past an edge; the width or height then
  // drops to zero or less and is refused below.
  width = std::min({width, GetWidth() - dst_x, mask->GetWidth() - src_x, source->GetWidth() - src_x});
  height = std::min({height, Rows() - dst_y, mask->Rows() - src_y, source->Rows() - src_y});
  if (width <= 0 || height <= 0) return 7;
  if (int depth = check_blend_depths(*this, mask, source)) return depth;
  norv::foundation::dib::flush_gdi();
  return blend_area(*this, dst_x, dst_y, src_x, src_y, width, height, mask, source, std::clamp(alpha, 0, 255));
}

int Dib::ColourThroughMask(int x, int y, const Dib* mask, COLORREF colour) {
  if (mask == nullptr || mask->IsEmpty()) return 6;
  const int mask_bits = mask->GetBitCount();
  if (mask_bits != 8 && mask_bits != 32) return 3;
  // The colour's top byte is transparency: 0 paints at full strength, 255 paints nothing.
  const int opacity = 255 - static_cast<int>(colour >> 24);
  if (opacity == 0) return 0;
  auto area = norv::foundation::dib::clip_area(x, y, mask->GetWidth(), mask->Rows(), GetWidth(), Rows());
  if (area.empty()) return 7;
  const int bits = GetBitCount();
  if (bits != 8 && bits != 24 && bits != 32) return 0;
  norv::foundation::dib::flush_gdi();
  const int bpp = bits / 8;
  const bool opaque = opacity == 255;
  // COLORREF keeps red in its low byte while pixels are stored blue first, so 0x00FF8010 becomes
  // 255, 128, 16. On an 8-bit target the low byte is the palette index.
  const int c[3] = {bits == 8 ? int(colour & 0xFF) : int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF),
                    int(colour & 0xFF)};
  // A 32-bit target also mixes three channels, so its fourth byte keeps its value.
  const int colours = bits == 8 ? 1 : 3;
  // Full opacity skips the scaling, as (255 * 255) >> 8 is 254 and would never reach the plain
  // copy at 255.
  auto weight_of = [&](int coverage) { return opaque ? coverage : (coverage * opacity) >> 8; };

  for (int row = 0; row < area.height; ++row) {
    std::uint8_t* d = Row(area.y + row) + area.x * bpp;
    const std::uint8_t* m = mask->Row(area.oy + row) + area.ox * (mask_bits / 8);
    for (int i = 0; i < area.width; ++i, d += bpp) {
      if (mask_bits == 8) {
        if (area.width - i >= 4) {
          std::uint32_t word;
          std::memcpy(&word, m + i, 4);
          if (word == 0) {
            // Advances three here; the loop header adds the fourth.
            i += 3, d += 3 * bpp;
            continue;
          }
        }
        const int weight = weight_of(m[i]);
        if (weight == 0) continue;
        for (int k = 0; k < colours; ++k)
          d[k] = static_cast<std::uint8_t>(weight == 255 ? c[k] : ColourWriter::toward(d[k], c[k], weight));
      } else {
        // A picture with alpha: its own colours at its alpha, or the colour's index at 8 bits.
        const std::uint8_t* p = m + 4 * i;
        const int weight = weight_of(p[3]);
        if (weight == 0) continue;
        const int from[3] = {bits == 8 ? c[0] : p[0], p[1], p[2]};
        for (int k = 0; k < colours; ++k)
          d[k] = static_cast<std::uint8_t>(weight == 255 ? from[k] : ColourWriter::toward(d[k], from[k], weight));
      }
    }
  }
  return 0;
}
