// Text typed on a real keyboard layout reaches a window on the SDL2 display whole (under Xvfb):
// with the German or French layout set, the sentence is typed with the layout's own keys (direct
// keys, dead keys, AltGr) into the layer's edit control, and both the characters that arrived as
// WM_CHAR and the edit's text must be the sentence, byte for byte.
// Arguments: the layout ("de" or "fr"). Runs in a UTF-8 locale, where dead keys compose.
#include <cstdio>
#include <string>

#include "norv/desktop_test.h"
#include "norv/layout_typing.h"
#include "norv/run_program.h"
#include "norv/screen_check.h"
#include "norv/utf8_text.h"
#include "win/user.h"

namespace {

using norv::screen_check::pump_messages_until;

constexpr int kLeft = 100, kTop = 100;
WNDPROC g_edit_proc = nullptr;
std::string g_arrived;  // every WM_CHAR's character as UTF-8, in order
bool g_escaped = false;  // Escape, pressed after the sentence, came: all before it is in

LRESULT CALLBACK recording_edit(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CHAR && wparam == 0x1B) g_escaped = true;
  else if (message == WM_CHAR) g_arrived += norv::platform::utf8_of(char32_t(wparam));
  return CallWindowProcA(g_edit_proc, hwnd, message, wparam, lparam);
}

bool same(const std::string& got, std::string_view expected, const char* what) {
  if (got == expected) return true;
  std::fprintf(stderr, "text_input_x_check: %s is\n  %s(\"%s\") instead of\n  %s(\"%s\")\n", what, norv::layout_typing::hex_bytes(got).c_str(),
               got.c_str(), norv::layout_typing::hex_bytes(std::string(expected)).c_str(), std::string(expected).c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const norv::layout_typing::Layout* layout = argc >= 2 ? norv::layout_typing::find_layout(argv[1]) : nullptr;
  if (!layout) {
    std::fprintf(stderr, "usage: text_input_x_check de|fr\n");
    return 2;
  }
  // The layout is set before the display starts, so that SDL reads its keymap from the start.
  if (!norv::layout_typing::set_layout(*layout)) {
    std::fprintf(stderr, "text_input_x_check: the X server did not take the %s layout\n", argv[1]);
    return 1;
  }
  HWND top = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, kLeft, kTop, 400, 60, nullptr, nullptr, nullptr,
                             nullptr);
  HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 380, 24, top,
                              nullptr, nullptr, nullptr);
  if (!top || !edit) {
    std::fprintf(stderr, "text_input_x_check: no window\n");
    return 1;
  }
  g_edit_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&recording_edit)));
  if (!norv::screen_check::wait_for_own_window()) {
    std::fprintf(stderr, "text_input_x_check: the window did not come\n");
    return 1;
  }
  // A click into the edit gives it the focus; the pointer stays over the window, whose X window
  // then gets the keys.
  const std::string x = std::to_string(kLeft + 30), y = std::to_string(kTop + 20);
  if (!norv::run_program({"xdotool", "mousemove", "--sync", x, y, "click", "1"}) ||
      !pump_messages_until([&] { return GetFocus() == edit; })) {
    std::fprintf(stderr, "text_input_x_check: the edit did not take the focus\n");
    return 1;
  }
  if (!norv::layout_typing::type_on_layout(*layout) || !norv::run_program({"xdotool", "key", "Escape"})) {
    std::fprintf(stderr, "text_input_x_check: xdotool could not type the sentence\n");
    return 1;
  }
  if (!pump_messages_until([] { return g_escaped; })) std::fprintf(stderr, "text_input_x_check: Escape never came\n");
  const std::string_view sentence = norv::layout_typing::kSentence;
  char text[256] = {};
  GetWindowTextA(edit, text, int(sizeof text));
  bool ok = same(g_arrived, sentence, "what arrived as WM_CHAR");
  ok &= same(text, sentence, "the edit's text");
  DestroyWindow(top);
  return ok ? 0 : 1;
}
