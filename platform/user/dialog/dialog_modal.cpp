// Modal dialogs: the owner disabled, a message loop of their own until EndDialog, and on the
// headless desktop someone to answer when the test does not.
#include <algorithm>
#include <cstdio>
#include <mutex>

#include "norv/desktop_test.h"
#include "user/dialog/dialog.h"
#include "user/dialog/dialog_modal.h"
#include "display/display.h"
#include "user/window_tree.h"
#include "win/crt.h"

namespace norv::platform::user {

namespace {

std::mutex& hook_mutex() {
  static std::mutex m;
  return m;
}

norv::desktop::ModalDialogHook& hook() {
  static norv::desktop::ModalDialogHook h;
  return h;
}

bool has_messages() {
  MSG msg;
  return PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) != FALSE;
}

bool is_text_static(HWND control) {
  char name[16] = {};
  GetClassNameA(control, name, int(sizeof name));
  if (_stricmp(name, "Static") != 0) return false;
  switch (DWORD(GetWindowLongA(control, GWL_STYLE)) & SS_TYPEMASK) {
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP: return true;
    default: return false;
  }
}

// What the dialog says: the texts of its visible text labels in their order, one after another.
std::string dialog_text_of(HWND dialog) {
  std::string text;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!(DWORD(GetWindowLongA(child, GWL_STYLE)) & WS_VISIBLE) || !is_text_static(child)) continue;
    std::string label = window_text_of(child);
    if (label.empty()) continue;
    if (!text.empty()) text += '\n';
    text += label;
  }
  return text;
}

// A button's caption as the user reads it: "&Retry" is "Retry".
std::string caption_of(HWND button) {
  std::string caption;
  for (char c : window_text_of(button))
    if (c != '&') caption += c;
  return caption;
}

// Prints what a dialog that nobody reads says, a line for each of its lines.
void print_unread_dialog(const std::string& title, HWND dialog) {
  const std::string text = dialog_text_of(dialog);
  if (text.empty()) return;
  std::string indented;
  for (char c : text) indented += c == '\n' ? std::string("\n  ") : std::string(1, c);
  std::fprintf(stderr, "norv: dialog \"%s\" says:\n  %s\n", title.c_str(), indented.c_str());
}

// Nobody acts for the user: the default button answers, then Cancel; a dialog that ignores both
// ends as cancelled. What it said and how it was answered are written where they can be read.
void answer_for_nobody(HWND dialog, DialogState& s, int attempt) {
  std::string title = window_text_of(dialog);
  if (attempt == 0) {
    print_unread_dialog(title, dialog);
    LRESULT answer = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    int id = HIWORD(DWORD(answer)) == DC_HASDEFID ? LOWORD(DWORD(answer)) : IDOK;
    HWND button = GetDlgItem(dialog, id);
    const std::string caption = button ? caption_of(button) : std::string();
    std::fprintf(stderr, "norv: dialog \"%s\" answered by its default button %d%s\n", title.c_str(), id,
                 caption.empty() ? "" : (" \"" + caption + "\"").c_str());
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  } else if (attempt == 1) {
    std::fprintf(stderr, "norv: dialog \"%s\" cancelled\n", title.c_str());
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
  } else if (!s.ended) {
    EndDialog(dialog, IDCANCEL);
  }
}

}  // namespace

std::string window_text_of(HWND hwnd) {
  std::string text(std::size_t(std::max(0, GetWindowTextLengthA(hwnd))) + 1, '\0');
  text.resize(std::size_t(std::max(0, GetWindowTextA(hwnd, text.data(), int(text.size())))));
  return text;
}

INT_PTR run_modal(HWND dialog, HWND owner) {
  auto state = dialog_state(dialog);
  if (!state) return -1;
  bool enable_again = owner && IsWindowEnabled(owner);
  if (enable_again) EnableWindow(owner, FALSE);
  bool headless = std::string(display::current().name()) == "headless";
  norv::desktop::ModalDialogHook act;
  {
    std::lock_guard lock(hook_mutex());
    act = hook();
  }
  bool acted = false;
  int attempts = 0;
  while (!state->ended && IsWindow(dialog)) {
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // The quit belongs to the loop outside; it ends this one too.
        PostQuitMessage(int(msg.wParam));
        break;
      }
      if (!IsDialogMessageA(dialog, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      continue;
    }
    if (!headless) {
      WaitMessage();
      continue;
    }
    if (act && !acted) {
      acted = true;
      act(dialog);
      if (state->ended || has_messages()) continue;
    }
    answer_for_nobody(dialog, *state, attempts++);
  }
  INT_PTR result = state->ended ? state->result : 0;
  if (enable_again) EnableWindow(owner, TRUE);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  return result;
}

}  // namespace norv::platform::user

namespace norv::desktop {

void set_modal_dialog_hook(ModalDialogHook h) {
  using norv::platform::user::hook;
  using norv::platform::user::hook_mutex;
  std::lock_guard lock(hook_mutex());
  hook() = std::move(h);
}

}  // namespace norv::desktop

using namespace norv::platform::user;
namespace display = norv::platform::display;

BOOL EndDialog(HWND dialog, INT_PTR result) {
  auto state = dialog_state(dialog);
  if (!state) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  state->ended = true;
  state->result = result;
  if (state->modal) {
    // The owner comes back before the dialog goes, so the activation returns to it.
    HWND owner = GetWindow(dialog, GW_OWNER);
    if (owner) EnableWindow(owner, TRUE);
  }
  SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  PostMessageA(dialog, WM_NULL, 0, 0);
  return TRUE;
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialog, HWND owner, DLGPROC proc, LPARAM param) {
  auto t = read_dialog_template(reinterpret_cast<const std::uint8_t*>(dialog), SIZE_MAX);
  if (!t) return -1;
  return run_modal_template(instance, *t, owner, proc, param);
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  std::size_t size = 0;
  const std::uint8_t* data = find_dialog_resource(instance, name, &size);
  if (!data) return -1;
  auto t = read_dialog_template(data, size);
  if (!t) return -1;
  return run_modal_template(instance, *t, owner, proc, param);
}

namespace norv::platform::user {

INT_PTR run_modal_template(HINSTANCE instance, const DialogTemplate& t, HWND owner, DLGPROC proc, LPARAM param) {
  HWND top_owner = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  HWND dialog = create_dialog(instance, t, top_owner, proc, param, true);
  if (!dialog) return -1;
  return run_modal(dialog, top_owner);
}

}  // namespace norv::platform::user
