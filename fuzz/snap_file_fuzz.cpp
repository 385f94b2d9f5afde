// Snap files of the capture control's pad: whatever a file's last 80 bytes hold, the settings
// taken from it are within what the control's setters accept, and taking them again changes
// nothing. The file's thumbnail (what follows the 54 header bytes, as the pad lists it) written
// again with those settings gives a whole snap file whose record reads back unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pad/snap_file.h"
#include "pad/snap_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::optional<fotrix::SnapSettingsRecord> record = fotrix::SnapRecordFromBytes(bytes);
  if (!record) {
    if (size >= sizeof(fotrix::SnapSettingsRecord)) std::abort();
    return 0;
  }
  const int max_width = 898 + (data[0] & 15);
  fotrix::SanitizeSnapRecord(*record, max_width, 278);
  const fotrix::SnapSettingsRecord& r = *record;
  if (r.crop_left < 0 || r.crop_right < 0 || r.crop_left + r.crop_right >= max_width) std::abort();
  if (r.crop_top < 0 || r.crop_bottom < 0 || r.crop_top + r.crop_bottom >= 278) std::abort();
  if (r.brightness < -50 || r.brightness > 50 || r.image_width < 1 || r.rotate_mode < 0 || r.rotate_mode > 4) std::abort();
  if (fotrix::SanitizeSnapRecord(*record, max_width, 278)) std::abort();

  const std::span<const std::uint8_t> thumbnail =
      size > 54 ? std::span(data + 54, std::min(size - 54, fotrix::kThumbnailBytes)) : std::span<const std::uint8_t>();
  const std::string written = fotrix::SnapFileBytes(thumbnail, *record);
  if (written.size() != fotrix::kSnapFileBytes || written.compare(0, 2, "BM") != 0) std::abort();
  if (!std::equal(thumbnail.begin(), thumbnail.end(), written.begin() + 54,
                  [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }))
    std::abort();
  const std::optional<fotrix::SnapSettingsRecord> read = fotrix::SnapRecordFromBytes(written);
  if (!read || std::memcmp(&*read, &*record, sizeof *record) != 0) std::abort();
  return 0;
}
