#include "display/print_font.h"

#include <cmath>
#include <cstring>

#include "page/html_element.h"
#include "win/gdi_text.h"

namespace help {

namespace {

// Strike-out has no HtmlStyle bit of its own on screen; on paper it is style bit 8.
constexpr long kStyleStrikeOut = 8;

}  // namespace

HFONT FontForDC(HDC dc, const char* face, float height, float width, long style) {
  if (dc == nullptr || face == nullptr) return nullptr;
  const int saved = SaveDC(dc);
  // Sizes are worked out in device units: no transform or origin of the caller's may count.
  SetGraphicsMode(dc, GM_ADVANCED);
  ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  POINT size{static_cast<LONG>(std::lround(width)), static_cast<LONG>(std::lround(height))};
  DPtoLP(dc, &size, 1);
  LOGFONTA logical{};
  logical.lfHeight = -std::abs(size.y);
  logical.lfWeight = (style & kStyleBold) != 0 ? FW_BOLD : 0;
  logical.lfItalic = (style & kStyleItalic) != 0 ? 1 : 0;
  logical.lfUnderline = (style & kStyleUnderline) != 0 ? 1 : 0;
  logical.lfStrikeOut = (style & kStyleStrikeOut) != 0 ? 1 : 0;
  std::strncpy(logical.lfFaceName, face, sizeof logical.lfFaceName - 1);
  HFONT font = CreateFontIndirectA(&logical);
  if (font != nullptr && width != 0.0f && size.y != 0) {
    // The face's own average width, stretched by the ratio of the two sizes.
    const HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICA metrics{};
    const BOOL measured = GetTextMetricsA(dc, &metrics);
    SelectObject(dc, previous);
    if (measured) {
      logical.lfWidth = static_cast<LONG>(std::lround(std::abs(size.x) * static_cast<double>(metrics.tmAveCharWidth) /
                                                      std::abs(size.y)));
      if (HFONT stretched = CreateFontIndirectA(&logical)) {
        DeleteObject(font);
        font = stretched;
      }
    }
  }
  RestoreDC(dc, saved);
  return font;
}

}  // namespace help
