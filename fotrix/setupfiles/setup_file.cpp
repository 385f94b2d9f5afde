/*
 * Reads and writes the binary set-up format. Reading runs one parser, Apply, twice: first into a
 * throwaway target to find out whether the file must be refused, then into the caller's target.
 * Writing produces the newer layout from a FotrixSetupFile. Both directions take field order from
 * SetupField and field width from FieldKind, so changing either one changes the file format.
 */
#include "setupfiles/setup_file.h"

#include <cstring>

#include "files/whole_file.h"
#include "norv/whole_file.h"
#include "win/errors.h"
#include "win/types.h"

namespace fotrix {
namespace {

// A kInt16 field takes two bytes in the file, the others four. kBool is read back as signed and
// kUint32 as unsigned.
enum class Kind { kInt16, kBool, kUint32 };

constexpr Kind FieldKind(SetupField field) {
  switch (field) {
    case SetupField::kCameraSource:
    case SetupField::kColorSource:
    case SetupField::kNegative:
    case SetupField::kAutoShow:
    case SetupField::kNewWindowOption2:
    case SetupField::kNewWndOpt:
    case SetupField::kImageOptimizedPalette:
    case SetupField::kImageAspectCorrect:
      return Kind::kBool;
    case SetupField::kDailyPeriod:
    case SetupField::kFromTime:
    case SetupField::kToTime:
      return Kind::kUint32;
    // A newly added field becomes 16 bits wide unless it is listed above. The two times need 32
    // bits, since a day has 86400 seconds and 16 bits end at 65535.
    default:
      return Kind::kInt16;
  }
}

// A type id of 4 bytes, an option of 4 and a compression of 2.
constexpr std::size_t kRecordBytes = 10;
constexpr std::size_t kLongestName = MAX_PATH - 1;
// A set-up file holds some twenty type records; anything this large is not one.
constexpr std::size_t kLargestFile = 64 * 1024;

// Reads little-endian values from a view it does not own, so the bytes must outlive it and the
// views it hands out. A read that does not fit returns false and leaves the position and the
// output alone.
class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
  std::size_t left() const { return bytes_.size() - position_; }
  bool Bytes(std::size_t count, std::string_view* out) {
    if (left() < count) return false;
    *out = bytes_.substr(position_, count);
    position_ += count;
    return true;
  }
  bool U16(std::uint16_t* out) {
    std::string_view b;
    if (!Bytes(2, &b)) return false;
    *out = std::uint16_t(std::uint8_t(b[0]) | std::uint8_t(b[1]) << 8);
    return true;
  }
  bool U32(std::uint32_t* out) {
    std::string_view b;
    if (!Bytes(4, &b)) return false;
    *out = std::uint32_t(std::uint8_t(b[0])) | std::uint32_t(std::uint8_t(b[1])) << 8 |
           std::uint32_t(std::uint8_t(b[2])) << 16 | std::uint32_t(std::uint8_t(b[3])) << 24;
    return true;
  }
  // 64 bits hold every kind without loss: FF FF as kInt16 gives -1, while four FF bytes give -1 as
  // kBool and 4294967295 as kUint32.
  bool Field(Kind kind, std::int64_t* out) {
    if (kind == Kind::kInt16) {
      std::uint16_t v = 0;
      if (!U16(&v)) return false;
      *out = std::int16_t(v);
      return true;
    }
    std::uint32_t v = 0;
    if (!U32(&v)) return false;
    *out = kind == Kind::kBool ? std::int64_t(std::int32_t(v)) : std::int64_t(v);
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
};

// Text up to its first NUL.
std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// Hands each value to the target as soon as it is read, so any return after the magic may leave
// earlier values applied. ReadSetupBytes relies on this for short files and guards against it for
// refused ones.
SetupReadResult Apply(std::string_view bytes, SetupFileTarget& target) {
  if (bytes.size() > kLargestFile) return SetupReadResult::kTooLarge;
  ByteReader in(bytes);
  std::string_view magic;
  // A file of fewer than four bytes counts as not a set-up file, not as a short one.
  if (!in.Bytes(4, &magic) || (magic != "SS01" && magic != "SS02")) return SetupReadResult::kNotSetupFile;
  const bool first_version = magic == "SS01";
  if (!first_version) {
    std::uint32_t type_id = 0, count = 0;
    if (!in.U32(&type_id)) return SetupReadResult::kShortFile;
    target.SelectSaveType(type_id);
    if (!in.U32(&count)) return SetupReadResult::kShortFile;
    // Dividing the bytes left avoids the overflow that count * 10 could have. With 25 bytes left,
    // two records fit and a count of 3 is refused.
    if (count > in.left() / kRecordBytes) return SetupReadResult::kBadCount;
    for (std::uint32_t i = 0; i < count; ++i) {
      SetupTypeRecord record;
      // The results need no check, because the count was already found to fit the bytes left.
      in.U32(&record.type_id);
      in.U32(&record.option);
      in.U16(&record.compression);
      target.SetTypeOptions(record);
    }
  }
  for (std::size_t i = 0; i < kSetupFieldCount; ++i) {
    const auto field = SetupField(i);
    // The older layout puts a four-character type name here. Skipping it would shift every later
    // field by four bytes.
    if (field == SetupField::kPreviewType && first_version) {
      std::string_view name;
      if (!in.Bytes(4, &name)) return SetupReadResult::kShortFile;
      target.SetSaveTypeName(UpToNul(name));
    }
    std::int64_t value = 0;
    if (!in.Field(FieldKind(field), &value)) return SetupReadResult::kShortFile;
    target.SetField(field, value);
  }
  std::uint32_t length = 0;
  if (!in.U32(&length)) return SetupReadResult::kShortFile;
  if (length > kLongestName) return SetupReadResult::kBadNameLength;
  std::string_view name;
  // When the name is cut off, all the single fields have been applied but no file name is set.
  if (!in.Bytes(length, &name)) return SetupReadResult::kShortFile;
  target.SetSaveFileName(UpToNul(name));
  return SetupReadResult::kRead;
}

// kShortFile is left out on purpose: such a file goes on to the second pass and applies the values
// it has.
bool Refused(SetupReadResult result) {
  return result == SetupReadResult::kBadCount || result == SetupReadResult::kBadNameLength ||
         result == SetupReadResult::kTooLarge || result == SetupReadResult::kNotSetupFile;
}

void PutU16(std::string* out, std::uint16_t v) {
  *out += char(v & 0xFF);
  *out += char(v >> 8);
}

void PutU32(std::string* out, std::uint32_t v) {
  // Low byte first: 0x01020304 is written as 04 03 02 01.
  for (int shift = 0; shift < 32; shift += 8) *out += char((v >> shift) & 0xFF);
}

}  // namespace

SetupReadResult ReadSetupBytes(std::string_view bytes, SetupFileTarget& target) {
  // A dry run first: a file refused for a lying count or length applies nothing at all.
  SetupValuesTarget dry_run;
  const SetupReadResult checked = Apply(bytes, dry_run);
  if (Refused(checked)) return checked;
  return Apply(bytes, target);
}

SetupReadResult ReadSetupFile(const std::string& path, SetupFileTarget& target) {
  // Nobody else may read the file meanwhile.
  const std::optional<std::string> bytes = norv::read_whole_text(path, kLargestFile, 0);
  // The last error has to be read before another call can change it. ERROR_INVALID_DATA is taken
  // to mean that the file exceeds the size limit.
  if (!bytes) return GetLastError() == ERROR_INVALID_DATA ? SetupReadResult::kTooLarge : SetupReadResult::kNotOpened;
  return ReadSetupBytes(*bytes, target);
}

// With no type records and no name the result is 110 bytes: 12 of header, 94 of fields (25 of two
// bytes, 11 of four) and 4 for the name length. save_type_name is not written, as this layout
// identifies the type by id.
std::string SetupFileBytes(const FotrixSetupFile& values) {
  std::string out = "SS02";
  PutU32(&out, values.save_type_id);
  PutU32(&out, std::uint32_t(values.type_records.size()));
  for (const SetupTypeRecord& record : values.type_records) {
    PutU32(&out, record.type_id);
    PutU32(&out, record.option);
    PutU16(&out, record.compression);
  }
  for (std::size_t i = 0; i < kSetupFieldCount; ++i) {
    // Values are cut to the field's width: -1 survives a 16-bit field, but 70000 comes back as
    // 4464.
    const std::int64_t value = values.fields[i];
    if (FieldKind(SetupField(i)) == Kind::kInt16)
      PutU16(&out, std::uint16_t(value));
    else
      PutU32(&out, std::uint32_t(value));
  }
  // The length is counted in bytes, and the same limit applies on reading, so a written name is
  // never refused for its length.
  const std::string_view name = UpToNul(values.save_file_name).substr(0, kLongestName);
  PutU32(&out, std::uint32_t(name.size()));
  out += name;
  return out;
}

bool WriteSetupFile(const std::string& path, const FotrixSetupFile& values) {
  return WriteFileReplacing(path, SetupFileBytes(values));
}

}  // namespace fotrix
