/*
 * Gives a device context a drawing budget sized to its surface for the lifetime of one object,
 * counts the records admitted or skipped under it, and then puts the earlier budget back.
 */
#include "gdi/playback_budget.h"

#include <algorithm>
#include <cstdio>

#include "gdi/dc.h"
#include "win/debug.h"

namespace norv::gdi {

PlaybackBudget::PlaybackBudget(HDC dc) : dc_(dc_get(dc)) {
  if (!dc_) return;
  const Surface surface = dc_->surface();
  const long long area = surface.pixels.valid()
                             ? static_cast<long long>(surface.pixels.width) * surface.pixels.height
                             : 0;
  // An invalid surface has area 0 and still gets the least budget.
  units_ = std::max(area * kPlaybackWorkPerPixel, kPlaybackLeastWork);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  units_ = std::min(units_, kPlaybackMostWork);
#endif
  // Must be read before set overwrites it, as the destructor restores it.
  previous_ = dc_->budget.left();
  dc_->budget.set(units_);
}

PlaybackBudget::~PlaybackBudget() {
  if (dc_) dc_->budget.set(previous_);
}

bool PlaybackBudget::admit() {
  // Without a context there is no budget, so every record is admitted.
  if (dc_ && dc_->budget.spent()) {
    ++skipped_;
    return false;
  }
  ++played_;
  return true;
}

void PlaybackBudget::report(const char* kind) const {
  if (skipped_ == 0) return;
  char line[200];
  std::snprintf(line, sizeof line, "%s: drawing stopped after %zu records, %zu skipped: the budget of %lld pixel writes is spent\n",
                kind, played_, skipped_, units_);
  OutputDebugStringA(line);
}

}  // namespace norv::gdi
