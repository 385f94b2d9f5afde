/*
 * Lays a page out in screen pixels for a printer and prints it one run of lines at a time. Init
 * comes first, since it sets the scale and the printable height that the later steps use. Layout
 * then fills the lines, and Paginate notes the index of each page's first line. PrintPage picks
 * its lines by those indexes, which fit only the latest layout.
 */
#include "print/print_layout.h"

#include <iterator>
#include <string>

#include "display/print_font.h"
#include "win/errors.h"
#include "win/gdi_text.h"

namespace help {

namespace {

// Room above and below the printed lines, in screen pixels.
constexpr long kVerticalMargins = 200;

SIZE TextSize(HDC dc, const std::string& text) {
  SIZE size{0, 0};
  if (!text.empty()) GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size;
}

}  // namespace

HRESULT CPrintLayout::Init(IClassFactory* renderers, const HelpPrintTarget& printer) {
  printer_ = printer;
  // The layout is given the address of the member copy, not of the caller's argument, so the
  // pointer stays good as long as this object lives.
  const HRESULT made = layout_.Init(renderers, &printer_);
  layout_.Reset(static_cast<long>(static_cast<float>(printer_.deviceWidth) / printer_.scaleX),
                static_cast<long>(static_cast<float>(printer_.deviceHeight) / printer_.scaleY));
  // A device height of 6600 at a scale of 6.25 is 1056 screen pixels, which leaves 856 for lines.
  printableHeight_ = static_cast<long>(static_cast<float>(printer_.deviceHeight) / printer_.scaleY) - kVerticalMargins;
  return made;
}

HRESULT CPrintLayout::Layout(const HtmlElementList& elements) {
  const HRESULT laid = layout_.Layout(elements);
  // Done even after a failed layout, so that the page starts match the lines now present and not
  // those of an earlier run.
  Paginate();
  return laid;
}

void CPrintLayout::Paginate() {
  // A page ends where a line's y passes the printable height below the page's first line:
  // every line lands on exactly one page, whatever the lines' heights.
  pageStarts_.clear();
  const auto& lines = layout_.Lines();
  long pageTop = 0;
  std::size_t index = 0;
  for (auto line = lines.begin(); line != lines.end(); ++line, ++index) {
    const long y = line->Position().y;
    // With a printable height of 856, lines at y 0, 400, 860 and 1700 start pages at 0 and 860, as
    // 1700 is only 840 below the second page's top. A height of 0 or less puts every line on one
    // page, and no lines give no pages.
    if (pageStarts_.empty() || (printableHeight_ > 0 && y - pageTop >= printableHeight_)) {
      pageStarts_.push_back(index);
      pageTop = y;
    }
  }
}

void CPrintLayout::PrintHeader(HDC dc, long page) const {
  HFONT font = FontForDC(dc, "Arial", kHeaderFontSize * printer_.scaleY, kHeaderFontSize * printer_.scaleX, 0);
  if (font == nullptr) return;
  const HGDIOBJ previous = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, 0);
  const std::string title = layout_.Title().value_or("");
  const std::string number = std::to_string(page + 1);
  const int inset = static_cast<int>(printer_.scaleX) * static_cast<int>(CPageLayout::kPrintInset);
  const LONG textHeight = TextSize(dc, "0").cy;
  // The title and the fixed line share this height; the page number stands as far above the bottom
  // edge.
  const int top = 3 * textHeight;
  if (!title.empty()) TextOutA(dc, inset, top, title.c_str(), static_cast<int>(title.size()));
  const std::string footer = kFooter;
  const SIZE footerSize = TextSize(dc, footer);
  TextOutA(dc, static_cast<int>(printer_.deviceWidth) - inset - footerSize.cx, top, footer.c_str(),
           static_cast<int>(footer.size()));
  TextOutA(dc, static_cast<int>(printer_.deviceWidth / 2), static_cast<int>(printer_.deviceHeight) - 3 * textHeight,
           number.c_str(), static_cast<int>(number.size()));
  // The earlier font goes back first, because a font must not be deleted while it is selected into
  // a device context.
  SelectObject(dc, previous);
  DeleteObject(font);
}

HRESULT CPrintLayout::PrintPage(HDC dc, long page) {
  // This covers an empty layout too: with no pages every number is out of range, and `line` is
  // never read at the end of the list.
  if (page < 0 || page >= GetPageCount()) return S_FALSE;
  const auto& lines = layout_.Lines();
  auto line = std::next(lines.begin(), static_cast<std::ptrdiff_t>(pageStarts_[static_cast<std::size_t>(page)]));
  const auto end = page + 1 < GetPageCount()
                       ? std::next(lines.begin(), static_cast<std::ptrdiff_t>(pageStarts_[static_cast<std::size_t>(page + 1)]))
                       : lines.end();
  PrintHeader(dc, page);
  // The same y that Paginate took as this page's top. Line positions count from the top of the
  // whole layout, so each line needs it to find its place on the page.
  const long topY = line->Position().y;
  for (; line != end; ++line) {
    const HRESULT printed = line->Print(0, topY, CPageLayout::kPrintInset, dc, printer_.scaleX, printer_.scaleY);
    if (FAILED(printed)) return printed;
  }
  return S_OK;
}

}  // namespace help
