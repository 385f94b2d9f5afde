// The program's settings: one fixed record kept as the binary value "Data" beside the version
// "Ver" under HKCU "Software\Norv\Wexlo\Image Roamer". Read once at start, written once at exit.
#pragma once

#include <cstdint>

#include "win/registry.h"
#include "win/types.h"

namespace imageroamer {

inline constexpr const char* kSettingsKey = "Software\\Norv\\Wexlo\\Image Roamer";
inline constexpr int kFolderTextSize = 260;
inline constexpr int kMinWidth = 460;
inline constexpr int kMinHeight = 465;
inline constexpr int kMaxSide = 2048;

struct RoamerSettingsData {
  std::int32_t x;
  std::int32_t y;
  std::int32_t width;
  std::int32_t height;
  char search_start[kFolderTextSize];
  char search_results[kFolderTextSize];
  std::uint32_t format_mask;
  std::uint32_t view_options;
};
static_assert(sizeof(RoamerSettingsData) == 544);

RoamerSettingsData DefaultSettings();

// Every text ends inside its field: a stored text without a terminator is cut at the field's
// last byte rather than read on into the next field.
void TerminateTexts(RoamerSettingsData& data);

// The window's place and size as the program opens it: width and height within 460..2048 and
// 465..2048, and an x or y beyond the screen's full-screen size back at 0.
void ClampWindow(RoamerSettingsData& data, int screen_width, int screen_height);

class RoamerSettings {
 public:
  RoamerSettings() = default;
  RoamerSettings(const RoamerSettings&) = delete;
  RoamerSettings& operator=(const RoamerSettings&) = delete;
  ~RoamerSettings();

  // Opens (or creates, writing the defaults at once) the key and reads both values over the
  // record. False when the key cannot be opened; the record then keeps its defaults.
  bool Load();
  // Writes "Ver" and "Data" and closes the key. Nothing happens without an open key.
  void Save();

  RoamerSettingsData data = DefaultSettings();
  DWORD version = 0;

 private:
  HKEY key_ = nullptr;
};

}  // namespace imageroamer
