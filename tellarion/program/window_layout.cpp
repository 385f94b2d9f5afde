/*
 * Builds the window layout in two steps: built-in rectangles first, then corner coordinates from
 * the settings laid over them. Stored corners become widths and heights here, and a separate
 * helper shifts an entry by the main window's screen position. The warning switches share the same
 * settings file.
 */
#include "program/window_layout.h"

#include <cctype>
#include <string>

#include "tellarion/settings_file.h"
#include "win/user.h"

namespace tellarion::app {

RECT FloatingWindowPlace(HWND main, const LayoutRect& entry) {
  // Stays zero without a main window, so the entry's offsets then serve as screen coordinates.
  // With the corner at (100, 50), an entry at (208, 192) lands at (308, 242).
  RECT corner{};
  if (main != nullptr) GetWindowRect(main, &corner);
  return {corner.left + entry.x, corner.top + entry.y, entry.width, entry.height};
}

WindowLayout DefaultWindowLayout() {
  // Rows are indexed by LayoutEntry, so their order must match it.
  return {{
      {0, 0, 640, 480},
      {373, 373, 0, 0},
      {63, 142, 64, 75},
      {50, 24, 542, 93},
      {208, 192, 356, 275},
      {208, 192, 380, 275},
      {208, 192, 380, 275},
  }};
}

std::int32_t LeadingInteger(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  // Unsigned, so that overflow wraps instead of being undefined: "4294967295" gives -1.
  std::uint32_t value = 0;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
    value = value * 10u + static_cast<std::uint32_t>(text[at++] - '0');
  }
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

void ReadWindowLayout(const SettingsFile& settings, WindowLayout* layout) {
  struct Group {
    const char* name;
    LayoutEntry entry;
  };
  static constexpr Group kGroups[] = {
      {"Bin", kLayoutBin}, {"Show", kLayoutShowTile}, {"Storyboard", kLayoutStoryboard},
      {"Property Panel", kLayoutPropertyWindow}};
  for (const Group& group : kGroups) {
    LayoutRect& rect = (*layout)[std::size_t(group.entry)];
    std::string value;
    auto read = [&](const char* corner) {
      return settings.GetString((std::string(group.name) + " " + corner).c_str(), &value);
    };
    if (read("Upper Left X")) rect.x = LeadingInteger(value);
    if (read("Upper Left Y")) rect.y = LeadingInteger(value);
    // Uses x as just updated, so the upper-left keys must be read first: 208 and 588 give a width
    // of 380.
    if (read("Lower Right X")) rect.width = static_cast<std::int32_t>(std::uint32_t(LeadingInteger(value)) - std::uint32_t(rect.x));
    if (read("Lower Right Y")) rect.height = static_cast<std::int32_t>(std::uint32_t(LeadingInteger(value)) - std::uint32_t(rect.y));
  }
}

bool ReadWarningSwitch(SettingsFile& settings, const char* key) {
  std::string value;
  if (!settings.GetString(key, &value)) {
    settings.SetString(key, "true");
    return true;
  }
  // The length test keeps the loop below within both strings.
  if (value.size() != 5) return true;
  for (std::size_t i = 0; i < 5; ++i) {
    if (std::tolower(static_cast<unsigned char>(value[i])) != "false"[i]) return true;
  }
  return false;
}

}  // namespace tellarion::app
