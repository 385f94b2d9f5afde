// Snap files of the capture control's pad: whatever a file's last 80 bytes hold, the settings
// taken from it are within what the control's setters accept, and taking them again changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "pad/snap_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::optional<fotrix::SnapSettingsRecord> record = fotrix::SnapRecordFromBytes(bytes);
  if (!record) {
    if (size >= sizeof(fotrix::SnapSettingsRecord)) std::abort();
    return 0;
  }
  const int max_width = size > 0 ? 898 + (data[0] & 15) : 898;
  fotrix::SanitizeSnapRecord(*record, max_width, 278);
  const fotrix::SnapSettingsRecord& r = *record;
  if (r.crop_left < 0 || r.crop_right < 0 || r.crop_left + r.crop_right >= max_width) std::abort();
  if (r.crop_top < 0 || r.crop_bottom < 0 || r.crop_top + r.crop_bottom >= 278) std::abort();
  if (r.brightness < -50 || r.brightness > 50 || r.image_width < 1 || r.rotate_mode < 0 || r.rotate_mode > 4) std::abort();
  if (fotrix::SanitizeSnapRecord(*record, max_width, 278)) std::abort();
  return 0;
}
