#include "display/sdl/sdl_xdnd.h"

#include <SDL_syswm.h>

namespace norv::platform::display {

std::optional<XdndStep> read_xdnd_step(const SDL_SysWMmsg& message) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (message.subsystem != SDL_SYSWM_X11) return std::nullopt;
  const XEvent& event = message.msg.x11.event;
  if (event.type != ClientMessage || event.xclient.format != 32) return std::nullopt;
  // Interned once per connection; the display thread is the only caller.
  static Display* interned_for = nullptr;
  static Atom position = None, leave = None;
  if (interned_for != event.xclient.display) {
    interned_for = event.xclient.display;
    position = XInternAtom(interned_for, "XdndPosition", False);
    leave = XInternAtom(interned_for, "XdndLeave", False);
  }
  if (event.xclient.message_type == position) {
    // The root position packs x in the high and y in the low 16 bits.
    auto packed = static_cast<unsigned long>(event.xclient.data.l[2]);
    return XdndStep{XdndStep::Kind::position,
                    POINT{static_cast<LONG>((packed >> 16) & 0xFFFF), static_cast<LONG>(packed & 0xFFFF)}};
  }
  if (event.xclient.message_type == leave) return XdndStep{XdndStep::Kind::leave, {}};
#else
  (void)message;
#endif
  return std::nullopt;
}

}  // namespace norv::platform::display
