// What a clicked link of a laid-out page asks of the page directory that laid it out: an HREF
// makes its page the pending one, a VIEW or PROG link leaves its target for the panel window
// to open or start. The anchors, the lines and the layouts know the directory only through
// this; the directory serves it, tests give a recording host.
#pragma once

#include <string_view>

#include "win/types.h"

namespace help {

class HelpLinkHost {
 public:
  virtual ~HelpLinkHost() = default;

  // Makes `path` the page the panel window shows on HSM_SHOWPAGE; E_FAIL for a path that cannot
  // be a page.
  virtual HRESULT LoadPage(std::string_view path) = 0;
  // Keeps the target of a VIEW or PROG link for HSM_OPENVIEWER or HSM_RUNPROGRAM.
  virtual HRESULT SetLinkTarget(std::string_view target) = 0;
};

}  // namespace help
