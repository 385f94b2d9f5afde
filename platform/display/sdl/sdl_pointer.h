// The pointer as the X server reports it. SDL reports mouse events relative to their window, as
// the window stood when the server made the event, and drops a motion whose window-relative
// point is the one before: under a window that moves with the pointer (a skinned window
// following its caption drag) both lose the pointer's way. The raw event that SDL passes on
// first carries the point on the screen itself, and comes for every motion.
#pragma once

#include <optional>

#include <SDL.h>

#include "win/user.h"

namespace norv::platform::display {

struct PointerEvent {
  enum class Kind { motion, button } kind = Kind::motion;
  POINT screen{};
};

// The raw pointer motion, press or release a window-manager event carries, or nullopt for any
// other event.
std::optional<PointerEvent> read_pointer_event(const SDL_SysWMmsg& message);

}  // namespace norv::platform::display
