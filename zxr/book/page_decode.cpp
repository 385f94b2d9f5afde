/*
 * Turns a loaded page record into pixels in the caller's picture, by one of two routes. A
 * block-coded page is first rebuilt as a full luma plane and then coloured pixel by pixel from
 * sparse per-block chroma, through a lookup table, a fixed palette or plain 4:2:2 bytes. A delta
 * page changes only the pixels its mask marks, in the picture already there. Both routes finish
 * their checks before the first write, and the pixel loops rely on those checks for their bounds.
 */
#include "page_decode.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace zxr::book {

namespace {

int bytes_per_pixel(LONG format) {
  switch (format) {
    case PAGE_FORMAT_RGB24: return 3;
    case PAGE_FORMAT_ARGB32: return 4;
    case PAGE_FORMAT_RGB565:
    case PAGE_FORMAT_RGB555:
    case PAGE_FORMAT_YUYV:
    case PAGE_FORMAT_UYVY: return 2;
    case PAGE_FORMAT_INDEX8: return 1;
    default: return 0;
  }
}

// The page's width x height pixels fit the caller's picture and its rows.
bool fits(const PageRecord& page, const PageImage& image) {
  const int bpp = bytes_per_pixel(image.format);
  if (bpp == 0 || image.pixels == nullptr || page.width == 0 || page.height == 0) return false;
  if (page.width > image.width || page.height > image.height) return false;
  // A negative stride steps to lower addresses, so only its size counts here; widening before abs
  // keeps the lowest LONG value from overflowing.
  return std::abs(static_cast<std::int64_t>(image.stride)) >= static_cast<std::int64_t>(page.width) * bpp;
}

std::uint8_t* row_of(const PageImage& image, int y) {
  return image.pixels + static_cast<std::ptrdiff_t>(y) * image.stride;
}

// Adds a half and cuts, so 130.41 gives 130 and 32.6 gives 33; results outside 0 to top stop at
// the nearer end.
std::uint8_t clamp_byte(double v, int top = 255) {
  return static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::trunc(v + 0.5)), 0, top));
}

// Steps of the three block classes: small and large.
constexpr int kSmall[3] = {4, 6, 8}, kLarge[3] = {12, 18, 32};

// Bit 0x40 wins when 0x80 is set too; bit 0x01 plays no part here and picks the code width
// instead.
int class_of(std::uint8_t c) { return (c & 0x40) ? 2 : (c & 0x80) ? 1 : 0; }

// Keeps a reference, so the body must outlive it. consistent() must have returned true before
// luma() runs, because it fills offsets_ and proves that the reads stay inside the body's vectors.
class BlockPicture {
 public:
  explicit BlockPicture(const BlockCodedPage& body) : body_(body), columns_(body.width / 8), rows_(body.height / 8) {}

  // The lengths agree with the block count and each block's luma row size.
  bool consistent() {
    const std::size_t blocks = std::size_t(columns_) * rows_;
    if (blocks == 0 || body_.classes.size() != blocks || body_.chroma.size() != 2 * blocks) return false;
    offsets_.resize(blocks);
    std::size_t at = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
      // Blocks vary in length, so their starts are running sums: class bytes 0, 1, 0 give offsets
      // 0, 8, 24 and a total of 32.
      offsets_[b] = at;
      at += (body_.classes[b] & 0x01) ? 16 : 8;
    }
    return at == body_.luma.size();
  }

  // Rebuilds the luma of the whole (rounded-up) picture with the shared predictor.
  std::vector<std::uint8_t> luma() const {
    const int w = body_.width, h = body_.height;
    std::vector<std::uint8_t> out(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
      std::uint8_t* row = out.data() + std::size_t(y) * w;
      const std::uint8_t* above = y > 0 ? row - w : nullptr;
      int previous = 128;
      for (int x = 0; x < w; ++x) {
        // The first row predicts from the left, starting at 128; later rows take the rounded mean
        // of above and left. At x 0 that mean is above[0] itself. Above 100 and left 105 predict
        // 103, and a step of -6 makes the pixel 97.
        const int prediction = above == nullptr ? previous : (above[x] + (x > 0 ? row[x - 1] : above[0]) + 1) / 2;
        // The sum wraps to a byte, and later pixels are predicted from the wrapped value, so
        // saturating here would change them as well.
        previous = static_cast<std::uint8_t>(prediction + step(x, y));
        row[x] = static_cast<std::uint8_t>(previous);
      }
    }
    return out;
  }

  // The 7-bit chroma (0 Cb, 1 Cr) of a block; rows below the picture repeat the last row and
  // columns right of it the edge block.
  int chroma(int bx, int by, int which) const {
    bx = std::min(bx, columns_ - 1);
    by = std::min(by, rows_ - 1);
    return body_.chroma[(std::size_t(by) * columns_ + bx) * 2 + which];
  }

 private:
  int step(int x, int y) const {
    const std::size_t b = std::size_t(y / 8) * columns_ + x / 8;
    const std::uint8_t cls = body_.classes[b];
    const int k = class_of(cls), rx = x % 8;
    const std::uint8_t* codes = body_.luma.data() + offsets_[b];
    if (!(cls & 0x01)) {
      const bool down = (codes[y % 8] >> (7 - rx)) & 1;
      return down ? -kSmall[k] : kSmall[k];
    }
    // Two bits per pixel, two bytes per row: the upper bit is the sign, the lower the size. For rx
    // 5 the shift is 4 in the row's second byte; in class 1, bits 10 mean -6 and bits 11 mean -18.
    const std::uint8_t byte = codes[(y % 8) * 2 + rx / 4];
    const int shift = 6 - 2 * (rx % 4);
    const bool down = (byte >> (shift + 1)) & 1, large = (byte >> shift) & 1;
    const int size = large ? kLarge[k] : kSmall[k];
    return down ? -size : size;
  }

  const BlockCodedPage& body_;
  int columns_, rows_;
  std::vector<std::size_t> offsets_;
};

struct Rgb {
  std::uint8_t r, g, b;
};

// Luma and 6-bit chroma indices through the table.
Rgb colour(int luma, int cbIndex, int crIndex) {
  const ColourTable& t = colour_table();
  const int y = luma >> 2;
  const ColourEntry& blue = t[std::size_t(cbIndex)][std::size_t(y)];
  return {t[std::size_t(crIndex)][std::size_t(y)].red, t[std::size_t(crIndex)][blue.greenIndex].green, blue.blue};
}

// Chroma of the 24-bit and 8-bit outputs: the block's pair for its top four rows, the average
// with the block below for the bottom four (as 6-bit indices).
int index_rows(const BlockPicture& p, int x, int y, int which) {
  const int c = p.chroma(x / 8, y / 8, which);
  if (y % 8 < 4) return ((c + 1) >> 1) & 63;
  // Averaging two values and dropping from 7 to 6 bits are one shift by 2, so rounding happens
  // once: 64 and 68 give 134 >> 2 = 33.
  return ((c + p.chroma(x / 8, y / 8 + 1, which) + 2) >> 2) & 63;
}

// Chroma of the 16-bit and 4:2:2 outputs, by quarters (7-bit): the block's own, the average
// with the right neighbour, with the block below, or of all four.
int quarter(const BlockPicture& p, int x, int y, int which) {
  // Works in 4 x 4 quarters: x 13, y 2 lies in the upper right quarter of block 1, so blocks 1 and
  // 2 are averaged.
  const int bx = x / 8, by = y / 8;
  const bool right = x % 8 >= 4, lower = y % 8 >= 4;
  const int c = p.chroma(bx, by, which);
  if (!right && !lower) return c;
  if (right && !lower) return (c + p.chroma(bx + 1, by, which) + 1) / 2;
  if (!right && lower) return (c + p.chroma(bx, by + 1, which) + 1) / 2;
  return (c + p.chroma(bx + 1, by, which) + p.chroma(bx, by + 1, which) + p.chroma(bx + 1, by + 1, which) + 2) / 4;
}

// The fixed palette of format 7: 13 luma levels for each chroma point, from index 10.
constexpr int kLevels = 13, kFirstIndex = 10;
struct ChromaPoint {
  int cb, cr;
};
constexpr ChromaPoint kPoints[] = {{64, 64}, {84, 64}, {74, 81}, {54, 81}, {44, 64}, {54, 47}, {74, 47}};

// Takes the nearest chroma point, the earlier one on a tie, then a luma level from 0 to 12. Luma
// 128, Cb 80, Cr 66 is nearest to point 1 (squared distance 20) with level 6, which gives 10 + 13
// + 6 = 29.
int palette_index(int luma, int cb, int cr) {
  int best = 0, bestDistance = 1 << 30;
  for (int i = 0; i < int(std::size(kPoints)); ++i) {
    const int d = (cb - kPoints[i].cb) * (cb - kPoints[i].cb) + (cr - kPoints[i].cr) * (cr - kPoints[i].cr);
    if (d < bestDistance) best = i, bestDistance = d;
  }
  return kFirstIndex + best * kLevels + (luma * (kLevels - 1) + 127) / 255;
}

}  // namespace

const ColourTable& colour_table() {
  static const ColourTable table = [] {
    ColourTable t{};
    for (int e = 0; e < 64; ++e) {
      for (int y = 0; y < 64; ++y) {
        const double d = 298.082 * (y - 4), k = e - 32;
        ColourEntry& c = t[std::size_t(e)][std::size_t(y)];
        c.red = clamp_byte((d + 350.901 * k) / 64);
        c.greenIndex = clamp_byte((d - 86.132 * k) / 256, 63);
        // Here y is a greenIndex column from the line above, not a luma, which is why this formula
        // does not use d.
        c.green = clamp_byte((256 * y - 178.738 * k) / 64);
        c.blue = clamp_byte((d + 443.506 * k) / 64);
      }
    }
    return t;
  }();
  return table;
}

bool decode_block_page(const PageRecord& page, const PageImage& image) {
  const BlockCodedPage& body = page.blocks;
  if (!(page.flags & 0x10) || page.codec != 8 || !fits(page, image)) return false;
  // The body covers whole blocks, so a 13 x 9 page needs a 16 x 16 body; the padding is decoded
  // but not copied out.
  if (body.width != (page.width + 7) / 8 * 8 || body.height != (page.height + 7) / 8 * 8) return false;
  BlockPicture picture(body);
  if (!picture.consistent()) return false;
  const std::vector<std::uint8_t> luma = picture.luma();
  for (int y = 0; y < page.height; ++y) {
    std::uint8_t* out = row_of(image, y);
    const std::uint8_t* l = luma.data() + std::size_t(y) * body.width;
    for (int x = 0; x < page.width; ++x) {
      switch (image.format) {
        case PAGE_FORMAT_RGB24: {
          const Rgb c = colour(l[x], index_rows(picture, x, y, 0), index_rows(picture, x, y, 1));
          out[x * 3] = c.b, out[x * 3 + 1] = c.g, out[x * 3 + 2] = c.r;
          break;
        }
        case PAGE_FORMAT_RGB565:
        case PAGE_FORMAT_RGB555: {
          const Rgb c = colour(l[x], ((quarter(picture, x, y, 0) + 1) >> 1) & 63,
                               ((quarter(picture, x, y, 1) + 1) >> 1) & 63);
          const unsigned v = image.format == PAGE_FORMAT_RGB565
                                 ? ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3)
                                 : ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3);
          out[x * 2] = static_cast<std::uint8_t>(v), out[x * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
          break;
        }
        case PAGE_FORMAT_INDEX8: {
          const int cb = picture.chroma(x / 8, y / 8, 0), cr = picture.chroma(x / 8, y / 8, 1);
          const bool lower = y % 8 >= 4;
          out[x] = static_cast<std::uint8_t>(
              palette_index(l[x], lower ? (cb + picture.chroma(x / 8, y / 8 + 1, 0) + 1) / 2 : cb,
                            lower ? (cr + picture.chroma(x / 8, y / 8 + 1, 1) + 1) / 2 : cr));
          break;
        }
        default: {  // 4:2:2: each pixel pair shares the chroma of its first pixel
          // Even pixels store Cb and odd ones Cr beside their own luma. Doubling widens the 7-bit
          // chroma, so 64 becomes 128.
          const int pair = x & ~1;
          const auto u = static_cast<std::uint8_t>(2 * quarter(picture, pair, y, 0));
          const auto v = static_cast<std::uint8_t>(2 * quarter(picture, pair, y, 1));
          const bool second = x & 1;
          if (image.format == PAGE_FORMAT_UYVY) {
            out[x * 2] = second ? v : u;
          } else {
            out[x * 2 + 1] = second ? v : u;
          }
          out[x * 2 + (image.format == PAGE_FORMAT_UYVY ? 1 : 0)] = l[x];
          break;
        }
      }
    }
  }
  return true;
}

bool apply_delta_page(const PageRecord& page, const PageImage& image, int direction) {
  const DeltaPage& body = page.deltas;
  if (!(page.flags & 0x10) || page.codec != 9 || !fits(page, image)) return false;
  if (image.format != PAGE_FORMAT_RGB24 && image.format != PAGE_FORMAT_ARGB32) return false;
  if (direction != 1 && direction != -1 && !(direction == 0 && image.format == PAGE_FORMAT_RGB24)) return false;
  if (body.width != page.width || body.height != page.height) return false;
  const std::size_t maskRow = (std::size_t(body.width) + 7) / 8;
  if (body.mask.size() != maskRow * body.height) return false;
  std::size_t changed = 0;
  // Each set bit owns three delta bytes; the size check below keeps the running delta pointer
  // inside its vector.
  for (std::uint8_t m : body.mask) changed += std::popcount(m);
  // Bits past the row's last pixel would take deltas of their own; a mask with any is damaged.
  const int spare = int(maskRow * 8 - body.width);
  // At width 13 a mask row has 2 bytes and spare is 3, so the low 3 bits of the second byte must
  // be clear.
  for (std::size_t r = 0; r < body.height && spare > 0; ++r) {
    if (body.mask[r * maskRow + maskRow - 1] & ((1u << spare) - 1)) return false;
  }
  if (body.deltas.size() != changed * 3) return false;
  const bool wide = image.format == PAGE_FORMAT_ARGB32;
  const int scale[3] = {8, 4, 8};
  const std::uint8_t* delta = body.deltas.data();
  for (int y = 0; y < body.height; ++y) {
    std::uint8_t* row = row_of(image, y);
    const std::uint8_t* mask = body.mask.data() + std::size_t(y) * maskRow;
    for (int x = 0; x < body.width; ++x) {
      if (!((mask[x / 8] >> (7 - x % 8)) & 1)) continue;
      // A 32-bit pixel keeps its first byte; the deltas go to the three after it.
      std::uint8_t* px = wide ? row + x * 4 + 1 : row + x * 3;
      for (int c = 0; c < 3; ++c, ++delta) {
        const int d = static_cast<std::int8_t>(*delta);
        if (direction == 0) {
          // XOR takes the raw byte without sign or scale, so a second identical call restores the
          // picture.
          px[c] = static_cast<std::uint8_t>(px[c] ^ *delta);
          continue;
        }
        // A byte of 20 with delta -3 at scale 8 gives -4 when adding: 252 in a 24-bit picture,
        // which direction -1 brings back to 20, but 0 in a 32-bit one.
        const int v = px[c] + direction * d * scale[c];
        // 24-bit bytes wrap; in 32-bit pictures a result below 0 stops at 0.
        px[c] = static_cast<std::uint8_t>(wide && v < 0 ? 0 : v);
      }
    }
  }
  return true;
}

}  // namespace zxr::book
