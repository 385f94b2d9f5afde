// The link anchors of a laid-out page: where a click on the page view goes, and what it does.
#pragma once

#include <cstdint>
#include <vector>

#include "display/link_host.h"
#include "page/html_element.h"
#include "win/types.h"

namespace help {

enum class HelpLinkKind : std::int32_t { Href = 0, Picon = 1, View = 2, Program = 3, None = 4 };

// The anchor kind of an element's link kind (None for text that links nowhere).
HelpLinkKind AnchorKindFor(std::int32_t elementLink);

// Both edges are inside.
struct AnchorRect {
  long left = 0;
  long top = 0;
  long right = 0;
  long bottom = 0;
  bool Holds(long x, long y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

struct CAnchorItem {
  AnchorRect rect;
  HelpLinkKind kind = HelpLinkKind::None;
  const HtmlElement* element = nullptr;

  // What a mouse message on the anchor does: an HREF loads its page through `directory` and posts
  // HSM_SHOWPAGE, VIEW and PROG keep the target and post HSM_OPENVIEWER or HSM_RUNPROGRAM, a picon
  // sends its name to `panel` on a press or a double click. A target too long for the 256-byte
  // link buffer is refused (nothing happens) rather than cut. Without a directory (on the printer)
  // only picons answer. Always 0.
  LRESULT OnClick(UINT mouseMessage, HelpLinkHost* directory, HWND panel) const;
};

class CAnchorList {
 public:
  // `directory` is null on the printer, where clicks do nothing; `panel` gets the messages.
  CAnchorList(HelpLinkHost* directory, HWND panel) : directory_(directory), panel_(panel) {}

  void Add(const AnchorRect& rect, HelpLinkKind kind, const HtmlElement* element);
  const std::vector<CAnchorItem>& Items() const { return anchors_; }
  // The first anchor added that holds the point, or null.
  const CAnchorItem* FindAt(long x, long y) const;
  // `anchor`'s OnClick with this list's directory and panel.
  LRESULT OnClick(const CAnchorItem& anchor, UINT mouseMessage) const;

 private:
  std::vector<CAnchorItem> anchors_;
  HelpLinkHost* directory_;
  HWND panel_;
};

}  // namespace help
