// Exclusive full screen on the desktop's display: while a program holds exclusive mode, each
// flip, and each write into the visible surface, shows the front buffer over the whole screen
// (the SDL2 display scales it, keeping its aspect; the screen's own mode never changes).
// Restoring the mode gives the desktop back.
#pragma once

#include <memory>

#include "norv/desktop_test.h"

namespace norv::ddraw {

void set_full_screen_owned(bool owned);
bool full_screen_owned();
// Whether presented frames reach a screen: held exclusively, on a display that shows them.
bool full_screen_shown();
void show_flipped_frame(std::shared_ptr<const desktop::Image> frame);
void leave_full_screen();

}  // namespace norv::ddraw
