// SDL2 keys to virtual-key codes and PC scan codes.
#include <SDL.h>

#include "display/sdl/sdl_keys.h"
#include "win/user_constants.h"

namespace norv::platform::display {

// The two halves are filled independently: vk comes from key.sym, which follows the keyboard
// layout, and scan from key.scancode, which follows the physical position. On a French layout the
// key where a US keyboard has Q gives vk 'A' but scan 0x10. Either can stay 0 while the other is
// set.
SdlKey translate_sdl_key(const SDL_Keysym& key) {
  SDL_Keycode k = key.sym;
  SdlKey out;
  // The range branches rely on SDL and the virtual-key codes numbering these runs in the same
  // order, so an offset is enough: SDLK_c is 2 past SDLK_a and gives 'A' + 2, or 0x43. SDL's
  // letter keycodes are the lowercase characters, while the virtual-key codes are the uppercase
  // ones.
  if (k >= SDLK_a && k <= SDLK_z) out.vk = 'A' + (k - SDLK_a);
  else if (k >= SDLK_0 && k <= SDLK_9) out.vk = '0' + (k - SDLK_0);
  else if (k >= SDLK_F1 && k <= SDLK_F12) out.vk = VK_F1 + (k - SDLK_F1);
  else if (k >= SDLK_KP_1 && k <= SDLK_KP_9) out.vk = VK_NUMPAD0 + 1 + (k - SDLK_KP_1);
  else {
    switch (k) {
      // SDL numbers keypad 0 after keypad 9, so it cannot join the offset arithmetic of the keypad
      // range above.
      case SDLK_KP_0: out.vk = VK_NUMPAD0; break;
      case SDLK_RETURN: case SDLK_KP_ENTER: out.vk = VK_RETURN; break;
      case SDLK_ESCAPE: out.vk = VK_ESCAPE; break;
      case SDLK_BACKSPACE: out.vk = VK_BACK; break;
      case SDLK_TAB: out.vk = VK_TAB; break;
      case SDLK_SPACE: out.vk = VK_SPACE; break;
      case SDLK_LSHIFT: out.vk = VK_LSHIFT; break;
      case SDLK_RSHIFT: out.vk = VK_RSHIFT; break;
      case SDLK_LCTRL: out.vk = VK_LCONTROL; break;
      // Both Ctrl keys get scan 0x1D below, and both Alt keys 0x38, so extended is what tells
      // right from left in the scan code. The Shift keys have separate scan codes and need no
      // flag.
      case SDLK_RCTRL: out.vk = VK_RCONTROL; out.extended = true; break;
      case SDLK_LALT: out.vk = VK_LMENU; break;
      case SDLK_RALT: out.vk = VK_RMENU; out.extended = true; break;
      case SDLK_CAPSLOCK: out.vk = VK_CAPITAL; break;
      case SDLK_PAUSE: out.vk = VK_PAUSE; break;
      // From here to Delete, the navigation keys use set-1 codes that the keypad digits and period
      // also have; extended marks the separate navigation block.
      case SDLK_PAGEUP: out.vk = VK_PRIOR; out.extended = true; break;
      case SDLK_PAGEDOWN: out.vk = VK_NEXT; out.extended = true; break;
      case SDLK_END: out.vk = VK_END; out.extended = true; break;
      case SDLK_HOME: out.vk = VK_HOME; out.extended = true; break;
      case SDLK_LEFT: out.vk = VK_LEFT; out.extended = true; break;
      case SDLK_UP: out.vk = VK_UP; out.extended = true; break;
      case SDLK_RIGHT: out.vk = VK_RIGHT; out.extended = true; break;
      case SDLK_DOWN: out.vk = VK_DOWN; out.extended = true; break;
      case SDLK_INSERT: out.vk = VK_INSERT; out.extended = true; break;
      case SDLK_DELETE: out.vk = VK_DELETE; out.extended = true; break;
      case SDLK_KP_MULTIPLY: out.vk = VK_MULTIPLY; break;
      case SDLK_KP_PLUS: out.vk = VK_ADD; break;
      case SDLK_KP_MINUS: out.vk = VK_SUBTRACT; break;
      case SDLK_KP_PERIOD: out.vk = VK_DECIMAL; break;
      case SDLK_KP_DIVIDE: out.vk = VK_DIVIDE; out.extended = true; break;
      case SDLK_NUMLOCKCLEAR: out.vk = VK_NUMLOCK; break;
      case SDLK_SCROLLLOCK: out.vk = VK_SCROLL; break;
      // Punctuation is matched by the character the layout yields, not by position, so a key that
      // yields a character missing from this list keeps vk 0.
      case SDLK_SEMICOLON: out.vk = 0xBA; break;
      case SDLK_EQUALS: out.vk = 0xBB; break;
      case SDLK_COMMA: out.vk = 0xBC; break;
      case SDLK_MINUS: out.vk = 0xBD; break;
      case SDLK_PERIOD: out.vk = 0xBE; break;
      case SDLK_SLASH: out.vk = 0xBF; break;
      case SDLK_BACKQUOTE: out.vk = 0xC0; break;
      case SDLK_LEFTBRACKET: out.vk = 0xDB; break;
      case SDLK_BACKSLASH: out.vk = 0xDC; break;
      case SDLK_RIGHTBRACKET: out.vk = 0xDD; break;
      case SDLK_QUOTE: out.vk = 0xDE; break;
      // Leaves vk at 0, but the position is still looked up below.
      default: break;
    }
  }
  // Set-1 scan codes for the main block, from the key's position (SDL's scancode is positional).
  static const unsigned char letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                            0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  SDL_Scancode s = key.scancode;
  // SDL orders letter positions alphabetically while set 1 runs along the keyboard rows, hence the
  // table: Q is index 16 and gives 0x10. The digit row needs only an offset, because SDL places 0
  // after 9, as the row does: 1 gives 0x02 and 0 gives 0x02 + 9 = 0x0B. F1 to F10 likewise give
  // 0x3B to 0x44.
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) out.scan = letters[s - SDL_SCANCODE_A];
  else if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0) out.scan = 0x02 + (s - SDL_SCANCODE_1);
  else if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F10) out.scan = 0x3B + (s - SDL_SCANCODE_F1);
  else {
    switch (s) {
      case SDL_SCANCODE_ESCAPE: out.scan = 0x01; break;
      case SDL_SCANCODE_BACKSPACE: out.scan = 0x0E; break;
      case SDL_SCANCODE_TAB: out.scan = 0x0F; break;
      case SDL_SCANCODE_RETURN: out.scan = 0x1C; break;
      case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: out.scan = 0x1D; break;
      case SDL_SCANCODE_LSHIFT: out.scan = 0x2A; break;
      case SDL_SCANCODE_RSHIFT: out.scan = 0x36; break;
      case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: out.scan = 0x38; break;
      case SDL_SCANCODE_SPACE: out.scan = 0x39; break;
      case SDL_SCANCODE_HOME: out.scan = 0x47; break;
      case SDL_SCANCODE_UP: out.scan = 0x48; break;
      case SDL_SCANCODE_PAGEUP: out.scan = 0x49; break;
      case SDL_SCANCODE_LEFT: out.scan = 0x4B; break;
      case SDL_SCANCODE_RIGHT: out.scan = 0x4D; break;
      case SDL_SCANCODE_END: out.scan = 0x4F; break;
      case SDL_SCANCODE_DOWN: out.scan = 0x50; break;
      case SDL_SCANCODE_PAGEDOWN: out.scan = 0x51; break;
      case SDL_SCANCODE_INSERT: out.scan = 0x52; break;
      case SDL_SCANCODE_DELETE: out.scan = 0x53; break;
      // Other positions keep scan 0, even where vk was found.
      default: break;
    }
  }
  return out;
}

}  // namespace norv::platform::display
