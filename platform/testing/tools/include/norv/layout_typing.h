// Typing text on a real X server (under Xvfb) with a keyboard layout's own keys, for the checks
// that text beyond ASCII reaches a program whole: the layout is set with setxkbmap, and each
// character is typed with xdotool as a user of that layout types it (a direct key, or a dead key
// and then the letter), never through keys xdotool makes up for characters the layout lacks.
//
// The program that takes the keys must run in a UTF-8 locale (LANG or LC_ALL such as C.UTF-8):
// dead keys compose in the locale's character set.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace norv::layout_typing {

// The sentence the checks type: capitals, a direct letter or two and three dead-key letters.
inline constexpr std::string_view kSentence = "Ürlaub café Straße ñ ô";

// One character and the xdotool key names (X keysyms) that type it, in order; xdotool adds the
// Shift or AltGr the keysym's level needs.
struct CharKeys {
  std::string_view text;  // the character as UTF-8
  std::vector<std::string_view> keys;
};

// A keyboard layout as setxkbmap takes it, with the keys that type each character beyond the
// letters and space (which every layout types with its own letter keys).
struct Layout {
  std::string_view name;     // "de", "fr"
  std::string_view variant;  // the variant that carries every dead key the sentence needs ("" none)
  std::vector<CharKeys> chars;
};

// The layouts the checks type on: German ("de", the variant with a dead tilde: Ü and ß direct,
// é as dead_acute e, ñ as dead_tilde n, ô as dead_circumflex o) and French ("fr", the variant
// with a dead tilde: é direct, Ü as dead_diaeresis U, ß on AltGr, ñ as dead_tilde n, ô as
// dead_circumflex o). Both also type ( and ), which stand where the US keyboard has other
// characters (Shift+8 and Shift+9 on German, the 5 key and the key after 0 on French), and,
// on French, the digits with Shift.
std::span<const Layout> layouts();
// The layout of that name, or null.
const Layout* find_layout(std::string_view name);

// The xdotool key names that type `text` on the layout: ASCII letters, digits and space by their
// own keysyms, the characters beyond them from the layout's table. Empty when the text holds a
// character the layout's table lacks.
std::vector<std::string> keys_for(const Layout& layout, std::string_view text = kSentence);

// Sets the X server's layout (setxkbmap, on $DISPLAY) and answers whether every keysym the layout's
// table names is now on a key of the server's keymap, so that xdotool presses real keys of the
// layout. The X server must not reset between clients (xvfb-run -s -noreset, as
// tools/xvfb-run-ready.sh runs it), or the layout goes with the setxkbmap client.
bool set_layout(const Layout& layout);

// Types `text` on the layout, which must be set: the keys go to the X window that has the
// keyboard focus, `delay_ms` apart. False when a key cannot be named or xdotool fails.
bool type_on_layout(const Layout& layout, std::string_view text = kSentence, int delay_ms = 30);

// The bytes of `text` as two hex digits each and a space ("c3 9c "), for failure messages: a
// character cut or typed twice shows in its bytes where the printed text may look alike.
std::string hex_bytes(std::string_view text);

}  // namespace norv::layout_typing
