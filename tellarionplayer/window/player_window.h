// The player's only window: a black, title-less popup that covers the screen while a show plays
// and carries the keys of the show.
#pragma once

#include "tellarion/window_base.h"
#include "window/player_commands.h"

namespace tellarionplayer {

class PlayerWindow : public tellarion::WindowBase {
 public:
  explicit PlayerWindow(tellarion::ApplicationBase* program) : WindowBase(program) {}
  bool Prepare() override;
};

LRESULT CALLBACK PlayerWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// The show controls the window procedure works on; null until the program binds them.
void BindPlayerShowControls(PlayerShowControls* controls);

}  // namespace tellarionplayer
