// Made-up outlines for building glyph fonts in tests: characters whose metrics and 1-bit rows
// are given, and requests that fail on purpose.
#pragma once

#include <cstring>
#include <map>
#include <span>
#include <vector>

#include "zxr/kernels/glyph_source.h"

namespace zxr {

// One made-up character: its answer and 1-bit rows (each row `bitmap_row_bytes` long).
struct FakeGlyph {
  GlyphOutline outline;
  std::vector<std::uint8_t> bits;
  bool metricsFail = false;
  bool bitmapFail = false;
  GlyphOutline bitmapOutline{};  // what the bitmap request answers, when it differs
  bool bitmapDiffers = false;
};

class FakeSource final : public GlyphSource {
 public:
  std::map<int, FakeGlyph> glyphs;

  bool metrics(int code, GlyphOutline& out) override {
    auto it = glyphs.find(code);
    if (it == glyphs.end() || it->second.metricsFail) return false;
    out = it->second.outline;
    return true;
  }
  bool bitmap(int code, std::span<std::uint8_t> bits, GlyphOutline& out) override {
    auto it = glyphs.find(code);
    if (it == glyphs.end() || it->second.bitmapFail) return false;
    const FakeGlyph& g = it->second;
    if (bits.size() < g.bits.size()) return false;
    std::memcpy(bits.data(), g.bits.data(), g.bits.size());
    out = g.bitmapDiffers ? g.bitmapOutline : g.outline;
    return true;
  }
};

// A glyph whose black box is `width` x `height` sixteenths with the given rows set wholly
// (a row predicate), placed `rise` sixteenths below the ascent.
FakeGlyph block_glyph(UINT width, UINT height, LONG ascent16, LONG rise, auto rowSet) {
  FakeGlyph g;
  g.outline = {width, height, 0, ascent16 - rise, static_cast<LONG>(width)};
  const std::size_t rowBytes = bitmap_row_bytes(width);
  g.bits.assign(rowBytes * height, 0);
  for (UINT y = 0; y < height; ++y) {
    if (!rowSet(y)) continue;
    for (UINT x = 0; x < width; ++x) g.bits[y * rowBytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  }
  return g;
}

}  // namespace zxr
