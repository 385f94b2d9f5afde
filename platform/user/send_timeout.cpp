// SendMessageTimeoutA: SendMessageA's cross-thread wait with a deadline.
#include <algorithm>

#include "user/message_queue.h"
#include "user/window_tree.h"
#include "win/errors.h"
#include "win/user_send.h"

using namespace norv::platform::user;

// Returns 1 once the message is answered and 0 on failure, with the reason in the last error; the
// window's own answer goes to `result` if given.
LRESULT SendMessageTimeoutA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT flags, UINT timeout_ms,
                            DWORD_PTR* result) {
  std::shared_ptr<ThreadQueue> target;
  {
    auto lock = tree_lock();
    auto w = get_window(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    target = w->queue;
  }
  auto self = current_queue();
  // A window of the calling thread, or one without a queue, is called directly, and the timeout
  // does not apply.
  if (!target || target == self) {
    LRESULT answer = call_window_proc(hwnd, message, wparam, lparam);
    if (result) *result = static_cast<DWORD_PTR>(answer);
    return 1;
  }

  // Shared ownership keeps the record alive for the receiving thread even after this call has
  // given up.
  auto sent = std::make_shared<SentMessage>();
  *sent = SentMessage{hwnd, message, wparam, lparam, 0, false, self};
  {
    std::lock_guard lock(target->mutex);
    // Checked under the mutex that also guards the push.
    if (!target->alive) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    target->incoming.push_back(sent);
  }
  target->signal();
  const std::uint64_t deadline = now_ms() + timeout_ms;
  for (;;) {
    std::uint64_t seen;
    {
      std::lock_guard lock(self->mutex);
      if (sent->done) {
        if (result) *result = static_cast<DWORD_PTR>(sent->result);
        return 1;
      }
      // Read under the same lock as `done`, so the wait can tell a wake that comes after this
      // check from earlier ones.
      seen = self->wake_count;
    }
    if (now_ms() >= deadline) break;
    if (!(flags & SMTO_BLOCK)) {
      // Serving sends to this thread lets two threads that send to each other both finish. After
      // serving any, the loop checks for the answer again before it waits.
      if (process_incoming_sends(*self)) continue;
      run_tasks(*self);
    }
    wait_for_queue(*self, seen, deadline);
  }
  // Withdraw the message unless its thread has started on it; a message already running finishes
  // there, and its answer is dropped.
  {
    std::lock_guard lock(target->mutex);
    auto& incoming = target->incoming;
    incoming.erase(std::remove(incoming.begin(), incoming.end(), sent), incoming.end());
  }
  {
    std::lock_guard lock(self->mutex);
    // The answer may have arrived between the last check and the withdrawal, and then it still
    // counts as success.
    if (sent->done) {
      if (result) *result = static_cast<DWORD_PTR>(sent->result);
      return 1;
    }
  }
  SetLastError(ERROR_TIMEOUT);
  return 0;
}
