// What the error reporter asks of the page directory: a message shown as a page in the help
// window, and the report flag that keeps the history buttons greyed until a new page is asked
// for. The directory serves it.
#pragma once

#include <string_view>

#include "win/types.h"

namespace help {

class HelpMessagePages {
 public:
  virtual ~HelpMessagePages() = default;

  virtual void SetReported(bool reported) = 0;
  virtual HRESULT ShowMessagePage(std::string_view title, std::string_view text) = 0;
};

}  // namespace help
