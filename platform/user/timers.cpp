// SetTimer and KillTimer: WM_TIMER comes from the thread's queue when nothing else is waiting.
#include <algorithm>

#include "user/message_queue.h"
#include "user/window_tree.h"
#include "win/errors.h"

namespace norv::platform::user {

namespace {

constexpr UINT kMinimumInterval = 10;   // USER_TIMER_MINIMUM
constexpr UINT kMaximumInterval = 0x7FFFFFFF;

}  // namespace

bool take_due_timer(ThreadQueue& queue, HWND filter, bool remove, MSG* out) {
  std::uint64_t now = now_ms();
  std::lock_guard lock(queue.mutex);
  Timer* due = nullptr;
  for (Timer& t : queue.timers)
    if (t.due <= now && matches_window_filter(t.hwnd, filter) && (!due || t.due < due->due)) due = &t;
  if (!due) return false;
  *out = MSG{due->hwnd, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc), DWORD(now), {}};
  // A late timer fires once, not once per missed period.
  if (remove) due->due = now + due->interval;
  return true;
}

std::optional<std::uint64_t> next_timer_due(ThreadQueue& queue) {
  std::lock_guard lock(queue.mutex);
  std::optional<std::uint64_t> next;
  for (const Timer& t : queue.timers)
    if (!next || t.due < *next) next = t.due;
  return next;
}

}  // namespace norv::platform::user

using namespace norv::platform::user;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  std::shared_ptr<ThreadQueue> queue;
  if (hwnd) {
    auto lock = tree_lock();
    auto w = get_window(hwnd);
    if (!w) return 0;
    if (w->thread_id != current_thread_id()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    queue = w->queue;
  } else {
    queue = current_queue();
  }
  elapse = std::clamp(elapse, kMinimumInterval, kMaximumInterval);
  std::lock_guard lock(queue->mutex);
  if (!hwnd) {
    // Thread timers get fresh ids, as Win32 gives them.
    static UINT_PTR next_id = 0x7FF0;
    id = ++next_id;
  }
  Timer timer{hwnd, id, elapse, proc, now_ms() + elapse};
  for (Timer& t : queue->timers)
    if (t.hwnd == hwnd && t.id == id) {
      t = timer;
      return hwnd ? 1 : id;
    }
  queue->timers.push_back(timer);
  return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::shared_ptr<ThreadQueue> queue;
  if (hwnd) {
    auto lock = tree_lock();
    auto w = get_window(hwnd);
    if (!w) return FALSE;
    queue = w->queue;
  } else {
    queue = current_queue();
  }
  std::lock_guard lock(queue->mutex);
  auto& list = queue->timers;
  auto it = std::find_if(list.begin(), list.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == list.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  list.erase(it);
  // A WM_TIMER already handed out is not taken back; none are queued ahead.
  return TRUE;
}
