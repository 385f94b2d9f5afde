// The virtual desktop: nothing to drive; windows exist in the tree and are composed on request.
#include "display/display.h"

namespace norv::platform::display {

namespace {

class HeadlessDisplay final : public Display {
 public:
  const char* name() const override { return "headless"; }
};

}  // namespace

std::unique_ptr<Display> create_headless_display() { return std::make_unique<HeadlessDisplay>(); }

}  // namespace norv::platform::display
