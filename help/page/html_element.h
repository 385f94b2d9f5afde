// One entry of a parsed help page: a run of text, a break, an image, a picon, the title or a
// field, a margin or the page's colours, with the style and link in force where it was made.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "win/types.h"

namespace help {

enum HtmlElementType : std::int32_t {
  kElementBreak = 0,
  kElementText = 1,
  kElementImage = 2,
  kElementPicon = 3,
  kElementTitleOrField = 4,
  kElementMargin = 5,
  kElementPageSettings = 6,
  kElementUnshownText = 8,
};
// The pending type while text is dropped: after a break until the next P or heading.
inline constexpr std::int32_t kPendingDropText = 9;

enum HtmlSubKind : std::int32_t {
  kSubParagraph = 0,
  kSubHeading = 1,
  kSubTitle = 4,
  kSubHtml = 5,
  kSubHead = 6,
  kSubBody = 7,
  kSubMeta = 8,
  kSubStyled = 9,
  kSubField = 10,
};

enum HtmlStyle : std::int32_t { kStyleBold = 1, kStyleItalic = 2, kStyleUnderline = 4 };

enum HtmlLinkKind : std::int32_t {
  kLinkNone = 0,
  kLinkHref = 1,
  kLinkPicon = 3,
  kLinkView = 4,
  kLinkProgram = 5,
  kLinkNamed = 6,  // an A tag without a target: its text is never shown
};

// Largest width, height or spacing a page may ask of a picture, in pixels.
inline constexpr long kLargestImageMeasure = 4096;

struct HtmlBodyAttributes {
  std::optional<std::string> background;  // the picture's name, upper case; kept, not drawn
  COLORREF text = 0;
  COLORREF link = 0xADFF2F;
  COLORREF bgcolor = 0x808080;
};

// Break kinds: a line break or the end of a paragraph leaves a line of its own; a heading's
// end only ends the heading's line.
inline constexpr std::int32_t kBreakLine = 1;
inline constexpr std::int32_t kBreakRule = 2;
inline constexpr std::int32_t kBreakLineEnd = 3;

struct HtmlBreakAttributes {
  std::int32_t kind = kBreakLine;  // kBreakLine, kBreakRule or kBreakLineEnd
  std::int32_t clear = 0;  // 0 none, 1 LEFT, 2 RIGHT, 3 ALL
};

struct HtmlImageAttributes {
  std::string source;  // upper case
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t hspace = 0;
  std::int32_t vspace = 0;
  std::int32_t align = 0;  // 0 left, 1 CENTER, 2 RIGHT
};

struct HtmlMarginAttributes {
  std::int32_t indent = 0;
  bool unset = false;
};

using HtmlAttributes =
    std::variant<std::monostate, HtmlBodyAttributes, HtmlBreakAttributes, HtmlImageAttributes, HtmlMarginAttributes>;

struct HtmlElement {
  std::optional<std::string> text;    // Windows-1252 bytes; loaded for text runs and the title
  std::optional<std::string> target;  // the link's target as written, or a picon's name
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  std::int32_t type = 0;
  std::int32_t subkind = 0;
  std::int32_t heading = 0;
  std::int32_t style = 0;
  std::int32_t link = 0;
  HtmlAttributes attributes;
};

using HtmlElementList = std::vector<HtmlElement>;

}  // namespace help
