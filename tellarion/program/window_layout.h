// Where the authoring program's strips and floating windows sit (main-window client
// coordinates), and the warning switches it keeps in Tellarion.ini.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "win/types.h"

namespace tellarion {
class SettingsFile;
}

namespace tellarion::app {

struct LayoutRect {
  std::int32_t x;
  std::int32_t y;
  std::int32_t width;
  std::int32_t height;
  bool operator==(const LayoutRect&) const = default;
};

// The entries by role.
enum LayoutEntry : int {
  kLayoutMainWindow = 0,
  kLayoutPanelExtents = 1,
  kLayoutShowTile = 2,
  kLayoutStoryboard = 3,
  kLayoutBin = 4,
  kLayoutPropertyWindow = 5,
  kLayoutSaveAsWindow = 6,
};

using WindowLayout = std::array<LayoutRect, 7>;

WindowLayout DefaultWindowLayout();
// A floating window's place at its entry's offset from the main window's corner, as the window
// base takes it: left, top, then width and height in place of right and bottom.
RECT FloatingWindowPlace(HWND main, const LayoutRect& entry);

// Reads the groups Bin, Show, Storyboard and Property Panel in that order; a present key sets
// its field (a lower-right key the width or height from the x or y as it stands then), a
// missing key leaves it.
void ReadWindowLayout(const SettingsFile& settings, WindowLayout* layout);

// A decimal integer at the start of `text`: leading white space and one sign allowed, stopping
// at the first other character, 0 without a digit. Values beyond 32 bits wrap.
std::int32_t LeadingInteger(std::string_view text);

// A warning switch: on unless the key says "false" (any case); a missing key is written "true".
bool ReadWarningSwitch(SettingsFile& settings, const char* key);

}  // namespace tellarion::app
