// Composes the desktop from the top-level windows' surfaces: what any display shows.
#pragma once

#include "norv/desktop_test.h"

namespace norv::platform::user {

inline constexpr std::uint32_t kDesktopBackground = 0x003A6EA5;

norv::desktop::Image compose_desktop();
norv::desktop::Image window_image(HWND top_level);

}  // namespace norv::platform::user
