/*
 * Maps or unmaps an SDL window through Xlib directly, bypassing SDL's own show and hide calls.
 */
#include "display/sdl/sdl_quiet_show.h"

#include <SDL_syswm.h>

namespace norv::platform::display {

bool set_mapped_quietly(SDL_Window* window, bool mapped) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  // SDL checks this version before filling info, so it must be set first.
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  if (mapped)
    XMapRaised(info.info.x11.display, info.info.x11.window);
  else
    XUnmapWindow(info.info.x11.display, info.info.x11.window);
  // Xlib only queues the request; flushing sends it now.
  XFlush(info.info.x11.display);
  return true;
#else
  (void)window;
  (void)mapped;
  return false;
#endif
}

}  // namespace norv::platform::display
