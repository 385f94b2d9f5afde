// Showing a window that is not to take the keyboard. Without a window manager SDL gives the X
// input focus to every window it shows, and SDL lets go of the pointer grab on every focus
// change: a popup shown under a dragging pointer (a dragged picture following it, say) would
// cut the drag off, and the X server would send no more motion. Mapped directly, the window
// leaves the focus and the grab where they are.
#pragma once

#include <SDL.h>

namespace norv::platform::display {

// Maps and raises (or unmaps) the window without moving the X input focus; SDL learns of it
// from the server's notice, as of any change it did not make. False where the window is no X
// window (the caller then shows or hides it the ordinary way).
bool set_mapped_quietly(SDL_Window* window, bool mapped);

}  // namespace norv::platform::display
