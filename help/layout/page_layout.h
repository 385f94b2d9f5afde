// CPageLayout: a parsed help page laid out for the page view. Text is word-wrapped into lines
// of runs, each run rendered once; images, picons and rules become bevelled frames cut into
// line-high slices with text flowing on their right; links leave anchors. The layout then draws
// the visible lines into the view's bitmap and says which link lies under a point.
#pragma once

#include <list>
#include <memory>
#include <optional>
#include <string>

#include "ctlkit/com_ref.h"
#include "ctlkit/text_renderer.h"
#include "display/layout_line.h"
#include "display/link_host.h"
#include "layout/picture_cache.h"
#include "layout/run_measure.h"
#include "foundation/dib.h"
#include "page/html_element.h"
#include "win/types.h"

namespace help {

// A placed image, picon or rule: its frame, its picture and the bevelled image it draws from
// (both held from the caches while the layout lives), and its slices.
struct CPictureItem {
  CPictureFrame frame;
  std::shared_ptr<const HelpPicture> picture;
  std::shared_ptr<const Dib> bevel;
  std::list<CPictureSlice> slices;
};

// Where the view shows the page: x in pixels, y in whole lines.
struct HelpScroll {
  long x = 0;
  long lines = 0;
};

class CPageLayout {
 public:
  // Every margin of the page view, in pixels.
  static constexpr long kInset = 6;
  static constexpr long kLineHeight = 15;
  static constexpr long kFontSize = 15;

  // `directory` and `panel` are where link clicks go (null on a printer or in a dump); `library`
  // is the module whose version block gives a FIELD its build label.
  CPageLayout(HelpLinkHost* directory, HWND panel, HINSTANCE library = nullptr)
      : directory_(directory), panel_(panel), library_(library) {}
  CPageLayout(const CPageLayout&) = delete;
  CPageLayout& operator=(const CPageLayout&) = delete;

  // On paper: a margin of 100 all round, lines 20 high, text measured with the printer's fonts.
  static constexpr long kPrintInset = 100;
  static constexpr long kPrintLineHeight = 20;
  static constexpr float kPrintFontSize = 20.0f;

  // Makes the body and space renderers from the text-renderer class object; without one no text
  // is laid out, but pictures still are. Returns the result of making the space renderer. With a
  // printer the page is laid out for paper: black text, grey links, white ground, no rules and
  // no widening, words measured on the printer.
  HRESULT Init(IClassFactory* renderers, const HelpPrintTarget* printer = nullptr);
  // The page view's size: the document starts as wide as the view. On paper the view is the
  // printable area in screen pixels.
  void Reset(long viewWidth, long viewHeight);
  HRESULT Layout(const HtmlElementList& elements);

  // Draws the lines that fall into `band` (view coordinates) at the scroll position.
  void Draw(Dib& target, const RECT& band, HelpScroll scroll) const;
  // The kind of the first anchor under `point` (view coordinates); with `click` its action runs.
  HelpLinkKind HitTest(POINT point, bool click, UINT mouseMessage, HelpScroll scroll) const;

  bool ForPrinter() const { return printer_.dc != nullptr; }
  long DocumentWidth() const { return documentWidth_; }
  long DocumentBottom() const { return documentBottom_; }
  long LineCount() const { return lineCount_; }
  const std::list<CLayoutLine>& Lines() const { return lines_; }
  const std::list<CPictureItem>& Pictures() const { return pictures_; }
  const std::optional<std::string>& Title() const { return title_; }
  COLORREF BackgroundColour() const { return background_; }
  bool VerticalBarShown() const { return verticalBar_; }
  bool HorizontalBarShown() const { return horizontalBar_; }

 private:
  CLayoutLine& Current() { return *current_; }
  void WidenPage(long width);
  bool NextLine();
  void BreakLine();
  void ApplyBreak(const HtmlBreakAttributes& attributes);
  void LayOutText(const HtmlElement& element, const std::string& text);
  // An image element, a picon (an empty tile; picons are not loaded) and a horizontal rule each
  // become a bevelled frame placed by PlaceFrame.
  void PlaceImage(const HtmlElement& element, const HtmlImageAttributes& image);
  void PlacePicon(const HtmlElement& element);
  void PlaceRule();
  void PlaceFrame(long width, long height, long hspace, long vspace, const HtmlElement* element,
                  std::int32_t link, COLORREF first, COLORREF second,
                  std::shared_ptr<const HelpPicture> picture = nullptr);
  void Finish();
  SIZE MeasureOnPrinter(const std::string& text, long start, long count, long style) const;
  long LineHeight() const { return ForPrinter() ? kPrintLineHeight : kLineHeight; }
  std::list<CLayoutLine>::const_iterator FirstVisible(long lines) const;

  HelpLinkHost* directory_;
  HWND panel_;
  HINSTANCE library_;
  HelpPrintTarget printer_;
  HelpPieceWidths pieceWidths_;
  HelpBevelStyle bevelStyle_;
  ctlkit::ComRef<IClassFactory> renderers_;
  ctlkit::ComRef<INorvTextRenderer> body_;
  ctlkit::ComRef<INorvTextRenderer> runSize_;  // sizes whole runs as they will be drawn
  ctlkit::ComRef<INorvTextRenderer> space_;

  COLORREF text_ = 0;
  COLORREF link_ = 0xADFF2F;
  COLORREF background_ = 0x808080;
  COLORREF colour_ = 0;
  HelpFontRecord spaceFont_;

  long documentWidth_ = 0;
  long documentBottom_ = 0;
  long viewWidth_ = 0;
  long viewHeight_ = 0;
  long inset_ = kInset;
  long marginLeft_ = kInset;
  long marginRight_ = 0;
  long leftIndent_ = kInset;
  long rightLimit_ = 0;
  long lineCount_ = 0;
  bool verticalBar_ = false;
  bool horizontalBar_ = false;

  std::list<CLayoutLine> lines_;
  std::list<CLayoutLine>::iterator current_;
  std::list<CLayoutLine>::iterator pending_;
  bool hasPending_ = false;
  POINT pen_{static_cast<LONG>(kInset), 0};
  std::list<CPictureItem> pictures_;
  std::optional<std::string> title_;
};

}  // namespace help
