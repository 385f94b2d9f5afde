// Sending, posting, retrieving and dispatching messages.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <strings.h>
#include <vector>

#include "user/idle_loop.h"
#include "user/input.h"
#include "user/message_queue.h"
#include "user/window_tree.h"
#include "norv/clock.h"
#include "norv/utf8_text.h"
#include "win/errors.h"
#include "win/wait.h"

namespace norv::platform::user {

namespace {

constexpr std::size_t kMaxPosted = 10000;  // Win32's default posted-message quota

MSG make_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return MSG{hwnd, message, wparam, lparam, DWORD(now_ms()), cursor_position()};
}

bool post_to(ThreadQueue& q, const MSG& msg) {
  {
    std::lock_guard lock(q.mutex);
    if (!q.alive) {
      SetLastError(ERROR_INVALID_THREAD_ID);
      return false;
    }
    if (q.posted.size() >= kMaxPosted) {
      SetLastError(ERROR_NOT_ENOUGH_QUOTA);
      return false;
    }
    q.posted.push_back(msg);
  }
  q.signal();
  return true;
}

bool in_range(UINT message, UINT min, UINT max) {
  if (min == 0 && max == 0) return true;
  return message >= min && message <= max;
}

bool same_message(const MSG& a, const MSG& b) {
  return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam &&
         a.time == b.time && a.pt.x == b.pt.x && a.pt.y == b.pt.y;
}

// A key press leaves its queue (the queue's lock held): the text it typed, if the display gave
// any, is what TranslateMessage types for it.
void take_key_text(ThreadQueue& q, const MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return;
  q.retrieved_key_text.reset();
  auto it = std::find_if(q.key_texts.begin(), q.key_texts.end(),
                         [&](const ThreadQueue::KeyText& k) { return same_message(k.key, msg); });
  if (it == q.key_texts.end()) return;
  q.retrieved_key_text = std::move(*it);
  q.key_texts.erase(it);
}

// The characters TranslateMessage makes of a key press. Where the display gave the text the
// press typed, printable characters come from that text only (so a layout's letters, dead keys
// and AltGr arrive, each once); the key itself still gives the control characters (Backspace,
// Tab, Enter, Escape) and, with Ctrl or the left Alt held, what the US keyboard gives: Ctrl+A
// is 1 and Alt+F a WM_SYSCHAR for a menu, while the text typed with those held is dropped.
struct KeyChars {
  UINT message = WM_CHAR;
  std::vector<char32_t> chars;
};

KeyChars chars_of_key(const MSG& msg, const std::optional<std::string>& text) {
  KeyChars out;
  out.message = msg.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool left_alt = GetKeyState(VK_LMENU) < 0;
  const int ch = key_to_char(int(msg.wParam), GetKeyState(VK_SHIFT) < 0, ctrl, (GetKeyState(VK_CAPITAL) & 1) != 0);
  if (!text || ctrl || left_alt) {
    if (ch) out.chars.push_back(char32_t(ch));
    return out;
  }
  if (ch && (ch < 0x20 || ch == 0x7F)) {
    out.chars.push_back(char32_t(ch));
    return out;
  }
  for (std::size_t at = 0; at < text->size(); at = next_char_start(*text, at)) {
    const char32_t c = char_at(*text, at).code;
    if (is_text_char(c)) out.chars.push_back(c);
  }
  // Text typed with the right Alt alone is AltGr's: typed text, not a menu's letter.
  if (GetKeyState(VK_RMENU) < 0) out.message = WM_CHAR;
  return out;
}

bool take_matching(std::deque<MSG>& list, HWND filter, UINT min, UINT max, bool remove, MSG* out) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (!in_range(it->message, min, max) || !matches_window_filter(it->hwnd, filter)) continue;
    *out = *it;
    if (remove) list.erase(it);
    return true;
  }
  return false;
}

// One look at the queue in Win32's order: sent messages (handled in place), posted messages,
// input, the quit flag, paint, timers.
bool peek_once(ThreadQueue& q, MSG* msg, HWND filter, UINT min, UINT max, bool remove) {
  display_pump(q);
  run_tasks(q);
  process_incoming_sends(q);
  route_raw_input(q);
  {
    std::lock_guard lock(q.mutex);
    if (take_matching(q.posted, filter, min, max, remove, msg)) return true;
    if (take_matching(q.input, filter, min, max, remove, msg)) {
      if (remove) {
        note_retrieved(*msg);
        take_key_text(q, *msg);
      }
      return true;
    }
    if (q.quit) {
      *msg = make_message(nullptr, WM_QUIT, WPARAM(q.quit_code), 0);
      if (remove) q.quit = false;
      return true;
    }
  }
  if (in_range(WM_PAINT, min, max)) {
    while (HWND h = window_needing_paint(q.thread_id, filter)) {
      // The frame is painted (sent) first; the client area's WM_PAINT is what the caller gets.
      if (take_frame_paint(h)) {
        call_window_proc(h, WM_NCPAINT, 1, 0);
        continue;
      }
      *msg = make_message(h, WM_PAINT, 0, 0);
      return true;
    }
  }
  if (in_range(WM_TIMER, min, max) && take_due_timer(q, filter, remove, msg)) return true;
  return false;
}

std::uint64_t wake_count(ThreadQueue& q) {
  std::lock_guard lock(q.mutex);
  return q.wake_count;
}

// GetMessage's and WaitMessage's wait: each time the queue has nothing, the test's idle hook
// may act for the user first; while a hook is set, a wait that nothing can end any more takes
// the next step of ending the loop.
void wait_for_message(ThreadQueue& q, MSG* msg, HWND filter, UINT min, UINT max, bool remove) {
  bool hook_ran = false;
  for (;;) {
    std::uint64_t seen = wake_count(q);
    if (peek_once(q, msg, filter, min, max, remove)) {
      if (hook_ran) idle_hook_answered();
      if (remove) loop_retrieved(msg->message);
      return;
    }
    if (!hook_ran && run_idle_hook()) {
      hook_ran = true;
      continue;
    }
    hook_ran = false;
    if (wait_for_queue(q, seen, display_deadline(next_timer_due(q)), idle_hook_set())) end_unanswered_loop();
  }
}

}  // namespace

bool matches_window_filter(HWND hwnd, HWND filter) {
  if (filter == nullptr) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return hwnd == nullptr;
  return hwnd == filter || IsChild(filter, hwnd);
}

}  // namespace norv::platform::user

using namespace norv::platform;
using namespace norv::platform::user;

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : all_windows()) {
      auto w = find_window(h);
      if (w && w->parent == desktop_handle() && !w->is_child()) SendMessageA(h, message, wparam, lparam);
    }
    return 0;
  }
  std::shared_ptr<ThreadQueue> target;
  {
    auto lock = tree_lock();
    auto w = get_window(hwnd);
    if (!w) return 0;
    target = w->queue;
  }
  auto self = current_queue();
  if (!target || target == self) return call_window_proc(hwnd, message, wparam, lparam);

  auto sent = std::make_shared<SentMessage>();
  *sent = SentMessage{hwnd, message, wparam, lparam, 0, false, self};
  {
    std::lock_guard lock(target->mutex);
    if (!target->alive) return 0;
    target->incoming.push_back(sent);
  }
  target->signal();
  // While waiting, answer what others send to this thread, so two threads sending to each other
  // do not deadlock.
  for (;;) {
    std::uint64_t seen = wake_count(*self);
    {
      std::lock_guard lock(self->mutex);
      if (sent->done) return sent->result;
    }
    if (process_incoming_sends(*self)) continue;
    run_tasks(*self);
    wait_for_queue(*self, seen, std::nullopt);
  }
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (hwnd == nullptr) return post_to(*current_queue(), make_message(nullptr, message, wparam, lparam));
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : all_windows()) {
      auto w = find_window(h);
      if (w && w->parent == desktop_handle() && !w->is_child() && w->queue)
        post_to(*w->queue, make_message(h, message, wparam, lparam));
    }
    return TRUE;
  }
  std::shared_ptr<ThreadQueue> target;
  {
    auto lock = tree_lock();
    auto w = get_window(hwnd);
    if (!w) return FALSE;
    target = w->queue;
  }
  if (!target) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return post_to(*target, make_message(hwnd, message, wparam, lparam));
}

BOOL PostThreadMessageA(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam) {
  auto q = queue_of_thread(thread_id);
  if (!q) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return post_to(*q, make_message(nullptr, message, wparam, lparam));
}

void PostQuitMessage(int exit_code) {
  auto q = current_queue();
  {
    std::lock_guard lock(q->mutex);
    q->quit = true;
    q->quit_code = exit_code;
  }
  q->signal();
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT min, UINT max, UINT remove) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto q = current_queue();
  MSG found{};
  if (!peek_once(*q, &found, hwnd, min, max, (remove & PM_REMOVE) != 0)) return FALSE;
  *msg = found;
  if (remove & PM_REMOVE) q->last_message = found;
  return TRUE;
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT min, UINT max) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  auto q = current_queue();
  MSG found{};
  wait_for_message(*q, &found, hwnd, min, max, true);
  *msg = found;
  q->last_message = found;
  return found.message == WM_QUIT ? FALSE : TRUE;
}

BOOL WaitMessage() {
  MSG found{};
  wait_for_message(*current_queue(), &found, nullptr, 0, 0, false);
  return TRUE;
}

DWORD GetQueueStatus(UINT flags) {
  auto q = current_queue();
  route_raw_input(*q);
  DWORD status = 0;
  {
    std::lock_guard lock(q->mutex);
    if (!q->posted.empty()) status |= QS_POSTMESSAGE;
    if (!q->incoming.empty()) status |= QS_SENDMESSAGE;
    for (const MSG& m : q->input) {
      if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) status |= QS_KEY;
      else if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) status |= QS_MOUSEMOVE;
      else status |= QS_MOUSEBUTTON;
    }
  }
  if (window_needing_paint(q->thread_id, nullptr)) status |= QS_PAINT;
  if (auto due = next_timer_due(*q); due && *due <= now_ms()) status |= QS_TIMER;
  status &= flags;
  return (status << 16) | status;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, DWORD(now_ms()));
    return 0;
  }
  if (msg->hwnd == nullptr) return 0;
  if (!get_window(msg->hwnd)) return 0;
  return call_window_proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  if (msg->message == WM_KEYDOWN && msg->wParam == WPARAM(VK_F1)) {
    // F1 asks for help: the window's default answer turns WM_KEYF1 into WM_HELP.
    PostMessageA(msg->hwnd, WM_KEYF1, 0, 0);
    return TRUE;
  }
  auto q = current_queue();
  std::optional<std::string> text;
  {
    std::lock_guard lock(q->mutex);
    if (q->retrieved_key_text && same_message(q->retrieved_key_text->key, *msg)) text = q->retrieved_key_text->text;
  }
  const KeyChars typed = chars_of_key(*msg, text);
  if (typed.chars.empty()) return FALSE;
  {
    std::lock_guard lock(q->mutex);
    // The characters come before anything posted later, as if they were the next input.
    for (auto c = typed.chars.rbegin(); c != typed.chars.rend(); ++c)
      q->posted.push_front(MSG{msg->hwnd, typed.message, WPARAM(*c), msg->lParam, msg->time, msg->pt});
  }
  q->signal();
  return TRUE;
}

BOOL InSendMessage() { return current_queue()->handling.empty() ? FALSE : TRUE; }

BOOL ReplyMessage(LRESULT result) {
  auto q = current_queue();
  if (q->handling.empty()) return FALSE;
  auto& sent = q->handling.back();
  if (!sent->sender) return FALSE;
  {
    std::lock_guard lock(sent->sender->mutex);
    if (sent->done) return FALSE;
    sent->result = result;
    sent->done = true;
  }
  sent->sender->signal();
  return TRUE;
}

DWORD GetMessageTime() { return current_queue()->last_message.time; }

DWORD GetMessagePos() {
  POINT pt = current_queue()->last_message.pt;
  return MAKELONG(WORD(pt.x), WORD(pt.y));
}

UINT RegisterWindowMessageA(LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const { return ::strcasecmp(a.c_str(), b.c_str()) < 0; }
  };
  static std::mutex mutex;
  static std::map<std::string, UINT, NoCase> names;
  std::lock_guard lock(mutex);
  auto [it, added] = names.emplace(name, UINT(0xC000 + names.size()));
  return it->second;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD milliseconds,
                                DWORD wake_mask) {
  if (count > MAXIMUM_WAIT_OBJECTS - 1 || (count && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<Waitable>> held;
  std::vector<Waitable*> objects;
  for (DWORD i = 0; i < count; ++i) {
    auto w = resolve_waitable(handles[i]);
    if (!w) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(w.get());
    held.push_back(std::move(w));
  }
  if (wait_all) return wait_for_objects(objects, true, milliseconds);
  auto q = current_queue();
  objects.push_back(q->wake_event.get());
  std::int64_t deadline =
      milliseconds == INFINITE ? kNoDeadline : norv::clock::now_ns() + std::int64_t(milliseconds) * 1'000'000;
  for (;;) {
    display_pump(*q);
    run_tasks(*q);
    process_incoming_sends(*q);
    if (GetQueueStatus(wake_mask) & 0xFFFF) return WAIT_OBJECT_0 + count;
    // A window timer that falls due is input too: wake for the first one as GetMessage does.
    std::int64_t until = deadline;
    if (wake_mask & QS_TIMER) {
      if (auto due = next_timer_due(*q)) {
        const std::uint64_t now = now_ms();
        const std::int64_t timer_ns = norv::clock::now_ns() + std::int64_t(*due > now ? *due - now : 0) * 1'000'000;
        if (timer_ns < until) until = timer_ns;
      }
    }
    DWORD r = wait_for_objects_until(objects, false, until);
    if (r == WAIT_TIMEOUT && until != deadline) continue;
    if (r == WAIT_TIMEOUT) return WAIT_TIMEOUT;
    if (r != WAIT_OBJECT_0 + count) return r;
  }
}
