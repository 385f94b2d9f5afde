// What the page view asks of the panel that holds it: that the panel is up once the view
// stands, where the scroll bars stand, the link or arrow cursor over the page, and a file
// dropped on the view. The panel serves it.
#pragma once

#include "layout/page_layout.h"
#include "win/shellapi.h"
#include "win/types.h"

namespace help {

class HelpViewHost {
 public:
  virtual ~HelpViewHost() = default;

  virtual void SetPanelUp(bool up) = 0;
  // x in pixels, y in lines.
  virtual HelpScroll ScrollPositions() const = 0;
  // Answers the kind set before.
  virtual long SetCursorKind(long kind) = 0;
  virtual void ShowDroppedPage(HDROP drop) = 0;
};

}  // namespace help
