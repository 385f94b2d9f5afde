// Module-wide state: the lock count, the class-init pass and the instance handle.
#include <atomic>
#include <thread>

#include "module_state.h"
#include "foundation/comutils.h"

namespace {

LONG g_lock_count = 0;
LONG g_init_once = 0;
// Set when the TRUE pass has finished, so creations on other threads wait for it.
std::atomic<bool> g_init_done{false};
std::atomic<std::thread::id> g_init_thread{};
HINSTANCE g_instance = nullptr;

void run_class_init(BOOL init) {
  for (ComUtilsClassEntry* entry = ComUtilsGetFirstClass(); entry; entry = entry->GetNext())
    if (auto callback = entry->GetClassInit()) callback(init, entry->GetClsid());
}

}  // namespace

void ComUtilsSetModuleInstance(HINSTANCE instance) { g_instance = instance; }
HINSTANCE ComUtilsGetModuleInstance() { return g_instance; }

void ComUtilsInitClasses(BOOL init) {
  LONG was = InterlockedExchange(&g_init_once, 1);
  if (init) {
    if (was == 0) {
      g_init_thread.store(std::this_thread::get_id());
      run_class_init(TRUE);
      g_init_done.store(true);
      g_init_done.notify_all();
    } else if (g_init_thread.load() != std::this_thread::get_id()) {
      // Another thread is still running the pass: its objects must not be made before it ends.
      // (The thread running the pass itself may create objects from a callback.)
      g_init_done.wait(false);
    }
    return;
  }
  if (was == 1) run_class_init(FALSE);
}

LONG ComUtilsGetLockCount() { return InterlockedCompareExchange(&g_lock_count, 0, 0); }

LONG ComUtilsLockModule(BOOL lock) {
  return lock ? InterlockedIncrement(&g_lock_count) : InterlockedDecrement(&g_lock_count);
}

void ComUtilsDetachObjects() {
  for (ComUtilsClassEntry* entry = ComUtilsGetFirstClass(); entry; entry = entry->GetNext()) {
    if (entry->GetLiveCount() == 0) continue;
    ComUtilsObjectList& objects = entry->GetObjectList();
    for (int index = 0, count = objects.GetCount(); index < count; ++index) {
      std::uintptr_t value = 0;
      // An object destroyed meanwhile shortens the list; that index is simply skipped.
      if (FAILED(objects.GetAt(index, &value, nullptr))) continue;
      reinterpret_cast<ComUtilsObject*>(value)->SetClassEntry(nullptr);
    }
  }
}
