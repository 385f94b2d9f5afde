// The display's turn in the UI thread's message loop: pumped each time the thread looks at its
// queue, and woken again when the backend asks to be polled.
#include "display/display.h"

#include <algorithm>

#include "user/message_queue.h"
#include "user/window_tree.h"

namespace norv::platform::user {

namespace {
thread_local int t_poll_ms = 0;
}

void display_pump(ThreadQueue& queue) {
  auto ui = ui_queue();
  if (!ui || ui.get() != &queue) return;
  t_poll_ms = display::current().pump();
}

std::optional<std::uint64_t> display_deadline(std::optional<std::uint64_t> deadline) {
  if (t_poll_ms <= 0) return deadline;
  std::uint64_t poll = now_ms() + std::uint64_t(t_poll_ms);
  return deadline ? std::min(*deadline, poll) : poll;
}

}  // namespace norv::platform::user
