// TlsAlloc and friends. A freed index may be handed out again; values stored under the old
// allocation read as null then, in every thread.
#include <array>
#include <mutex>
#include <vector>

#include "win/thread.h"

namespace {

constexpr DWORD kSlots = 1088;

struct SlotTable {
  std::mutex lock;
  std::array<bool, kSlots> used{};
  // Counts how often each slot was allocated. A live slot is at 1 or more, so a default SlotValue,
  // at 0, reads as unset.
  std::array<std::uint64_t, kSlots> generation{};
};

SlotTable& slots() {
  // Kept for the whole process, as threads may still use it while the process exits.
  static auto* table = new SlotTable;
  return *table;
}

struct SlotValue {
  std::uint64_t generation = 0;
  void* value = nullptr;
};
// Needs no lock, being the thread's own. It grows only in TlsSetValue, so it may be shorter than a
// valid index.
thread_local std::vector<SlotValue> t_values;

bool current_generation(DWORD index, std::uint64_t* generation) {
  if (index >= kSlots) return false;
  auto& table = slots();
  std::lock_guard guard(table.lock);
  if (!table.used[index]) return false;
  *generation = table.generation[index];
  return true;
}

}  // namespace

DWORD TlsAlloc() {
  auto& table = slots();
  std::lock_guard guard(table.lock);
  for (DWORD i = 0; i < kSlots; ++i) {
    if (table.used[i]) continue;
    table.used[i] = true;
    // Outdates old values without visiting their threads: a slot freed at generation 1 comes back
    // as 2, and a value stamped 1 then reads as null.
    ++table.generation[i];
    return i;
  }
  SetLastError(ERROR_NO_MORE_ITEMS);
  return TLS_OUT_OF_INDEXES;
}

BOOL TlsFree(DWORD index) {
  auto& table = slots();
  std::lock_guard guard(table.lock);
  if (index >= kSlots || !table.used[index]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  table.used[index] = false;
  return TRUE;
}

LPVOID TlsGetValue(DWORD index) {
  std::uint64_t generation = 0;
  if (!current_generation(index, &generation)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Lets the caller tell a stored null from a failure, which also returns null.
  SetLastError(ERROR_SUCCESS);
  if (index >= t_values.size() || t_values[index].generation != generation) return nullptr;
  return t_values[index].value;
}

BOOL TlsSetValue(DWORD index, LPVOID value) {
  std::uint64_t generation = 0;
  if (!current_generation(index, &generation)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (index >= t_values.size()) t_values.resize(index + 1);
  t_values[index] = SlotValue{generation, value};
  return TRUE;
}
