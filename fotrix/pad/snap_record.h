// The settings a snap was processed with, kept in the last 80 bytes of its snap file so that
// reopening the snap processes its raw frame the same way again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fotrix {

#pragma pack(push, 1)
struct SnapSettingsRecord {
  std::int32_t brightness, contrast, saturation, tint, gamma, sharpness, red, green, blue;  // -50..50
  std::int16_t negative;
  std::int16_t crop_top, crop_right, crop_left, crop_bottom;
  std::int16_t crop_frame_on;  // 1 when the panel's crop control is on
  std::int16_t image_width, image_height;
  std::int16_t rotate_mode, rotate_rise, rotate_run;
  std::int16_t image_bit_depth;
  std::int16_t process_filter;
  std::int16_t reserved;  // written as 0
  std::int32_t handle1_x, handle1_y, handle2_x, handle2_y;  // the power preview's rotation line
};
#pragma pack(pop)
static_assert(sizeof(SnapSettingsRecord) == 80);

// The record at the end of a snap file (the file shared for reading), or of a snap file's bytes;
// nothing when the file is shorter or cannot be read.
std::optional<SnapSettingsRecord> ReadSnapRecord(const std::string& path);
std::optional<SnapSettingsRecord> SnapRecordFromBytes(std::string_view file_bytes);

// Brings a record read from a file within what the control's setters take, so that reopening a
// damaged or hostile snap file never hands the device settings it would refuse or choke on: the
// nine processing values to -50..50, each crop to 0 and every opposite pair below the device's
// largest crop (`max_crop_width`, `max_crop_height`; the second of a pair gives way first), sizes
// to at least 1, the rotation mode to 0..4 (else none), rise to -156..156 and run to -208..208, the
// depth to 4, 8, 16 or 24 (else 24) and the filter to 0..2 (else standard). True when anything
// was changed.
bool SanitizeSnapRecord(SnapSettingsRecord& record, int max_crop_width, int max_crop_height);

}  // namespace fotrix
