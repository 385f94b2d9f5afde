// Reading menu templates.
#pragma once

#include <cstdint>
#include <span>

#include "win/types.h"

namespace norv::platform::user::menus {

// A menu (CreateMenu) with the template's items, or null with ERROR_INVALID_DATA when the bytes
// are not a standard menu template or end before its last item.
HMENU menu_from_template(std::span<const std::uint8_t> bytes);

}  // namespace norv::platform::user::menus
