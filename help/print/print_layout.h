// CPrintLayout: the current page laid out a second time for the printer chosen in the print
// dialog, in screen pixels that the printer's scale turns into device pixels, and cut into pages
// where the lines' y passes the printable height. Each page gets a header line (the title on the
// left, a fixed line on the right) and its number at the bottom.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "layout/page_layout.h"
#include "page/html_element.h"
#include "print/help_printer.h"
#include "win/gdi.h"
#include "win/types.h"

namespace help {

class CPrintLayout final : public HelpPrintPages {
 public:
  // The line at the right end of every page's header.
  static constexpr const char* kFooter = "Printed from the suite's help";
  static constexpr float kHeaderFontSize = 18.0f;

  CPrintLayout(HelpLinkHost* directory, HINSTANCE library) : layout_(directory, nullptr, library) {}

  // Ready for the printer's device context, printable size and scale; the renderers hold the
  // runs' text as on screen.
  HRESULT Init(IClassFactory* renderers, const HelpPrintTarget& printer);
  // Lays the page out and cuts it into pages.
  HRESULT Layout(const HtmlElementList& elements);

  long GetPageCount() const override { return static_cast<long>(pageStarts_.size()); }
  HRESULT PrintPage(HDC dc, long page) override;

  // The title for the job and the header: none without a TITLE element.
  const std::optional<std::string>& Title() const { return layout_.Title(); }
  const CPageLayout& Lines() const { return layout_; }
  // Screen pixels a page holds below its top margin.
  long PrintableHeight() const { return printableHeight_; }
  // The index of each page's first line.
  const std::vector<std::size_t>& PageStarts() const { return pageStarts_; }

 private:
  void Paginate();
  void PrintHeader(HDC dc, long page) const;

  CPageLayout layout_;
  HelpPrintTarget printer_;
  long printableHeight_ = 0;
  std::vector<std::size_t> pageStarts_;
};

}  // namespace help
