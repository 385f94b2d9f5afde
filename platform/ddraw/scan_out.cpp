#include "ddraw/scan_out.h"

#include "ddraw/display_modes.h"
#include "ddraw/surface.h"

namespace norv::ddraw {

void ScanOut::end() {
  std::lock_guard guard(lock_);
  surface_ = nullptr;
}

bool ScanOut::interrupt_at(std::int64_t& at_ns) {
  std::lock_guard guard(lock_);
  if (!surface_) return false;
  at_ns = next_vertical_blank();
  return true;
}

void ScanOut::interrupted(std::int64_t at_ns) {
  std::lock_guard guard(lock_);
  if (surface_) surface_->scan_out(lock_serial_, at_ns);
}

}  // namespace norv::ddraw
