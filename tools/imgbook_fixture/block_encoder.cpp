// The codec-8 coder of the fixture writer: luma as steps from the reader's predictor, chroma
// as one 7-bit pair per 8 x 8 block, and a class per block that picks the step sizes.
#include <algorithm>
#include <cmath>

#include "book_writer.h"

namespace imgbook_fixture {

namespace {

constexpr int kSmall[3] = {4, 6, 8}, kLarge[3] = {12, 18, 32};
constexpr std::uint8_t kClassBits[3] = {0x00, 0x80, 0x40};

struct Padded {
  int width, height;
  std::vector<double> y, cb, cr;  // per pixel
};

// The picture rounded up to multiples of 8 (edge pixels repeated), in luma and chroma.
Padded convert(const Picture& p) {
  Padded out{(p.width + 7) / 8 * 8, (p.height + 7) / 8 * 8, {}, {}, {}};
  const std::size_t n = std::size_t(out.width) * out.height;
  out.y.resize(n), out.cb.resize(n), out.cr.resize(n);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const std::uint8_t* s = p.bgr.data() + (std::size_t(std::min(y, p.height - 1)) * p.width + std::min(x, p.width - 1)) * 3;
      const double b = s[0], g = s[1], r = s[2];
      const std::size_t i = std::size_t(y) * out.width + x;
      out.y[i] = 16 + 0.257 * r + 0.504 * g + 0.098 * b;
      out.cb[i] = (112.439 * b - 74.494 * g - 37.945 * r) / 256;
      out.cr[i] = (112.439 * r - 94.154 * g - 18.285 * b) / 256;
    }
  }
  return out;
}

std::uint8_t block_chroma(const Padded& p, const std::vector<double>& plane, int bx, int by) {
  // The window starts 2 pixels above and left of the block and ends 6 pixels into it.
  const int x0 = std::max(bx * 8 - 2, 0), y0 = std::max(by * 8 - 2, 0), x1 = bx * 8 + 6, y1 = by * 8 + 6;
  double sum = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) sum += plane[std::size_t(y) * p.width + x];
  }
  const double edge = (bx == 0 || by == 0) ? 64.5 : 64.0;
  const long v = std::lround(sum / ((x1 - x0) * (y1 - y0)) / 2 + edge);
  return static_cast<std::uint8_t>(std::clamp(v, 0L, 127L));
}

int block_class(const Padded& p, int bx, int by) {
  long sum = 0;
  for (int y = by * 8; y < by * 8 + 8; ++y) {
    for (int x = bx * 8; x < bx * 8 + 8; ++x) {
      const auto at = [&](int xx, int yy) { return long(p.y[std::size_t(yy) * p.width + xx]); };
      long r = 0;
      if (y == 0) {
        r = x == 0 ? at(0, 0) : at(x, 0) - at(x - 1, 0);
      } else if (x == 0) {
        r = at(0, y) - at(0, y - 1);
      } else {
        r = (2 * at(x, y) - at(x, y - 1) - at(x - 1, y)) / 2;
      }
      sum += r * r;
    }
  }
  return std::min<long>((sum + 800) / 1600, 2);
}

// Codes the luma with the reader's predictor; `wide` says which blocks may take large steps.
// Returns per block whether a large step was used, and fills the codes when asked.
std::vector<bool> code_luma(const Padded& p, const std::vector<int>& classes, const std::vector<bool>& wide,
                            std::vector<std::vector<std::uint8_t>>* codes) {
  const int columns = p.width / 8;
  std::vector<bool> usedLarge(classes.size(), false);
  std::vector<std::uint8_t> rebuilt(std::size_t(p.width) * p.height);
  for (int y = 0; y < p.height; ++y) {
    int previous = 128;
    for (int x = 0; x < p.width; ++x) {
      const std::size_t b = std::size_t(y / 8) * columns + x / 8;
      const int k = classes[b];
      const std::uint8_t* row = rebuilt.data() + std::size_t(y) * p.width;
      const int prediction =
          y == 0 ? previous : (row[x - p.width] + (x > 0 ? row[x - 1] : row[-p.width]) + 1) / 2;
      const int wanted = std::clamp(int(std::lround(p.y[std::size_t(y) * p.width + x])), kSmall[k], 255 - kSmall[k]);
      const bool down = wanted < prediction;
      const bool large = std::abs(wanted - prediction) >= kLarge[k] && wide[b];
      usedLarge[b] = usedLarge[b] || std::abs(wanted - prediction) >= kLarge[k];
      const int step = (large ? kLarge[k] : kSmall[k]) * (down ? -1 : 1);
      previous = static_cast<std::uint8_t>(prediction + step);
      rebuilt[std::size_t(y) * p.width + x] = static_cast<std::uint8_t>(previous);
      if (codes == nullptr) continue;
      auto& c = (*codes)[b];
      const int rx = x % 8, ry = y % 8;
      if (wide[b]) {
        c[std::size_t(ry * 2 + rx / 4)] |= static_cast<std::uint8_t>(((down ? 2 : 0) | (large ? 1 : 0)) << (6 - 2 * (rx % 4)));
      } else if (down) {
        c[std::size_t(ry)] |= static_cast<std::uint8_t>(0x80 >> rx);
      }
    }
  }
  return usedLarge;
}

}  // namespace

BlockCode encode_blocks(const Picture& picture) {
  const Padded p = convert(picture);
  const int columns = p.width / 8, rows = p.height / 8;
  BlockCode out{p.width, p.height, {}, {}, {}};
  std::vector<int> classes;
  for (int by = 0; by < rows; ++by) {
    for (int bx = 0; bx < columns; ++bx) {
      classes.push_back(block_class(p, bx, by));
      out.chroma.push_back(block_chroma(p, p.cb, bx, by));
      out.chroma.push_back(block_chroma(p, p.cr, bx, by));
    }
  }
  // First pass: which blocks want large steps; the second codes with 2-bit rows in those.
  const std::vector<bool> wide = code_luma(p, classes, std::vector<bool>(classes.size(), true), nullptr);
  std::vector<std::vector<std::uint8_t>> codes(classes.size());
  for (std::size_t b = 0; b < classes.size(); ++b) codes[b].assign(wide[b] ? 16 : 8, 0);
  code_luma(p, classes, wide, &codes);
  for (std::size_t b = 0; b < classes.size(); ++b) {
    out.classes.push_back(static_cast<std::uint8_t>(kClassBits[classes[b]] | (wide[b] ? 0x01 : 0)));
    out.luma.insert(out.luma.end(), codes[b].begin(), codes[b].end());
  }
  return out;
}

}  // namespace imgbook_fixture
