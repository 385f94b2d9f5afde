#include "display/sdl/sdl_xdnd.h"

#include <SDL_syswm.h>

#include "win/ole.h"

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
                    POINT{static_cast<LONG>((packed >> 16) & 0xFFFF), static_cast<LONG>(packed & 0xFFFF)},
                    event.xclient.display, static_cast<unsigned long>(event.xclient.data.l[0]),
                    event.xclient.window};
  }
  if (event.xclient.message_type == leave) return XdndStep{XdndStep::Kind::leave, {}};
#else
  (void)message;
#endif
  return std::nullopt;
}

void answer_xdnd_position(const XdndStep& step, DWORD effect) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (step.kind != XdndStep::Kind::position || step.x_display == nullptr || step.source == 0) return;
  auto* display = static_cast<Display*>(step.x_display);
  const char* action = (effect & DROPEFFECT_COPY)   ? "XdndActionCopy"
                       : (effect & DROPEFFECT_MOVE) ? "XdndActionMove"
                       : (effect & DROPEFFECT_LINK) ? "XdndActionLink"
                                                    : nullptr;
  XEvent status{};
  status.xclient.type = ClientMessage;
  status.xclient.display = display;
  status.xclient.window = step.source;
  status.xclient.message_type = XInternAtom(display, "XdndStatus", False);
  status.xclient.format = 32;
  status.xclient.data.l[0] = static_cast<long>(step.target);
  // Bit 0: the drop would be taken; bit 1: send every position (the answer depends on the point).
  status.xclient.data.l[1] = (action ? 1 : 0) | 2;
  status.xclient.data.l[4] = action ? static_cast<long>(XInternAtom(display, action, False)) : 0;
  XSendEvent(display, step.source, False, NoEventMask, &status);
  XFlush(display);
#else
  (void)step;
  (void)effect;
#endif
}

}  // namespace norv::platform::display
