// The idle hook and the end of loops that nothing can reach any more.
#include "user/idle_loop.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "display/window_host.h"
#include "norv/desktop_test.h"
#include "win/thread.h"
#include "win/user.h"

namespace norv::platform::user {
namespace {

std::mutex& hook_mutex() {
  static std::mutex m;
  return m;
}

// Shared, so that a hook runs as the one object the test set (its own state kept from one call to
// the next) and stays alive while it runs even when it replaces or removes itself.
std::shared_ptr<norv::desktop::IdleHook>& hook() {
  static std::shared_ptr<norv::desktop::IdleHook> h;
  return h;
}

// Past this many stalls at one depth in one window procedure, the loops there are taken to undo
// whatever ends them, and the process stops rather than hang.
constexpr int kStallLimit = 50;

struct Stalls {
  int steps = 0;  // steps taken to end the stuck loop, since it last did anything of its own
  int total = 0;
};

// The calling thread's loops, told apart by how many window procedures run under them.
struct Loops {
  int depth = 0;
  std::vector<Stalls> stalls;  // per depth
};
thread_local Loops t_loops;

Stalls& stalls_here() {
  auto depth = std::size_t(t_loops.depth);
  if (t_loops.stalls.size() <= depth) t_loops.stalls.resize(depth + 1);
  return t_loops.stalls[depth];
}

// What the steps of ending a loop put into it: its retrieval is no sign of the loop's own life.
bool made_by_steps(UINT message) {
  return message == WM_NULL || message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR ||
         message == WM_QUIT;
}

void press_escape() {
  for (bool down : {true, false}) {
    RawInput key;
    key.kind = RawInput::Kind::key;
    key.vk = VK_ESCAPE;
    key.scan = 0x01;
    key.down = down;
    push_raw_input(key);
  }
}

}  // namespace

ProcedureScope::ProcedureScope() {
  ++t_loops.depth;
}

ProcedureScope::~ProcedureScope() {
  // The loops that ran inside the procedure have ended with it.
  if (t_loops.stalls.size() > std::size_t(t_loops.depth)) t_loops.stalls.resize(std::size_t(t_loops.depth));
  --t_loops.depth;
}

void loop_retrieved(UINT message) {
  if (t_loops.stalls.size() <= std::size_t(t_loops.depth) || made_by_steps(message)) return;
  // The loop shows a life of its own: a stall after this starts again from Escape. Only a loop
  // that lives on with no step pending counts as a new loop for the limit.
  Stalls& stalls = stalls_here();
  if (stalls.steps == 0) stalls.total = 0;
  stalls.steps = 0;
}

bool idle_hook_set() {
  std::lock_guard lock(hook_mutex());
  return hook() != nullptr;
}

bool run_idle_hook() {
  std::shared_ptr<norv::desktop::IdleHook> act;
  {
    std::lock_guard lock(hook_mutex());
    act = hook();
  }
  if (!act) return false;
  norv::desktop::IdleLoop loop;
  loop.thread_id = GetCurrentThreadId();
  loop.depth = t_loops.depth;
  (*act)(loop);
  return true;
}

void idle_hook_answered() {
  if (t_loops.stalls.size() > std::size_t(t_loops.depth)) stalls_here() = Stalls{};
}

void end_unanswered_loop() {
  Stalls& stalls = stalls_here();
  const int depth = t_loops.depth;
  int step = ++stalls.total > kStallLimit ? 3 : stalls.steps++;
  switch (step) {
    case 0:
      std::fprintf(stderr, "norv: a message loop (depth %d) that nothing can reach: Escape pressed\n", depth);
      press_escape();
      break;
    case 1: {
      HWND target = GetCapture();
      if (!target) target = GetActiveWindow();
      if (!target) target = GetFocus();
      std::fprintf(stderr, "norv: a message loop (depth %d) still stuck: WM_CANCELMODE sent\n", depth);
      if (target) SendMessageA(target, WM_CANCELMODE, 0, 0);
      // Whether or not anything took it, the loop looks once more before the next step.
      PostMessageA(nullptr, WM_NULL, 0, 0);
      break;
    }
    case 2:
      std::fprintf(stderr, "norv: a message loop (depth %d) still stuck: WM_QUIT posted\n", depth);
      PostQuitMessage(0);
      break;
    default:
      std::fprintf(stderr, "norv: a message loop (depth %d) outlasts Escape, WM_CANCELMODE and WM_QUIT and can never end\n",
                   depth);
      std::abort();
  }
}

}  // namespace norv::platform::user

namespace norv::desktop {

void set_idle_hook(IdleHook h) {
  using norv::platform::user::hook;
  using norv::platform::user::hook_mutex;
  auto shared = h ? std::make_shared<IdleHook>(std::move(h)) : nullptr;
  std::lock_guard lock(hook_mutex());
  hook() = std::move(shared);
}

}  // namespace norv::desktop
