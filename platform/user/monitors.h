// The desktop's screens as USER hands them out: monitors and their work areas.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "display/display.h"
#include "win/user.h"

namespace norv::platform::user {

// The display's screens with the work areas programs set.
std::vector<display::Screen> current_screens();
// The screen a monitor handle stands for, or nullopt for a handle that is none.
std::optional<std::size_t> screen_index(HMONITOR monitor);
// The monitor that holds most of a rectangle, by the flags when it touches none.
HMONITOR monitor_from_rect(const RECT& rect, DWORD flags);
// Narrows a screen's work area (nullopt: the display's own again).
void set_work_area(std::size_t screen, const std::optional<RECT>& work);

}  // namespace norv::platform::user
