// The display list of a laid-out page: lines of text runs, each run with its own rendered text,
// at most one slice of a bevelled picture per line, and the anchors that lie on the line. Each
// item draws itself into the page bitmap or onto a printer.
#pragma once

#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ctlkit/com_ref.h"
#include "ctlkit/text_renderer.h"
#include "display/anchors.h"
#include "display/link_host.h"
#include "foundation/dib.h"
#include "page/html_element.h"
#include "win/types.h"

namespace help {

// The font, colour and alpha a run is drawn with.
struct HelpFontRecord {
  std::string face = "Arial";
  long size = 15;
  long style = 0;  // HtmlStyle bits
  COLORREF colour = 0;
  unsigned long alpha = 255;
};

// Where a picture sits on the page and the bevelled image it is drawn from (owned elsewhere).
struct CPictureFrame {
  long marginX = 0;
  long marginY = 0;
  RECT frame{0, 0, 0, 0};
  const Dib* bevel = nullptr;

  // Places a width x height picture with its spacing at the left margin of the line at `lineY`,
  // cut at the right margin; a bordered (linked) picture gets a border round it. Returns the size
  // of the bevelled image the frame is drawn from.
  SIZE Place(long width, long height, long hspace, long vspace, long lineY, long leftMargin, long rightMargin,
             bool bordered);
};

// One line-high band of a picture frame.
struct CPictureSlice {
  RECT rect{0, 0, 0, 0};
  const CPictureFrame* frame = nullptr;

  // Copies the band of the bevel image into `page`, its bottom edge at the line's place.
  void Draw(long scrollX, long topY, Dib& page) const;
  // StretchBlt's the band onto a printer; E_FAIL when a step fails.
  HRESULT Print(long originX, long originY, long offsetX, long offsetY, HDC dc, float scaleX, float scaleY) const;
};

class CTextRunItem {
 public:
  // Keeps `text` in its renderer with `font`; a renderer that refuses the text keeps nothing to
  // draw.
  CTextRunItem(ctlkit::ComRef<INorvTextRenderer> renderer, std::string_view text, SIZE size,
               const HelpFontRecord& font, POINT at);

  // Blends the rendered text into `page` unless the run lies left of the scroll position.
  void Draw(long scrollX, long topY, Dib& page) const;
  // Writes the run's text with an "Arial" font 20 units high, scaled; E_FAIL when the text
  // cannot be read back from the renderer.
  HRESULT Print(long originX, long originY, long offsetX, long offsetY, HDC dc, float scaleX, float scaleY) const;

  // The run's text as its renderer keeps it ("" when it has none).
  std::string Text() const;
  const RECT& Rect() const { return rect_; }
  SIZE Size() const { return size_; }
  long Style() const { return style_; }
  COLORREF Colour() const { return colour_; }
  // Whether the renderer took the run's text.
  bool HasText() const { return hasText_; }

 private:
  ctlkit::ComRef<INorvTextRenderer> renderer_;
  SIZE size_;
  RECT rect_;
  // Read back from the renderer for each print; grows once to the longest text.
  mutable std::vector<char> printBuffer_ = std::vector<char>(1024);
  long style_;
  COLORREF colour_;
  bool hasText_ = false;
  // The text is rendered when the run is first drawn, so that laying out a long page renders
  // only what is shown; afterwards drawing blends the kept mask.
  enum class Mask { kNotYet, kReady, kFailed };
  mutable Mask mask_ = Mask::kNotYet;
};

class CLayoutLine {
 public:
  static constexpr long kInitialHeight = 14;

  CLayoutLine(long x, long y) : position_{static_cast<LONG>(x), static_cast<LONG>(y)} {}

  // Adds a run at the pen, made by `renderers` (the layout's shared text-renderer class
  // object); a run of an HREF, VIEW or PROG element also adds an anchor over it. The pen moves
  // right by the run's width. E_FAIL when no renderer can be made.
  HRESULT AddTextRun(IClassFactory* renderers, std::string_view text, SIZE size, const HelpFontRecord& font,
                     const HtmlElement* element, HelpLinkHost* directory, HWND panel);
  // Keeps the slice; a linked element adds an anchor over the slice, moved down by the line's
  // height.
  void SetPictureSlice(const CPictureSlice* slice, const HtmlElement* element, HelpLinkHost* directory, HWND panel);

  void Draw(long scrollX, long topY, Dib& page) const;
  // The slice, then each run; a slice that fails ends the line with its failure.
  HRESULT Print(long originX, long originY, long topOffset, HDC dc, float scaleX, float scaleY) const;

  POINT Position() const { return position_; }
  void SetX(long x) { position_.x = static_cast<LONG>(x); }
  long Height() const { return height_; }
  void SetHeight(long height) { height_ = height; }
  bool IsOpen() const { return open_; }
  void Close() { open_ = false; }
  const std::list<CTextRunItem>& Runs() const { return runs_; }
  const CAnchorList* Anchors() const { return anchors_ ? &*anchors_ : nullptr; }
  const CPictureSlice* Slice() const { return slice_; }

 private:
  CAnchorList& AnchorsFor(HelpLinkHost* directory, HWND panel);

  POINT position_;
  long height_ = kInitialHeight;
  bool open_ = true;
  std::list<CTextRunItem> runs_;
  std::optional<CAnchorList> anchors_;
  const CPictureSlice* slice_ = nullptr;
};

}  // namespace help
