// Where the page view finds the page it draws and the links it hit-tests: the screen layout of
// the shown page, which the page directory makes afresh for each page and each size.
#pragma once

namespace help {

class CPageLayout;

class HelpLayoutSource {
 public:
  virtual ~HelpLayoutSource() = default;

  // Null while no page is laid out for the view.
  virtual const CPageLayout* Layout() const = 0;
};

}  // namespace help
