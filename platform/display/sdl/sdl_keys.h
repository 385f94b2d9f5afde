// SDL2 key events to the keyboard's virtual-key codes and scan codes.
#pragma once

#include <SDL.h>

namespace norv::platform::display {

struct SdlKey {
  int vk = 0;  // 0: a key the layer does not report
  int scan = 0;
  bool extended = false;
};

SdlKey translate_sdl_key(const SDL_Keysym& key);

}  // namespace norv::platform::display
