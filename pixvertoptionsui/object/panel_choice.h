// Which panel file the options dialog loads and how large the dialog starts: the file a caller
// names (always a ".pnl"), the default from the registry or beside the program, the numbered
// sibling files of the sub-panels, and the screen size a panel's name speaks for.
#pragma once

#include <string>

#include "win/types.h"

namespace pixoptions {

inline constexpr std::size_t kPanelPathLength = 260;

struct PanelSize {
  LONG width;
  LONG height;
};

// The screen size a panel path names ("800x600", ...; the last name in the table that occurs
// anywhere in the path wins), 640 x 480 when it names none.
PanelSize PanelSizeFromPath(const std::string& path);

// The name's drive, folder and base name with the extension ".pnl", cut to 260 characters.
std::string PanelFileFor(const char* name);

// The default panel: the text under HKLM "Software\Norv\Pixvert\Panels" subkey "Default Panel",
// else "PixvertOpt.pnl" in the folder of the running program.
std::string DefaultPanelFile();

// The sibling file of sub-panel n: the base name followed by "_n", drive, folder and extension
// kept.
std::string SiblingPanelPath(const std::string& path, int n);

// The colour-depth flag of a bitmap's bits per pixel.
LONG DepthFlagFromBits(int bits);

}  // namespace pixoptions
