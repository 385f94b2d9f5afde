/*
 * Turns the raw X11 event inside an SDL window-manager message into a pointer event in root-window
 * coordinates, and yields nothing on builds without X11.
 */
#include "display/sdl/sdl_pointer.h"

#include <SDL_syswm.h>

namespace norv::platform::display {

std::optional<PointerEvent> read_pointer_event(const SDL_SysWMmsg& message) {
#if defined(SDL_VIDEO_DRIVER_X11)
  // The msg union holds an X event only when the subsystem says so.
  if (message.subsystem != SDL_SYSWM_X11) return std::nullopt;
  const XEvent& event = message.msg.x11.event;
  switch (event.type) {
    case MotionNotify:
      return PointerEvent{PointerEvent::Kind::motion, POINT{event.xmotion.x_root, event.xmotion.y_root}};
    case ButtonPress:
    case ButtonRelease:
      return PointerEvent{PointerEvent::Kind::button, POINT{event.xbutton.x_root, event.xbutton.y_root}};
    default: return std::nullopt;
  }
#else
  (void)message;
  return std::nullopt;
#endif
}

}  // namespace norv::platform::display
