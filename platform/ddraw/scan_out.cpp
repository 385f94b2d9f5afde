#include "ddraw/scan_out.h"

#include <algorithm>

#include "ddraw/display_modes.h"
#include "ddraw/surface.h"
#include "norv/vertical_blank.h"

namespace norv::ddraw {

void ScanOut::end() {
  std::lock_guard guard(lock_);
  surface_ = nullptr;
}

bool ScanOut::interrupt_at(std::int64_t& at_ns) {
  std::lock_guard guard(lock_);
  if (!surface_) return false;
  // A blank the writer ran through is due at once, as of that blank.
  const std::int64_t latest = latest_vertical_blank().at_ns;
  at_ns = latest > shown_through_ns_ ? latest : next_vertical_blank();
  return true;
}

void ScanOut::interrupted(std::int64_t at_ns) {
  std::lock_guard guard(lock_);
  shown_through_ns_ = std::max(shown_through_ns_, at_ns);
  if (surface_) surface_->scan_out(lock_serial_, at_ns);
}

}  // namespace norv::ddraw
