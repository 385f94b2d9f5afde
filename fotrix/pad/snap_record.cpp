/*
 * Takes a fixed-size settings record from the end of a snap file and brings its values within
 * range. Loading by path fetches only the tail and passes it to the byte version, so both ways in
 * share one length check and one copy. Neither checks the values: sanitizing is a separate call,
 * which edits the record in place and gathers its corrections into one flag.
 */
#include "pad/snap_record.h"

#include <algorithm>
#include <cstring>

#include "files/whole_file.h"

namespace fotrix {
namespace {

// The record's fields are packed: they are read and written by value only.
template <class Value>
Value Limited(Value value, int low, int high, bool& changed) {
  const auto kept = Value(std::clamp<int>(value, low, high));
  // The flag is only ever raised here, so one flag can run through a whole series of calls.
  changed = changed || kept != value;
  return kept;
}

template <class Value>
Value OneOf(Value value, bool valid, Value fallback, bool& changed) {
  changed = changed || !valid;
  return valid ? value : fallback;
}

}  // namespace

std::optional<SnapSettingsRecord> ReadSnapRecord(const std::string& path) {
  const std::optional<std::string> tail = ReadFileTail(path, sizeof(SnapSettingsRecord));
  if (!tail) return std::nullopt;
  return SnapRecordFromBytes(*tail);
}

std::optional<SnapSettingsRecord> SnapRecordFromBytes(std::string_view file_bytes) {
  if (file_bytes.size() < sizeof(SnapSettingsRecord)) return std::nullopt;
  SnapSettingsRecord record;
  // Copied rather than cast, as the record may start at any alignment: in 100 bytes it starts at
  // byte 20.
  std::memcpy(&record, file_bytes.data() + file_bytes.size() - sizeof record, sizeof record);
  return record;
}

bool SanitizeSnapRecord(SnapSettingsRecord& r, int max_crop_width, int max_crop_height) {
  bool changed = false;
  r.brightness = Limited(r.brightness, -50, 50, changed);
  r.contrast = Limited(r.contrast, -50, 50, changed);
  r.saturation = Limited(r.saturation, -50, 50, changed);
  r.tint = Limited(r.tint, -50, 50, changed);
  r.gamma = Limited(r.gamma, -50, 50, changed);
  r.sharpness = Limited(r.sharpness, -50, 50, changed);
  r.red = Limited(r.red, -50, 50, changed);
  r.green = Limited(r.green, -50, 50, changed);
  r.blue = Limited(r.blue, -50, 50, changed);
  // Each axis: both crops at least 0 and together below the largest crop, the second giving way.
  r.crop_left = Limited(r.crop_left, 0, std::max(max_crop_width - 1, 0), changed);
  // Needs crop_left already limited: with a largest crop of 640, a left of 600 leaves 639 - 600 =
  // 39, so a right of 100 becomes 39.
  r.crop_right = Limited(r.crop_right, 0, std::max(max_crop_width - 1 - r.crop_left, 0), changed);
  r.crop_top = Limited(r.crop_top, 0, std::max(max_crop_height - 1, 0), changed);
  r.crop_bottom = Limited(r.crop_bottom, 0, std::max(max_crop_height - 1 - r.crop_top, 0), changed);
  // The type is spelled out because the field is 16-bit and the fallback an int, which template
  // deduction would reject as a conflict.
  r.crop_frame_on = OneOf<std::int16_t>(r.crop_frame_on, r.crop_frame_on == 0 || r.crop_frame_on == 1, 1, changed);
  r.image_width = OneOf<std::int16_t>(r.image_width, r.image_width >= 1, 1, changed);
  r.image_height = OneOf<std::int16_t>(r.image_height, r.image_height >= 1, 1, changed);
  r.rotate_mode = OneOf<std::int16_t>(r.rotate_mode, r.rotate_mode >= 0 && r.rotate_mode <= 4, 0, changed);
  r.rotate_rise = Limited(r.rotate_rise, -156, 156, changed);
  r.rotate_run = Limited(r.rotate_run, -208, 208, changed);
  const std::int16_t depth = r.image_bit_depth;
  r.image_bit_depth = OneOf<std::int16_t>(depth, depth == 4 || depth == 8 || depth == 16 || depth == 24, 24, changed);
  r.process_filter = OneOf<std::int16_t>(r.process_filter, r.process_filter >= 0 && r.process_filter <= 2, 1, changed);
  return changed;
}

}  // namespace fotrix
