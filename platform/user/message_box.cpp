// MessageBoxA and MessageBeep.
#include <cstdio>
#include <mutex>

#include "norv/desktop_test.h"
#include "win/user.h"

namespace {

std::mutex& answer_mutex() {
  static std::mutex m;
  return m;
}

norv::desktop::MessageBoxAnswer& answer() {
  static norv::desktop::MessageBoxAnswer a;
  return a;
}

// The buttons of a box type, left to right.
std::vector<int> buttons_of(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

}  // namespace

namespace norv::desktop {

void set_message_box_answer(MessageBoxAnswer a) {
  std::lock_guard lock(answer_mutex());
  answer() = std::move(a);
}

}  // namespace norv::desktop

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  std::string body = text ? text : "";
  std::string title = caption ? caption : "Error";
  norv::desktop::MessageBoxAnswer respond;
  {
    std::lock_guard lock(answer_mutex());
    respond = answer();
  }
  if (respond) return respond(body, title, type);
  // Nobody to ask: the box's default button answers, and the box is written where it can be read.
  std::vector<int> buttons = buttons_of(type);
  std::size_t default_index = (type & MB_DEFMASK) >> 8;
  int result = buttons[default_index < buttons.size() ? default_index : 0];
  std::fprintf(stderr, "norv: message box \"%s\": %s -> %d\n", title.c_str(), body.c_str(), result);
  return result;
}

BOOL MessageBeep(UINT) { return TRUE; }
