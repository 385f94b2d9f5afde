/*
 * Gives each thread that asks for one a message queue, and carries sends, tasks and wake-ups
 * between threads. The thread itself owns its queue through thread-local storage, while a global
 * registry holds weak references so that others can find it by thread id. Other threads add work
 * under the queue's mutex and then signal it; the owner notes the wake count, looks through the
 * queue, and waits only if the count has not moved. When a thread ends, its queue is marked dead,
 * waiting senders are released and its windows are removed.
 */
#include "user/message_queue.h"

#include <algorithm>
#include <unordered_map>

#include "kernel/sync/thread_end.h"
#include "norv/clock.h"
#include "user/idle_loop.h"
#include "user/input.h"
#include "user/window_tree.h"
#include "win/timing.h"

namespace norv::platform::user {

std::uint64_t now_ms() { return GetTickCount64(); }

void ThreadQueue::signal() {
  {
    // The count goes up before the event is set, so a thread woken by the event already sees the
    // new count.
    std::lock_guard lock(mutex);
    ++wake_count;
  }
  wake_event->set();
}

namespace {

struct QueueRegistry {
  std::mutex mutex;
  std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>> queues;
  std::weak_ptr<ThreadQueue> ui;
};

QueueRegistry& registry() {
  static auto* r = new QueueRegistry;  // outlives the threads that unregister at exit
  return *r;
}

// Ends the calling thread's queue: senders waiting on it get 0, its windows go away.
void end_queue(std::shared_ptr<ThreadQueue> queue) {
  // Null when the thread never had a queue, or when end_current_queue already moved it out and the
  // thread-local destructor runs afterwards.
  if (!queue) return;
  std::vector<std::shared_ptr<SentMessage>> pending;
  {
    std::lock_guard lock(queue->mutex);
    // Marked dead in the same locked step that empties the list: SendMessageA checks the flag
    // under this lock before adding, so no send can slip in later and wait forever.
    queue->alive = false;
    pending.assign(queue->incoming.begin(), queue->incoming.end());
    queue->incoming.clear();
  }
  for (auto& sent : pending) {
    if (!sent->sender) continue;
    {
      // A sender reads `done` under its own queue's mutex, so it is set under that one, after this
      // queue's lock is released.
      std::lock_guard lock(sent->sender->mutex);
      sent->done = true;
    }
    sent->sender->signal();
  }
  {
    auto lock = tree_lock();
    for (HWND h : all_windows()) {
      auto w = find_window(h);
      if (!w || w->queue != queue) continue;
      if (auto parent = find_window(w->parent)) {
        auto& siblings = parent->children;
        // The parent lists its children by handle, so the handle is taken out before the window is
        // unregistered.
        siblings.erase(std::remove(siblings.begin(), siblings.end(), h), siblings.end());
      }
      unregister_window(h);
    }
    forget_thread_input(queue->thread_id);
  }
  std::lock_guard lock(registry().mutex);
  registry().queues.erase(queue->thread_id);
}

// Threads the layer did not start end their queue with their thread-local storage.
struct QueueOwner {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueOwner() { end_queue(std::move(queue)); }
};

thread_local QueueOwner t_queue;

// Threads the layer started end their queue before they count as ended.
void end_current_queue() { end_queue(std::move(t_queue.queue)); }
// Initialising this constant is what registers the hook, during static initialisation.
const bool g_hook_registered = [] {
  on_layer_thread_end(end_current_queue);
  return true;
}();

}  // namespace

// The thread-local pointer needs no lock; only the registry entry, which other threads read, does.
std::shared_ptr<ThreadQueue> current_queue() {
  if (!t_queue.queue) {
    auto q = std::make_shared<ThreadQueue>();
    q->thread_id = current_thread_id();
    std::lock_guard lock(registry().mutex);
    registry().queues[q->thread_id] = q;
    t_queue.queue = q;
  }
  return t_queue.queue;
}

std::shared_ptr<ThreadQueue> queue_of_thread(DWORD thread_id) {
  std::lock_guard lock(registry().mutex);
  auto it = registry().queues.find(thread_id);
  if (it == registry().queues.end()) return nullptr;
  auto q = it->second.lock();
  return q && q->alive ? q : nullptr;
}

std::shared_ptr<ThreadQueue> ui_queue() {
  std::lock_guard lock(registry().mutex);
  return registry().ui.lock();
}

void set_ui_queue(std::shared_ptr<ThreadQueue> queue) {
  std::lock_guard lock(registry().mutex);
  registry().ui = queue;
}

bool wait_for_queue(ThreadQueue& queue, std::uint64_t seen_wake_count, std::optional<std::uint64_t> deadline,
                    bool stall_notice) {
  {
    std::lock_guard lock(queue.mutex);
    // Closes the gap between looking and waiting: if the caller noted 7 and a message has since
    // made it 8, this returns at once instead of sleeping on it. False therefore means "look
    // again", not that a message is there.
    if (queue.wake_count != seen_wake_count) return false;
  }
  // The event may still be set from a signal already seen: that only costs one more look.
  Waitable* objects[] = {queue.wake_event.get()};
  std::int64_t deadline_ns = kNoDeadline;
  if (deadline) {
    std::uint64_t now = now_ms();
    // Also keeps the unsigned subtraction below from wrapping round.
    if (*deadline <= now) return false;
    // The remaining time is carried over to the nanosecond clock: a deadline of 1250 at 1000
    // leaves 250 ms, or 250,000,000 ns.
    deadline_ns = norv::clock::now_ns() + std::int64_t(*deadline - now) * 1'000'000;
  }
  if (!stall_notice) {
    wait_for_objects_until(objects, false, deadline_ns);
    return false;
  }
  return wait_for_objects_or_stall(objects, false, deadline_ns) == kWaitStalled;
}

LRESULT call_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  WNDPROC proc = nullptr;
  {
    // The procedure is looked up under the tree lock but called without it, since it may run for
    // long or use the tree itself. A window that is already gone answers 0.
    auto lock = tree_lock();
    auto w = find_window(hwnd);
    if (!w) return 0;
    proc = w->proc;
  }
  ProcedureScope scope;
  if (!proc) return DefWindowProcA(hwnd, message, wparam, lparam);
  return proc(hwnd, message, wparam, lparam);
}

bool process_incoming_sends(ThreadQueue& queue) {
  bool any = false;
  for (;;) {
    std::shared_ptr<SentMessage> sent;
    {
      // Takes one send at a time and unlocks before calling the procedure, which may send messages
      // itself and so re-enter this function.
      std::lock_guard lock(queue.mutex);
      if (queue.incoming.empty()) return any;
      sent = queue.incoming.front();
      queue.incoming.pop_front();
    }
    any = true;
    // InSendMessage and ReplyMessage look at the last entry, so nested sends must be pushed and
    // popped in strict order.
    queue.handling.push_back(sent);
    LRESULT result = call_window_proc(sent->hwnd, sent->message, sent->wparam, sent->lparam);
    queue.handling.pop_back();
    if (sent->sender) {
      {
        std::lock_guard lock(sent->sender->mutex);
        if (!sent->done) sent->result = result;  // ReplyMessage may have answered already
        sent->done = true;
      }
      sent->sender->signal();
    }
  }
}

void run_tasks(ThreadQueue& queue) {
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard lock(queue.mutex);
    // Swapping the list out lets tasks run unlocked; one that posts another task leaves it for the
    // next call.
    tasks.swap(queue.tasks);
  }
  for (auto& task : tasks) task();
}

void post_task(ThreadQueue& queue, std::function<void()> task) {
  {
    std::lock_guard lock(queue.mutex);
    queue.tasks.push_back(std::move(task));
  }
  queue.signal();
}

void run_on_thread(DWORD thread_id, std::function<void()> work) {
  if (thread_id == current_thread_id()) {
    work();
    return;
  }
  if (auto q = queue_of_thread(thread_id)) post_task(*q, std::move(work));
}

// Sends still in `incoming` are left alone: their senders are waiting, and call_window_proc
// answers 0 once the window is gone.
void forget_window_messages(HWND hwnd, DWORD thread_id) {
  auto q = queue_of_thread(thread_id);
  if (!q) return;
  std::lock_guard lock(q->mutex);
  auto same = [&](const MSG& m) { return m.hwnd == hwnd; };
  q->posted.erase(std::remove_if(q->posted.begin(), q->posted.end(), same), q->posted.end());
  q->input.erase(std::remove_if(q->input.begin(), q->input.end(), same), q->input.end());
  q->key_texts.erase(std::remove_if(q->key_texts.begin(), q->key_texts.end(),
                                    [&](const ThreadQueue::KeyText& k) { return k.key.hwnd == hwnd; }),
                     q->key_texts.end());
  q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                  q->timers.end());
}

}  // namespace norv::platform::user
