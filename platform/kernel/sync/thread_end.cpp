/*
 * Keeps a process-wide list of hooks and runs a copy of it on whichever thread is ending.
 */
#include "kernel/sync/thread_end.h"

#include <mutex>
#include <vector>

namespace norv::platform {

namespace {

struct Hooks {
  std::mutex mutex;
  std::vector<void (*)()> list;
};

Hooks& hooks() {
  static auto* h = new Hooks;  // threads may end while the process exits
  return *h;
}

}  // namespace

void on_layer_thread_end(void (*hook)()) {
  std::lock_guard lock(hooks().mutex);
  hooks().list.push_back(hook);
}

void run_thread_end_hooks() {
  std::vector<void (*)()> list;
  {
    std::lock_guard lock(hooks().mutex);
    // Copied so that hooks run unlocked and may themselves register others.
    list = hooks().list;
  }
  for (auto hook : list) hook();
}

}  // namespace norv::platform
