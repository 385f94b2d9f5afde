/*
 * Keeps one fixed-size record and a version number as two registry values of the current user.
 * Load leaves the key open for Save, which writes both values and closes it, so a second Save
 * without another Load does nothing. The destructor closes a key still open but writes nothing.
 */
#include "settings/roamer_settings.h"

#include <cstring>

namespace imageroamer {

namespace {
constexpr DWORD kDataSize = sizeof(RoamerSettingsData);
}

RoamerSettingsData DefaultSettings() {
  RoamerSettingsData data{};
  data.width = kMinWidth;
  data.height = kMinHeight;
  data.format_mask = 0xFFFFFFFFu;
  data.view_options = 0x88;
  return data;
}

void TerminateTexts(RoamerSettingsData& data) {
  data.search_start[kFolderTextSize - 1] = '\0';
  data.search_results[kFolderTextSize - 1] = '\0';
}

// A stored width of 300 becomes 460 and one of 5000 becomes 2048; an x of 2000 on a screen 1920
// wide goes back to 0.
void ClampWindow(RoamerSettingsData& data, int screen_width, int screen_height) {
  if (data.width < kMinWidth) data.width = kMinWidth;
  if (data.width > kMaxSide) data.width = kMaxSide;
  if (data.height < kMinHeight) data.height = kMinHeight;
  if (data.height > kMaxSide) data.height = kMaxSide;
  if (data.x > screen_width) data.x = 0;
  if (data.y > screen_height) data.y = 0;
}

RoamerSettings::~RoamerSettings() {
  if (key_ != nullptr) RegCloseKey(key_);
}

bool RoamerSettings::Load() {
  char key_class[] = "Screen Saver";
  DWORD disposition = 0;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, key_class, 0, KEY_READ | KEY_WRITE, nullptr, &key_,
                      &disposition) != ERROR_SUCCESS) {
    key_ = nullptr;
    return false;
  }
  if (disposition == REG_CREATED_NEW_KEY) {
    data = DefaultSettings();
    version = 0;
    RegSetValueExA(key_, "Ver", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&version), sizeof version);
    RegSetValueExA(key_, "Data", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&data), kDataSize);
  }
  DWORD size = sizeof version;
  DWORD stored_version = 0;
  if (RegQueryValueExA(key_, "Ver", nullptr, nullptr, reinterpret_cast<BYTE*>(&stored_version), &size) ==
          ERROR_SUCCESS &&
      size == sizeof version) {
    version = stored_version;
  }
  // A value of another size is not this record: the defaults stay.
  RoamerSettingsData stored{};
  // The query overwrites size with the stored length, so it is set again here. A longer value
  // fails the call and a shorter one, say 540 bytes instead of 544, fails the size test; reading
  // into a temporary keeps partial bytes out of the record.
  size = kDataSize;
  if (RegQueryValueExA(key_, "Data", nullptr, nullptr, reinterpret_cast<BYTE*>(&stored), &size) == ERROR_SUCCESS &&
      size == kDataSize) {
    data = stored;
  }
  TerminateTexts(data);
  return true;
}

void RoamerSettings::Save() {
  if (key_ == nullptr) return;
  RegSetValueExA(key_, "Ver", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&version), sizeof version);
  RegSetValueExA(key_, "Data", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&data), kDataSize);
  RegCloseKey(key_);
  key_ = nullptr;
}

}  // namespace imageroamer
