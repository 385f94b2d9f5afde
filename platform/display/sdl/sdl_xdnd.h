// Drags from other programs as the X display announces them (XDND): SDL answers the source and
// reports only the dropped files, so the positions along the way are read from the raw events,
// and once the drop target under a position has answered, the source hears that answer (it
// replaces the blanket acceptance SDL sends for any drag that carries files).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <SDL.h>

#include "win/user.h"

namespace norv::platform::display {

struct XdndStep {
  enum class Kind { position, leave } kind = Kind::position;
  POINT screen{};  // position: the pointer on the X screen
  // position: where the answer goes (the X connection, the source's and our window).
  void* x_display = nullptr;
  unsigned long source = 0;
  unsigned long target = 0;
};

// The drag step a window-manager event carries, or nullopt for any other event.
std::optional<XdndStep> read_xdnd_step(const SDL_SysWMmsg& message);

// The files a drag offers (its text/uri-list), as host paths, asked of the source of a position
// step on a connection of its own so that SDL's loop never sees the answer; empty when the
// source offers none, nullopt when it did not answer within a second (a busy source may answer
// at a later position). Targets decide from the files what they would take, long before the drop.
std::optional<std::vector<std::string>> read_xdnd_files(const XdndStep& step);

// Tells the source of a position step what the drop target there answered: a refusal
// (DROPEFFECT_NONE), or the action of the effect (copy before move before link). Call it on the
// thread that runs SDL's events while the display is up.
void answer_xdnd_position(const XdndStep& step, DWORD effect);

}  // namespace norv::platform::display
