// Which start of the machine this is: a 16-byte identifier that stays the same until the
// machine restarts and differs after every restart. Files that Windows would delete at the next
// restart carry it instead, and are treated as gone once it no longer matches.
#pragma once

#include <array>
#include <cstdint>

namespace norv {

using BootIdentifier = std::array<std::uint8_t, 16>;

// False when the system does not say.
bool read_boot_identifier(BootIdentifier& identifier);

}  // namespace norv
