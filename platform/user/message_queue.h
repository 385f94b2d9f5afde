// Per-thread message queues: posted and input messages, messages sent from other threads, timers,
// the quit flag and work handed to the thread by others.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kernel/sync/waitable.h"
#include "win/user.h"

namespace norv::platform::user {

// Milliseconds on the layer's clock (what message times and timers count in).
std::uint64_t now_ms();

// A message one thread sends to a window of another; the sender waits until `done`.
struct SentMessage {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  LRESULT result = 0;
  bool done = false;
  std::shared_ptr<struct ThreadQueue> sender;
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT interval = 0;
  TIMERPROC proc = nullptr;
  std::uint64_t due = 0;
};

struct ThreadQueue {
  DWORD thread_id = 0;
  std::mutex mutex;
  std::uint64_t wake_count = 0;  // bumped by every signal, so a waiter never misses one
  // Set by every signal: what the thread waits on, as a layer wait (so the virtual clock knows a
  // thread in GetMessage is waiting).
  std::shared_ptr<Event> wake_event = std::make_shared<Event>(false, false);

  std::deque<MSG> posted;
  std::deque<MSG> input;
  // The text the display's layout made of a key press waiting in `input` (from displays that
  // give text with keys), and that of the key press retrieved last, which TranslateMessage types.
  struct KeyText {
    MSG key{};
    std::string text;
  };
  std::deque<KeyText> key_texts;
  std::optional<KeyText> retrieved_key_text;
  std::deque<std::shared_ptr<SentMessage>> incoming;
  std::vector<Timer> timers;
  std::vector<std::function<void()>> tasks;
  bool quit = false;
  int quit_code = 0;
  bool alive = true;

  // Owned by the thread itself (no lock needed).
  MSG last_message{};
  std::vector<std::shared_ptr<SentMessage>> handling;  // sends being processed, innermost last

  // Wakes the thread if it waits for messages.
  void signal();
};

// The calling thread's queue, created on first use.
std::shared_ptr<ThreadQueue> current_queue();
// Another thread's queue, or null when that thread has none (or ended).
std::shared_ptr<ThreadQueue> queue_of_thread(DWORD thread_id);
// The queue of the display thread (the first thread that made a window), or null.
std::shared_ptr<ThreadQueue> ui_queue();
void set_ui_queue(std::shared_ptr<ThreadQueue> queue);

// Blocks the calling thread until its queue is signalled after `seen_wake_count`, or until the
// deadline (in now_ms() time) passes. The one place where USER waits, so that it can count as a
// layer wait for the virtual clock. With `stall_notice`, it also returns when nothing can signal
// the queue any more (kernel/sync/waitable.h's stall), and then answers true.
bool wait_for_queue(ThreadQueue& queue, std::uint64_t seen_wake_count, std::optional<std::uint64_t> deadline,
                    bool stall_notice = false);

// Processes messages other threads sent to the calling thread (the sender waits). Returns true when
// it handled at least one.
bool process_incoming_sends(ThreadQueue& queue);

// Runs work that other threads handed to this thread.
void run_tasks(ThreadQueue& queue);
// Hands work to the thread of `queue` and wakes it.
void post_task(ThreadQueue& queue, std::function<void()> task);

// Runs `work` on the thread with that id: now when it is the caller, else when that thread next
// looks at its queue (dropped when the thread has none).
void run_on_thread(DWORD thread_id, std::function<void()> work);

// Calls a window procedure on the calling thread (no locks held).
LRESULT call_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Removes every timer and posted message that belongs to a destroyed window.
void forget_window_messages(HWND hwnd, DWORD thread_id);

// Whether a message for `hwnd` passes the window filter of GetMessage/PeekMessage.
bool matches_window_filter(HWND hwnd, HWND filter);

// Clears a window's owed WM_NCPAINT; true when it owed one.
bool take_frame_paint(HWND hwnd);
// Paints a window's frame and caption the default way (DefWindowProc's WM_NCPAINT).
void paint_frame(HWND hwnd, bool active);
// The first window of the thread (parents before children) that owes a WM_PAINT or WM_NCPAINT, or
// null.
HWND window_needing_paint(DWORD thread_id, HWND filter);
// A due timer's WM_TIMER (rescheduled when `remove`), or false.
bool take_due_timer(ThreadQueue& queue, HWND filter, bool remove, MSG* out);
std::optional<std::uint64_t> next_timer_due(ThreadQueue& queue);
// Turns raw device input aimed at this thread's windows into input messages.
void route_raw_input(ThreadQueue& queue);
// On the display thread: pumps device events and shows changed surfaces.
void display_pump(ThreadQueue& queue);
// A wait deadline shortened so the display thread pumps its device often enough.
std::optional<std::uint64_t> display_deadline(std::optional<std::uint64_t> deadline);

}  // namespace norv::platform::user
