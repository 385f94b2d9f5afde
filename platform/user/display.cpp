/*
 * Starts a display backend on first use and gives it a turn in the UI thread's message loop. The
 * DISPLAY setting names one backend; without it the table is tried in order. display_pump keeps
 * the poll time the backend returns in a thread-local, and display_deadline uses it to shorten
 * that thread's wait.
 */
#include "user/display.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "norv/settings.h"
#include "user/message_queue.h"
#include "user/window_tree.h"

namespace norv::platform::user {

namespace {

const DisplayBackend kBackends[] = {
    {"sdl", "SDL2 windows on the desktop", create_sdl_display, false},
    {"headless", "a virtual desktop in memory", create_headless_display, false},
};

std::unique_ptr<Display> start_display() {
  std::string wanted = norv::settings::get("DISPLAY");
  for (const DisplayBackend& backend : kBackends) {
    if (!wanted.empty() && wanted != backend.name) continue;
    if (wanted.empty() && backend.demand_only) continue;
    if (auto display = backend.create()) return display;
    // A backend asked for by name has no fallback; an unnamed one that fails gives way to the
    // next.
    if (!wanted.empty()) {
      std::fprintf(stderr, "norv: the display \"%s\" is not available\n", wanted.c_str());
      std::abort();
    }
  }
  std::fprintf(stderr, "norv: no display \"%s\"\n", wanted.c_str());
  std::abort();
}

}  // namespace

Display& display() {
  static std::once_flag once;
  static std::unique_ptr<Display> instance;
  std::call_once(once, [] { instance = start_display(); });
  return *instance;
}

namespace {
thread_local int t_poll_ms = 0;
}

void display_pump(ThreadQueue& queue) {
  auto ui = ui_queue();
  if (!ui || ui.get() != &queue) return;
  t_poll_ms = display().pump();
}

std::optional<std::uint64_t> display_deadline(std::optional<std::uint64_t> deadline) {
  if (t_poll_ms <= 0) return deadline;
  std::uint64_t poll = now_ms() + std::uint64_t(t_poll_ms);
  // At 1000 ms with a poll of 10, a deadline of 1500 becomes 1010.
  return deadline ? std::min(*deadline, poll) : poll;
}

}  // namespace norv::platform::user
