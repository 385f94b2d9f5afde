// The picture formats a search can look for: the rows of the search panel (bit i of the format
// mask belongs to row i) and the file extensions each row stands for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace imageroamer {

struct SearchFormat {
  const char* button;  // the toggle's text
  const char* label;   // the text beside it
};

inline constexpr int kSearchFormatCount = 14;
extern const SearchFormat kSearchFormats[kSearchFormatCount];

// The extensions of the rows whose bits are set, in row order (".jpeg" before ".jpg").
std::vector<std::string> ExtensionsFromMask(std::uint32_t mask);
// What a search given no list looks for.
std::vector<std::string> DefaultExtensions();
// Trailing backslashes removed, at least one character kept.
std::string WithoutTrailingBackslashes(std::string text);

}  // namespace imageroamer
