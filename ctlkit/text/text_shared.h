// What every text renderer of the process shares: the oversampling factor the display allows,
// the font cache and the render context. The cache's lock and the context's lock are each taken
// alone, and only ever after a renderer's own lock.
#pragma once

#include <array>
#include <cstdint>
#include <forward_list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "foundation/dib.h"
#include "win/gdi.h"
#include "win/gdi_text.h"

namespace ctlkit::text {

// Read once from the desktop: below 8 bits per pixel text is drawn hard-edged at the target
// size (factor 1), and onto devices as plain text.
struct DisplayTraits {
  int factor;
  bool low_colour;
};
const DisplayTraits& Display();

// The longest face a font record keeps; longer faces are looked up and made by this prefix, so
// they find their record again.
inline constexpr std::size_t kMaxFaceLength = 63;
// Heights beyond this are no font: no caption needs them, and the one-bit buffer grows with them.
inline constexpr long kMaxFontHeight = 0x7FFF;

class FontCache {
 public:
  FontCache() = default;
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // The process's font for face, height and style, made on first use; null for an empty face
  // or a font that cannot be made.
  HFONT GetFont(const char* face, long height, long style);
  // The extent of `count` bytes of `text` in that font; false without a font or device context.
  bool MeasureWithFont(const char* face, long height, long style, const char* text, long count, SIZE* out);
  // Deletes every font and the device context (the library is unloading).
  void Release();

 private:
  struct Record {
    HFONT font;
    long height;
    long style;
    std::string face;
    // Texts measured in the font: controls measure their text at every layout, and a font's
    // extents never change.
    std::unordered_map<std::string, SIZE> extents;
  };
  Record* FindOrMake(const char* face, long height, long style);

  std::mutex lock_;
  std::forward_list<Record> records_;
  HDC dc_ = nullptr;
};
FontCache& TheFontCache();

// The reduction weights: for each pair of window rows (i and 15 - i weigh alike), each half of
// the 16-sample row, and each byte of eight samples (bit 7 leftmost), the scaled weight sum.
using FilterTables = std::array<std::array<std::array<std::int32_t, 256>, 2>, 8>;
const FilterTables& Filter();
// What the weights of a full window add up to, the top of the coverage scale.
inline constexpr std::int32_t kFullCoverage = 16777215;

class RenderContext {
 public:
  RenderContext() = default;
  RenderContext(const RenderContext&) = delete;
  RenderContext& operator=(const RenderContext&) = delete;

  // Writes `text` in `font` (made at `factor` times the target size, 8 or 1) into the shared
  // one-bit buffer and reduces it into the 8-bit `mask`, whose size is the target size.
  HRESULT RenderMask(HFONT font, std::string_view text, int factor, Dib& mask);
  // Deletes the buffer and the device context (the library is unloading).
  void Release();

 private:
  HRESULT EnsureSection(LONG width, LONG height);
  // Image row `y` of the buffer counted from the top.
  const BYTE* SampleRow(LONG y) const { return bits_ + std::size_t(height_ - 1 - y) * std::size_t(row_bytes_); }

  std::mutex lock_;
  HDC dc_ = nullptr;
  HBITMAP section_ = nullptr;
  BYTE* bits_ = nullptr;
  LONG width_ = -1;
  LONG height_ = -1;
  LONG row_bytes_ = 0;
};
RenderContext& TheRenderContext();

}  // namespace ctlkit::text
