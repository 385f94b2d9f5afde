// Set-up files: the control's capture, processing, saving and time-lapse settings in a small
// little-endian file. "SS02" is written; "SS01" (no per-type options, the save type by name) and
// "SS02" are read.
//
// A reader applies each value as it comes, so that a file cut short applies what it holds. Counts
// and lengths are checked against the file before anything is applied: a file whose number of
// type records does not fit its size, or whose file name is longer than a path can be, is refused
// whole.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fotrix {

// The single values of a set-up file, in the order the file holds them.
enum class SetupField {
  kSnapMode,
  kLptPort,
  kCameraSource,
  kColorSource,
  kNegative,
  kTermination,
  kAutoShow,
  kNewWindowOption2,
  kNewWndOpt,
  kAutomaticSnapMode,
  kTint,
  kSaturation,
  kBrightness,
  kContrast,
  kGamma,
  kSharpness,
  kRed,
  kGreen,
  kBlue,
  kCropLeft,
  kCropTop,
  kCropRight,
  kCropBottom,
  kImageWidth,
  kImageHeight,
  kImageBitDepth,
  kImageOptimizedPalette,
  kImageAspectCorrect,
  kSaveFileCompression,
  kPreviewType,        // an "SS01" file has the save type's name before this one
  kIntervalCount,
  kIntervalUnit,       // seconds: 1, 60 or 3600
  kDayMask,            // bit 0 Sunday .. bit 6 Saturday
  kDailyPeriod,        // 0 all day, 1 between the two times
  kFromTime,           // seconds after midnight
  kToTime,
  kCount,
};
inline constexpr std::size_t kSetupFieldCount = std::size_t(SetupField::kCount);

// The saving options of one file type: its key (0 for an empty place), the option value (the
// compression choice) and the compression value (the quality).
struct SetupTypeRecord {
  std::uint32_t type_id = 0;
  std::uint32_t option = 0;
  std::uint16_t compression = 0;
  bool operator==(const SetupTypeRecord&) const = default;
};

// Everything a set-up file carries, in the order the file holds it.
struct FotrixSetupFile {
  std::uint32_t save_type_id = 0;
  std::vector<SetupTypeRecord> type_records;  // from the last type of the list to the first
  std::array<std::int64_t, kSetupFieldCount> fields{};
  std::string save_type_name;  // read from "SS01" files only
  std::string save_file_name;

  std::int64_t& operator[](SetupField field) { return fields[std::size_t(field)]; }
  std::int64_t operator[](SetupField field) const { return fields[std::size_t(field)]; }
};

// Where a read file's values go, in the file's order.
class SetupFileTarget {
 public:
  virtual ~SetupFileTarget() = default;
  virtual void SelectSaveType(std::uint32_t type_id) = 0;
  virtual void SetTypeOptions(const SetupTypeRecord& record) = 0;
  virtual void SetField(SetupField field, std::int64_t value) = 0;
  virtual void SetSaveTypeName(std::string_view name) = 0;
  virtual void SetSaveFileName(std::string_view name) = 0;
};

// Fills a FotrixSetupFile with what a file holds.
class SetupValuesTarget : public SetupFileTarget {
 public:
  FotrixSetupFile values;
  std::size_t fields_set = 0;
  bool name_set = false;

  void SelectSaveType(std::uint32_t type_id) override { values.save_type_id = type_id; }
  void SetTypeOptions(const SetupTypeRecord& record) override { values.type_records.push_back(record); }
  void SetField(SetupField field, std::int64_t value) override {
    values[field] = value;
    ++fields_set;
  }
  void SetSaveTypeName(std::string_view name) override { values.save_type_name = name; }
  void SetSaveFileName(std::string_view name) override {
    values.save_file_name = name;
    name_set = true;
  }
};

enum class SetupReadResult {
  kRead,          // every value applied
  kShortFile,     // the file ended early; the values before its end were applied
  kNotOpened,     // nothing applied
  kNotSetupFile,  // no "SS01"/"SS02" at the start; nothing applied
  kBadCount,      // more type records than the file holds; nothing applied
  kBadNameLength, // a file name longer than a path; nothing applied
  kTooLarge,      // far larger than any set-up file; nothing applied
};

// The file's bytes applied to `target`.
SetupReadResult ReadSetupBytes(std::string_view bytes, SetupFileTarget& target);
// Reads the file at `path` (a path of the layer's) and applies it.
SetupReadResult ReadSetupFile(const std::string& path, SetupFileTarget& target);

// The "SS02" bytes of the values. The file name is cut at the path limit.
std::string SetupFileBytes(const FotrixSetupFile& values);
// Writes the values as an "SS02" file: into a temporary file beside it that then takes its
// place, so that a failed save leaves any old file as it was. False when it cannot be written.
bool WriteSetupFile(const std::string& path, const FotrixSetupFile& values);

}  // namespace fotrix
