// The extension code of an item: a 32-bit value of the last characters of its name, letters in
// lower case, that the classification table and the picture choice compare against.
#pragma once

#include <string_view>

#include "win/types.h"

namespace rvx {

// The code of up to four characters, first character in the low byte, each with bit 0x20 set.
constexpr DWORD MakeExtensionCode(std::string_view letters) {
  DWORD code = 0;
  for (std::size_t i = 0; i < letters.size() && i < 4; ++i) {
    code |= DWORD(static_cast<unsigned char>(letters[i]) | 0x20u) << (8 * i);
  }
  return code;
}

// The last three characters when the fourth from the end is ".", else the last four; a shell
// item always takes its last three. A shorter name gives the characters it has.
DWORD ExtensionCode(std::string_view name, bool shellItem);

}  // namespace rvx
