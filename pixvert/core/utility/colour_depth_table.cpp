/*
 * Keeps the depth flags and their display names in one constant table and hands it out as a span
 * over static storage, so callers never free it. The longest-name length is computed from the same
 * table and follows any edit to it.
 */
#include "pixvert/core/utility/colour_depth_table.h"

#include <array>
#include <string_view>

namespace pixvert {
namespace {

// The rows run by rising colour count, not by flag value, which is why 0x80 stands before 0x8.
constexpr std::array<ColourDepthEntry, 9> kDepths{{
    {0x1, "Two Colors"},
    {0x2, "Four Colors"},
    {0x4, "16 Colors"},
    {0x80, "128 Colors"},
    {0x8, "256 Colors"},
    {0x100, "32 K Color(15 bit)"},
    {0x10, "65K Colors (16bit)"},
    {0x20, "16M Color"},
    {0x40, "16M Colors+Alpha"},
}};

constexpr LONG longest_name() {
  std::size_t longest = 0;
  for (const ColourDepthEntry& entry : kDepths)
    longest = std::max(longest, std::string_view(entry.name).size());
  return static_cast<LONG>(longest);
}

}  // namespace

std::span<const ColourDepthEntry> colour_depth_table() { return kDepths; }
LONG colour_depth_longest_name() { return longest_name(); }

}  // namespace pixvert
