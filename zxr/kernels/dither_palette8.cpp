#include "zxr/kernels/dither_palette8.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "zxr/kernels/copy_convert.h"

namespace zxr {

namespace {

// Luminance is carried as 8 x Y (0-2040) and the colour differences as 4 x Cb and 4 x Cr
// (-510..510), so that every contribution is an integer table entry.
struct ColourTables {
  std::array<std::int32_t, 256> yFromR, yFromG, yFromB;
  std::array<std::int32_t, 256> cbFromR, cbFromG;  // subtracted
  std::array<std::int32_t, 256> half;              // Cb from blue and Cr from red
  std::array<std::int32_t, 256> crFromG, crFromB;  // subtracted
};

// One quantiser step: the palette part of the cell and the error left over, biased positive.
struct Quantised {
  std::uint8_t part;
  std::uint8_t error;
};

constexpr int kQuantiserSize = 1276;
constexpr int kChromaOffset = 638;  // entry j of a chroma quantiser stands for j - 638
constexpr int kLumaBias = 128;      // entry i of the luminance quantiser stands for i - 128
constexpr int kChromaBias = 64;

struct Tables {
  ColourTables colour;
  std::array<Quantised, kQuantiserSize> luma, cb, cr;
};

std::int32_t rounded(double x) { return static_cast<std::int32_t>(x + 0.5); }

std::uint8_t chroma_error(int v, int centre) {
  return static_cast<std::uint8_t>(std::clamp((v - centre) >> 1, -63, 63) + kChromaBias);
}

Tables build_tables() {
  Tables t{};
  for (int c = 0; c < 256; ++c) {
    t.colour.yFromR[c] = rounded(0.299 * 8 * c);
    t.colour.yFromG[c] = rounded(0.587 * 8 * c);
    t.colour.yFromB[c] = rounded(0.114 * 8 * c);
    t.colour.cbFromR[c] = rounded(0.168736 * 4 * c);
    t.colour.cbFromG[c] = rounded(0.331264 * 4 * c);
    t.colour.half[c] = 2 * c;
    t.colour.crFromG[c] = rounded(0.418688 * 4 * c);
    t.colour.crFromB[c] = rounded(0.081312 * 4 * c);
  }
  for (int i = 0; i < kQuantiserSize; ++i) {
    const int level = std::clamp((13 * i - 1664) / 1020, 0, kDitherLuminanceLevels - 1);
    const int error = std::clamp(i - kLumaBias - level * 1020 / 13, -127, 127);
    t.luma[i] = {static_cast<std::uint8_t>(kDitherFirstIndex + level), static_cast<std::uint8_t>(error + kLumaBias)};
  }
  // Cell bounds are tenths of a unit (e.g. -172.8), compared as 10 v.
  for (int j = 0; j < kQuantiserSize; ++j) {
    const int v = j - kChromaOffset, tenths = 10 * v;
    int level = 3, centre = 172;
    if (tenths < -1728) {
      level = 0, centre = -259;
    } else if (tenths < -432) {
      level = 1, centre = -86;
    } else if (tenths <= 864) {
      level = 2, centre = 0;
    }
    t.cb[j] = {static_cast<std::uint8_t>(level * kDitherCbStride), chroma_error(v, centre)};

    level = 3, centre = 218;
    if (tenths < -432) {
      level = 0, centre = -86;
    } else if (tenths <= 432) {
      level = 1, centre = 0;
    } else if (tenths <= 1512) {
      level = 2, centre = 86;
    }
    t.cr[j] = {static_cast<std::uint8_t>(level * kDitherCrStride), chroma_error(v, centre)};
  }
  return t;
}

const Tables& tables() {
  static const Tables instance = build_tables();
  return instance;
}

// The biased errors a pixel leaves: luminance + 128, Cb + 64, Cr + 64.
struct ErrorEntry {
  std::uint8_t luma = kLumaBias, cb = kChromaBias, cr = kChromaBias;
};

// Quantises one pixel with the two neighbour errors it receives; stores its own errors in
// `out` and returns its palette index. Ranges: 8Y (0-2040) plus two luminance errors
// (1-255 each) halves to 0-1275; 4Cb (-510..510) plus two chroma errors (1-127 each) minus 64
// stays within -636..636; both within the quantisers.
std::uint8_t quantise(const Tables& t, Px24 p, ErrorEntry a, ErrorEntry b, ErrorEntry& out) {
  const ColourTables& c = t.colour;
  const int y8 = c.yFromR[p.r] + c.yFromG[p.g] + c.yFromB[p.b];
  const int cb4 = c.half[p.b] - c.cbFromR[p.r] - c.cbFromG[p.g];
  const int cr4 = c.half[p.r] - c.crFromG[p.g] - c.crFromB[p.b];
  const Quantised& l = t.luma[static_cast<std::size_t>((y8 + a.luma + b.luma) >> 1)];
  const Quantised& u = t.cb[static_cast<std::size_t>(cb4 + a.cb + b.cb - 2 * kChromaBias + kChromaOffset)];
  const Quantised& v = t.cr[static_cast<std::size_t>(cr4 + a.cr + b.cr - 2 * kChromaBias + kChromaOffset)];
  out = {l.error, u.error, v.error};
  return static_cast<std::uint8_t>(l.part + u.part + v.part);
}

}  // namespace

void dither_to_palette8(ConstPlane<Px24> src, Plane<Px8> dst) {
  if (dst.empty()) return;
  const Tables& t = tables();
  const auto width = static_cast<std::size_t>(dst.width);
  // Entry j + 1 holds the errors of pixel j of the row done last; entries 0 and width + 1
  // carry the errors into the first pixel of a row in either direction.
  std::vector<ErrorEntry> errors(width + 2);
  std::vector<Px8> indices(width);

  // Prime the error row with the first source row, each pixel seeing its left neighbour twice.
  {
    const std::span<const Px24> row = src.row(0).first(width);
    for (std::size_t j = 0; j < width; ++j) quantise(t, row[j], errors[j], errors[j], errors[j + 1]);
  }

  for (int y = 0; y < dst.height; ++y) {
    const std::span<const Px24> row = src.row(y).first(width);
    if (y % 2 == 0) {
      errors[0] = errors[1];
      for (std::size_t j = 0; j < width; ++j) {
        indices[j].v = quantise(t, row[j], errors[j], errors[j + 1], errors[j + 1]);
      }
    } else {
      errors[width + 1] = errors[width];
      for (std::size_t j = width; j-- > 0;) {
        indices[j].v = quantise(t, row[j], errors[j + 2], errors[j + 1], errors[j + 1]);
      }
    }
    copy_row<Px8>(indices, dst.row(y));
  }
}

std::array<Px24, 256> display_palette8() {
  constexpr double kBlueChroma[4] = {-108.0, -36.0, 0.0, 72.0};
  constexpr double kRedChroma[4] = {-36.0, 0.0, 36.0, 91.0};
  const auto channel = [](double value) { return static_cast<std::uint8_t>(std::clamp(static_cast<int>(value + 0.5), 0, 255)); };
  std::array<Px24, 256> entries{};
  for (int pair = 0; pair < 16; ++pair) {
    const double cb = kBlueChroma[pair % 4] * 0.6;
    const double cr = kRedChroma[pair / 4] * 0.6;
    for (int step = 0; step < kDitherLuminanceLevels; ++step) {
      const double luminance = 255.0 * step / 13.0;
      entries[static_cast<std::size_t>(kDitherFirstIndex + kDitherCbStride * pair + step)] = {
          channel(luminance + 1.772 * cb), channel(luminance - 0.344136 * cb - 0.714136 * cr),
          channel(luminance + 1.402 * cr)};
    }
  }
  return entries;
}

}  // namespace zxr
