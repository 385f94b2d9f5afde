// The colour depths a translator can save, with the names the options dialogs show.
#pragma once

#include <span>

#include "pixvert/utility.h"

namespace pixvert {

// Nine entries, from two colours to 16M colours with alpha.
std::span<const ColourDepthEntry> colour_depth_table();
// Characters of the longest name (18).
LONG colour_depth_longest_name();

}  // namespace pixvert
