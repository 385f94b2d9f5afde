/*
 * Loads and saves two groups of options in the registry through a small wrapper that owns one open
 * key. Each read function starts from the defaults in its struct, opens its key for querying and
 * lets each value found replace its default. The processing values are then clamped, so what the
 * registry holds need not be in range. The write functions create the key if needed and store the
 * values as given, leaving range checks to the next read.
 */
#include "settings/device_settings.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "win/registry.h"

namespace fotrixp {
namespace {

constexpr char kAcquireKey[] = "Software\\Norv\\FotrixVideoSnapshot\\AcquireOptions";
constexpr char kProcessKey[] = "Software\\Norv\\FotrixVideoSnapshot\\ProcessOptions";

// Owns the handle for one read or one write pass. A key that could not be opened leaves every
// method a no-op, so callers need no checks of their own.
class Key {
 public:
  // The access asked for matches the use: a created key can only be written and an opened one only
  // queried, so one Key can't do both.
  Key(const char* path, bool create) {
    const LSTATUS status = create ? RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                    KEY_SET_VALUE, nullptr, &key_, nullptr)
                                  : RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &key_);
    if (status != ERROR_SUCCESS) key_ = nullptr;
  }
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  // A stored value read into four bytes, whatever its type; `value` stays as it was when missing.
  void read(const char* name, DWORD& value) const {
    if (!key_) return;
    BYTE bytes[4] = {};
    DWORD size = sizeof bytes;
    // Data longer than four bytes make the query fail, which leaves the default. Shorter data fill
    // the low bytes over zeros: a single byte 5 reads as 5.
    if (RegQueryValueExA(key_, name, nullptr, nullptr, bytes, &size) == ERROR_SUCCESS) std::memcpy(&value, bytes, 4);
  }
  // The low 16 bits of a stored value.
  void read(const char* name, std::int16_t& value) const {
    // Going through uint16 lets a default survive a missing value: -1 becomes 0xFFFF and comes
    // back as -1.
    DWORD stored = std::uint16_t(value);
    read(name, stored);
    value = std::int16_t(stored & 0xFFFF);
  }
  void read(const char* name, WORD& value) const {
    DWORD stored = value;
    read(name, stored);
    value = WORD(stored & 0xFFFF);
  }
  // Up to `capacity` bytes of any type; 0 when missing or longer.
  DWORD read_bytes(const char* name, BYTE* bytes, DWORD capacity) const {
    if (!key_) return 0;
    DWORD size = capacity;
    // The query sets size to the bytes actually stored, so this is a byte count whatever the
    // value's type.
    return RegQueryValueExA(key_, name, nullptr, nullptr, bytes, &size) == ERROR_SUCCESS ? size : 0;
  }

  void write(const char* name, DWORD value) const {
    if (key_) RegSetValueExA(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  }
  void write_text(const char* name, const char* bytes, DWORD count) const {
    if (key_) RegSetValueExA(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes), count);
  }

 private:
  HKEY key_ = nullptr;
};

std::int16_t clamp16(std::int16_t value, int low, int high) { return std::int16_t(std::clamp(int(value), low, high)); }

}  // namespace

AcquireOptions ReadAcquireOptions() {
  AcquireOptions options;
  const Key key(kAcquireKey, false);
  key.read("LPT", options.lpt);
  key.read("SnapMode", options.snap_mode);
  key.read("Camera", options.camera);
  key.read("Color", options.color);
  key.read("Negative", options.negative);
  key.read("Terminated", options.terminated);
  key.read("SVideo", options.svideo);
  key.read("PowerSaver", options.power_saver);
  options.on_lock_port_count = key.read_bytes("OnLockPort", options.on_lock_port, kOnLockPortCapacity);
  key.read("OnLockPortTimeout", options.on_lock_port_timeout);
  return options;
}

void WriteAcquireOptions(const AcquireOptions& options) {
  const Key key(kAcquireKey, true);
  key.write_text("VideoFormat", "PAL", 3);
  key.write("LPT", options.lpt);
  key.write("SnapMode", options.snap_mode);
  // Any nonzero flag is stored as 1.
  key.write("Camera", options.camera ? 1 : 0);
  key.write("Color", options.color ? 1 : 0);
  key.write("Negative", options.negative ? 1 : 0);
  key.write("Terminated", options.terminated ? 1 : 0);
  key.write("SVideo", options.svideo ? 1 : 0);
  key.write("PowerSaver", options.power_saver ? 1 : 0);
}

ProcessOptions ReadProcessOptions() {
  ProcessOptions options;
  FotrixProcessSettings& s = options.settings;
  const Key key(kProcessKey, false);
  key.read("Tint", s.tint);
  key.read("Saturation", s.saturation);
  key.read("Brightness", s.brightness);
  key.read("Contrast", s.contrast);
  key.read("Sharpness", s.sharpness);
  key.read("Gamma", s.gamma);
  key.read("Red", s.red);
  key.read("Green", s.green);
  key.read("Blue", s.blue);
  key.read("Width", s.width);
  key.read("Height", s.height);
  key.read("CropLeft", options.crop_left);
  key.read("CropRight", options.crop_right);
  key.read("CropTop", options.crop_top);
  key.read("CropBottom", options.crop_bottom);
  // Runs after the reads, through pointers so the struct itself changes: a stored 80 becomes 50.
  for (std::int16_t* colour : {&s.tint, &s.saturation, &s.brightness, &s.contrast, &s.sharpness, &s.gamma, &s.red,
                               &s.green, &s.blue})
    *colour = clamp16(*colour, -50, 50);
  s.width = clamp16(s.width, 16, 1500);
  s.height = clamp16(s.height, 16, 1125);
  // Unsigned, so an upper bound is enough: a stored -1 reads as 65535 and becomes 914.
  options.crop_left = std::min<WORD>(options.crop_left, 914);
  options.crop_right = std::min<WORD>(options.crop_right, 914);
  options.crop_top = std::min<WORD>(options.crop_top, 280);
  options.crop_bottom = std::min<WORD>(options.crop_bottom, 280);
  return options;
}

void WriteProcessOptions(const ProcessOptions& options) {
  const FotrixProcessSettings& s = options.settings;
  const Key key(kProcessKey, true);
  const std::pair<const char*, std::int16_t> signed_values[] = {
      {"Tint", s.tint},   {"Saturation", s.saturation}, {"Brightness", s.brightness}, {"Contrast", s.contrast},
      {"Sharpness", s.sharpness}, {"Gamma", s.gamma},   {"Red", s.red},               {"Green", s.green},
      {"Blue", s.blue},   {"Width", s.width},           {"Height", s.height}};
  // Widening by sign stores -50 as 0xFFFFFFCE, whose low 16 bits read back as -50.
  for (const auto& [name, value] : signed_values) key.write(name, DWORD(std::int32_t(value)));
  key.write("CropLeft", options.crop_left);
  key.write("CropRight", options.crop_right);
  key.write("CropTop", options.crop_top);
  key.write("CropBottom", options.crop_bottom);
}

}  // namespace fotrixp
