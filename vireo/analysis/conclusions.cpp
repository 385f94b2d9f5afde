#include "analysis/conclusions.h"

#include <cstdio>

#include "vireo/vireo_codes.h"

namespace vireo {

Conclusion ConcludeInitialization(const ModeRecords& records, double maxAllowedRefresh, bool forceNoIdealModes) {
  bool anyAccelerated = false, anyInterlacedOnly = true, anyGoodRefresh = false, anyFast = false, anyIdeal = false;
  for (const auto& record : records) {
    if (!IsPresent(record)) continue;
    anyAccelerated |= IsAccelerated(record);
    anyInterlacedOnly &= record.refreshRating == kRefreshInterlaced;
    anyGoodRefresh |= HasGoodRefresh(record);
    anyFast |= IsFast(record);
    anyIdeal |= IsFullySupported(record);
  }
  const std::string prefix = "Vireo_Initialization = ";
  if (!anyAccelerated) return {VIREO_W_DISPLAY_EMULATED, prefix + "WARNING ;= Only emulation possible"};
  if (anyInterlacedOnly)
    return {VIREO_W_NONSTANDARD_MODE, prefix + "WARNING ;= Display modes using non-standard page flipping or interlace"};
  if (!anyGoodRefresh) {
    char text[128];
    std::snprintf(text, sizeof text, "WARNING ;= Bad monitor refresh rates. None within %f - %f Hz", 45.0,
                  maxAllowedRefresh);
    return {VIREO_W_BAD_REFRESH_RATES, prefix + text};
  }
  if (!anyFast) return {VIREO_W_GRAPHICS_SLOW, prefix + "WARNING ;= Only slow modes available"};
  if (!anyIdeal) return {VIREO_W_NO_IDEAL_MODES, prefix + "WARNING ;= No ideal display modes available"};
  if (forceNoIdealModes) return {VIREO_W_NO_IDEAL_MODES, {}};
  return {0, prefix + "SUCCESSFUL"};
}

}  // namespace vireo
