// Drags from other programs as the X display announces them (XDND): SDL answers the source and
// reports only the dropped files, so the positions along the way are read from the raw events.
#pragma once

#include <optional>

#include <SDL.h>

#include "win/user.h"

namespace norv::platform::display {

struct XdndStep {
  enum class Kind { position, leave } kind = Kind::position;
  POINT screen{};  // position: the pointer on the X screen
};

// The drag step a window-manager event carries, or nullopt for any other event.
std::optional<XdndStep> read_xdnd_step(const SDL_SysWMmsg& message);

}  // namespace norv::platform::display
