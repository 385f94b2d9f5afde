/*
 * Follows a drag from another program over our windows. A raw client message becomes a step; a
 * position step carries the X connection and both windows, which the other two functions need to
 * ask the source for its files and to send it the target's answer. The file request runs on a
 * second connection and blocks its caller for up to about a second, while the answer goes out on
 * the connection the step came from.
 */
#include "display/sdl/sdl_xdnd.h"

#include <SDL_syswm.h>
#include <poll.h>

#include <chrono>

#include "core/file_uri.h"
#include "win/ole.h"

namespace norv::platform::display {

std::optional<XdndStep> read_xdnd_step(const SDL_SysWMmsg& message) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (message.subsystem != SDL_SYSWM_X11) return std::nullopt;
  const XEvent& event = message.msg.x11.event;
  // Only format 32 fills the data.l array read below.
  if (event.type != ClientMessage || event.xclient.format != 32) return std::nullopt;
  // Interned once per connection; the display thread is the only caller.
  static Display* interned_for = nullptr;
  static Atom position = None, leave = None;
  // Atoms belong to a server, so they are looked up again when the connection changes.
  if (interned_for != event.xclient.display) {
    interned_for = event.xclient.display;
    position = XInternAtom(interned_for, "XdndPosition", False);
    leave = XInternAtom(interned_for, "XdndLeave", False);
  }
  if (event.xclient.message_type == position) {
    // The root position packs x in the high and y in the low 16 bits.
    auto packed = static_cast<unsigned long>(event.xclient.data.l[2]);
    // Packed 0x03200258 gives x = 0x0320 = 800 and y = 0x0258 = 600. Source and target are kept so
    // that the answer can name both.
    return XdndStep{XdndStep::Kind::position,
                    POINT{static_cast<LONG>((packed >> 16) & 0xFFFF), static_cast<LONG>(packed & 0xFFFF)},
                    event.xclient.display, static_cast<unsigned long>(event.xclient.data.l[0]),
                    event.xclient.window};
  }
  // A leave has no connection or windows, so the functions below do nothing with it.
  if (event.xclient.message_type == leave) return XdndStep{XdndStep::Kind::leave, {}};
#else
  (void)message;
#endif
  return std::nullopt;
}

std::optional<std::vector<std::string>> read_xdnd_files(const XdndStep& step) {
  std::vector<std::string> files;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (step.kind != XdndStep::Kind::position || step.x_display == nullptr) return files;
  // Opens the same server the step came from, whatever the environment's default display is.
  Display* x = XOpenDisplay(DisplayString(static_cast<Display*>(step.x_display)));
  if (x == nullptr) return std::nullopt;
  const Atom selection = XInternAtom(x, "XdndSelection", False);
  const Atom uri_list = XInternAtom(x, "text/uri-list", False);
  const Atom property = XInternAtom(x, "NORV_XDND_FILES", False);
  // Never mapped; it exists to receive the converted selection as a property.
  const Window asker = XCreateSimpleWindow(x, DefaultRootWindow(x), -10, -10, 1, 1, 0, 0, 0);
  XConvertSelection(x, selection, uri_list, property, asker, CurrentTime);
  XFlush(x);
  // One deadline for the whole wait, so unrelated events cannot extend it.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  bool answered = false;
  while (!answered) {
    while (!answered && XPending(x) > 0) {
      XEvent event;
      XNextEvent(x, &event);
      if (event.type != SelectionNotify || event.xselection.requestor != asker) continue;
      answered = true;
      // The source declined the conversion: that counts as answered, and the list stays empty.
      if (event.xselection.property == None) break;
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      // The length counts 32-bit units, so 1 << 20 reads up to 4 MiB.
      if (XGetWindowProperty(x, asker, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after,
                             &data) == Success &&
          data != nullptr && format == 8) {
        for (const auto& path : host_paths_of_uri_list({reinterpret_cast<const char*>(data), count}))
          files.push_back(path.string());
      }
      if (data != nullptr) XFree(data);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (answered || left.count() <= 0) break;
    // Sleep only once XPending reports nothing, since events Xlib has already read into its queue
    // would not wake poll.
    pollfd readable{ConnectionNumber(x), POLLIN, 0};
    poll(&readable, 1, int(left.count()));
  }
  XDestroyWindow(x, asker);
  XCloseDisplay(x);
  if (!answered) return std::nullopt;
#else
  (void)step;
#endif
  return files;
}

void answer_xdnd_position(const XdndStep& step, DWORD effect) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (step.kind != XdndStep::Kind::position || step.x_display == nullptr || step.source == 0) return;
  auto* display = static_cast<Display*>(step.x_display);
  // The first match wins: copy and move together name the copy action.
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
  // The status names our window, so the source can match it to the one it is dragging over.
  status.xclient.data.l[0] = static_cast<long>(step.target);
  // Bit 0: the drop would be taken; bit 1: send every position (the answer depends on the point).
  status.xclient.data.l[1] = (action ? 1 : 0) | 2;
  // A copy effect sends flags 3 with the copy atom; a refusal sends flags 2 with no action. The
  // untouched l[2] and l[3] stay zero, which is an empty rectangle.
  status.xclient.data.l[4] = action ? static_cast<long>(XInternAtom(display, action, False)) : 0;
  XSendEvent(display, step.source, False, NoEventMask, &status);
  XFlush(display);
#else
  (void)step;
  (void)effect;
#endif
}

}  // namespace norv::platform::display
