/*
 * Asks Windows GDI for glyph outlines as one-bit bitmaps at sixteen times the wanted size, and
 * counts the set bits that fall in a pixel. with_system_glyphs sets up a memory device context
 * with the font selected and lends the builder a SystemGlyphs over it. Context, font and source
 * end when the builder returns, so the source must not be kept.
 */
#include "zxr/kernels/glyph_source.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "norv/glyph_outline.h"
#include "zxr/zxr_result.h"

namespace zxr {

namespace {

// A glyph reaching above the ascent gives a negative rise; plain division would turn -1 / 16 into
// 0 and place it one row too low.
static_assert(floor_div16(-1) == -1 && floor_mod16(-1) == 15 && floor_div16(17) == 1 && floor_mod16(17) == 1);

// Set bits per byte value. A constant table: font builds on several threads share it without
// rewriting it.
constexpr std::array<std::uint8_t, 256> kBitCount = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    unsigned n = 0;
    for (unsigned v = b; v != 0; v >>= 1) n += v & 1;
    table[b] = static_cast<std::uint8_t>(n);
  }
  return table;
}();

// FIXED holds its fraction before its whole part, so {0, 1} is 1.0 and outlines are not scaled.
constexpr MAT2 kIdentity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};

constexpr int kByteCodes = 256;

// Byte codes are asked in the font's code page; characters beyond them by themselves.
DWORD glyph_outline(HDC dc, int code, UINT format, GLYPHMETRICS* gm, DWORD size, void* buffer) {
  if (code < kByteCodes) return GetGlyphOutlineA(dc, static_cast<UINT>(code), format, gm, size, buffer, &kIdentity);
  if (code > 0xFFFF) return GDI_ERROR;
  return GetGlyphOutlineW(dc, static_cast<UINT>(code), format, gm, size, buffer, &kIdentity);
}

GlyphOutline outline_of(const GLYPHMETRICS& gm) {
  return {gm.gmBlackBoxX, gm.gmBlackBoxY, gm.gmptGlyphOrigin.x, gm.gmptGlyphOrigin.y, gm.gmCellIncX};
}

// The outlines of the font selected into a private memory device context.
class SystemGlyphs final : public GlyphSource {
 public:
  explicit SystemGlyphs(HDC dc) : dc_(dc) {}

  bool metrics(int code, GlyphOutline& out) override {
    GLYPHMETRICS gm{};
    if (glyph_outline(dc_, code, GGO_METRICS, &gm, 0, nullptr) == GDI_ERROR) {
      return false;
    }
    out = outline_of(gm);
    return true;
  }

  bool bitmap(int code, std::span<std::uint8_t> bits, GlyphOutline& out) override {
    GLYPHMETRICS gm{};
    // An empty buffer is refused here because GDI, given none, returns the size it needs, which
    // would pass for success.
    if (bits.empty() || glyph_outline(dc_, code, GGO_BITMAP, &gm, static_cast<DWORD>(bits.size()),
                                                     bits.data()) == GDI_ERROR) {
      return false;
    }
    out = outline_of(gm);
    return true;
  }

 private:
  HDC dc_;
};

struct DcDeleter {
  void operator()(HDC dc) const { DeleteDC(dc); }
};
struct FontDeleter {
  void operator()(HFONT font) const { DeleteObject(font); }
};
using UniqueDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;
using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

// Keeps a font selected into a device context for its lifetime.
class Selection {
 public:
  Selection(HDC dc, HFONT font) : dc_(dc), old_(SelectObject(dc, font)) {}
  ~Selection() {
    if (ok()) SelectObject(dc_, old_);
  }
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;
  bool ok() const { return old_ != nullptr && old_ != reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(GDI_ERROR)); }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

}  // namespace

unsigned OutlineCells::count(LONG row, LONG column, LONG rowsCounted) const {
  // With phase 2 and 16 rows counted, pixel row 0 reads bitmap rows 0 to 13 and pixel row 1 reads
  // 14 to 29. Rows outside the bitmap count as uncovered.
  const LONG first = std::max<LONG>(0, 16 * row - phase_);
  const LONG end = std::min<LONG>(rows_, 16 * row - phase_ + rowsCounted);
  const std::size_t byte = static_cast<std::size_t>(column) * 2;
  unsigned n = 0;
  for (LONG k = first; k < end; ++k) {
    const std::uint8_t* line = bits_.data() + static_cast<std::size_t>(k) * rowBytes_;
    n += kBitCount[line[byte]] + kBitCount[line[byte + 1]];
  }
  return n;
}

LONG system_font_weight(LONG weight) {
  switch (weight) {
    case 25: return FW_THIN;
    case 50: return FW_NORMAL;
    case 75: return FW_BOLD;
    // Other values are taken as hundreds, so 4 becomes 400.
    default: return weight * 100;
  }
}

LOGFONTA describe_glyph_font(const char* faceName, LONG height, LONG weight) {
  LOGFONTA description{};
  // A positive height asks for the cell height: 12 pixels become 192, and one bitmap bit is a
  // sixteenth of a pixel each way.
  description.lfHeight = height * 16;
  description.lfWeight = system_font_weight(weight);
  description.lfCharSet = ANSI_CHARSET;
  // Copying at most LF_FACESIZE - 1 characters keeps the last zero of the cleared structure, so a
  // long name is cut but still terminated.
  if (faceName != nullptr) std::strncpy(description.lfFaceName, faceName, LF_FACESIZE - 1);
  return description;
}

HRESULT with_system_glyphs(const char* faceName, LONG height, LONG weight,
                           const std::function<HRESULT(GlyphSource& glyphs, LONG ascent16)>& build) {
  UniqueDc dc(CreateCompatibleDC(nullptr));
  if (!dc) return ZXR_E_FONT_DC;
  const LOGFONTA description = describe_glyph_font(faceName, height, weight);
  UniqueFont systemFont(CreateFontIndirectA(&description));
  if (!systemFont) return ZXR_E_FONT_CREATE;
  // Declared after the context and the font so that it is destroyed first, deselecting the font
  // before either handle is deleted.
  Selection selection(dc.get(), systemFont.get());
  if (!selection.ok()) return ZXR_E_FONT_SELECT;
  TEXTMETRICA tm{};
  if (!GetTextMetricsA(dc.get(), &tm)) return ZXR_E_FONT_SELECT;
  SystemGlyphs glyphs(dc.get());
  return build(glyphs, tm.tmHeight - tm.tmDescent);
}

}  // namespace zxr
