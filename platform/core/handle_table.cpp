#include "core/handle_table.h"

#include <mutex>
#include <vector>

#include "win/errors.h"
#include "win/kernel.h"

namespace norv::platform {
namespace {

// Handle values are multiples of 4 starting at 4, as Windows hands them out.
constexpr std::uintptr_t kHandleStep = 4;

struct HandleTable {
  std::mutex lock;
  std::vector<std::shared_ptr<KernelObject>> slots;
  std::vector<std::size_t> free_slots;
};

HandleTable& table() {
  static auto* instance = new HandleTable;  // lives until exit: handles may close in destructors
  return *instance;
}

bool slot_of(HANDLE handle, std::size_t& slot) {
  auto value = reinterpret_cast<std::uintptr_t>(handle);
  if (value == 0 || value % kHandleStep != 0) return false;
  slot = value / kHandleStep - 1;
  return true;
}

}  // namespace

HANDLE handle_insert(std::shared_ptr<KernelObject> object) {
  auto& t = table();
  std::lock_guard guard(t.lock);
  std::size_t slot;
  if (!t.free_slots.empty()) {
    slot = t.free_slots.back();
    t.free_slots.pop_back();
    t.slots[slot] = std::move(object);
  } else {
    slot = t.slots.size();
    t.slots.push_back(std::move(object));
  }
  return reinterpret_cast<HANDLE>((slot + 1) * kHandleStep);
}

std::shared_ptr<KernelObject> handle_lookup(HANDLE handle) {
  auto& t = table();
  std::size_t slot;
  if (!slot_of(handle, slot)) return nullptr;
  std::lock_guard guard(t.lock);
  return slot < t.slots.size() ? t.slots[slot] : nullptr;
}

bool handle_close(HANDLE handle) {
  auto& t = table();
  std::size_t slot;
  std::shared_ptr<KernelObject> released;  // destroyed outside the lock
  {
    std::lock_guard guard(t.lock);
    if (!slot_of(handle, slot) || slot >= t.slots.size() || !t.slots[slot]) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    released = std::move(t.slots[slot]);
    t.free_slots.push_back(slot);
  }
  return true;
}

}  // namespace norv::platform

BOOL CloseHandle(HANDLE handle) { return norv::platform::handle_close(handle) ? TRUE : FALSE; }
