#include "gdi/gdi_object.h"

#include <mutex>
#include <vector>

namespace norv::gdi {
namespace {

// Handle values are spaced by 4 and start well above small integers so that a stray
// kernel handle or a small number is never taken for a GDI object.
constexpr std::uintptr_t kBase = 0x00400000;
constexpr std::uintptr_t kStep = 4;

struct ObjectTable {
  std::mutex lock;
  std::vector<std::shared_ptr<GdiObject>> slots;
  std::vector<std::size_t> free_slots;
};

ObjectTable& table() {
  static auto* instance = new ObjectTable;  // lives until exit: objects may go in destructors
  return *instance;
}

bool slot_of(HGDIOBJ handle, std::size_t& slot) {
  auto value = reinterpret_cast<std::uintptr_t>(handle);
  if (value < kBase || (value - kBase) % kStep != 0) return false;
  slot = (value - kBase) / kStep;
  return true;
}

}  // namespace

HGDIOBJ object_insert(std::shared_ptr<GdiObject> object) {
  auto& t = table();
  std::lock_guard guard(t.lock);
  std::size_t slot;
  if (!t.free_slots.empty()) {
    slot = t.free_slots.back();
    t.free_slots.pop_back();
  } else {
    slot = t.slots.size();
    t.slots.emplace_back();
  }
  auto handle = reinterpret_cast<HGDIOBJ>(kBase + slot * kStep);
  object->handle_ = handle;
  t.slots[slot] = std::move(object);
  return handle;
}

std::shared_ptr<GdiObject> object_lookup(HGDIOBJ handle) {
  auto& t = table();
  std::size_t slot;
  if (!slot_of(handle, slot)) return nullptr;
  std::lock_guard guard(t.lock);
  return slot < t.slots.size() ? t.slots[slot] : nullptr;
}

bool object_remove(HGDIOBJ handle) {
  auto& t = table();
  std::size_t slot;
  std::shared_ptr<GdiObject> released;  // destroyed outside the lock
  {
    std::lock_guard guard(t.lock);
    if (!slot_of(handle, slot) || slot >= t.slots.size() || !t.slots[slot]) return false;
    released = std::move(t.slots[slot]);
    t.free_slots.push_back(slot);
  }
  return true;
}

}  // namespace norv::gdi
