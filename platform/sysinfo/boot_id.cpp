// The kernel's random boot identifier (a UUID made afresh at every boot).
#include "norv/boot_id.h"

#include <cctype>
#include <fstream>
#include <string>

namespace norv {

// Joins hex digits in pairs, high half first, skipping dashes: "3f" becomes 0x3F. On failure,
// identifier may already be partly overwritten.
bool read_boot_identifier(BootIdentifier& identifier) {
  std::ifstream in("/proc/sys/kernel/random/boot_id");
  std::string text;
  if (!std::getline(in, text)) return false;
  std::size_t filled = 0;
  int high = -1;
  for (char c : text) {
    if (c == '-') continue;
    // The size test stops surplus digits before they could be stored past the end.
    if (!std::isxdigit(static_cast<unsigned char>(c)) || filled == identifier.size()) return false;
    const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
    if (high < 0) {
      high = digit;
    } else {
      identifier[filled++] = static_cast<std::uint8_t>(high << 4 | digit);
      high = -1;
    }
  }
  // Too few digits or an unpaired last one also fail.
  return filled == identifier.size() && high < 0;
}

}  // namespace norv
