#include "core/handle_table.h"

#include "core/slot_table.h"
#include "win/errors.h"
#include "win/kernel.h"

namespace norv::platform {
namespace {

// Handle values are multiples of 4 starting at 4, as Windows hands them out.
SlotTable<KernelObject>& table() {
  static auto* instance = new SlotTable<KernelObject>(4, 4);  // lives until exit: handles may close in destructors
  return *instance;
}

}  // namespace

HANDLE handle_insert(std::shared_ptr<KernelObject> object) {
  return reinterpret_cast<HANDLE>(table().insert(std::move(object)));
}

std::shared_ptr<KernelObject> handle_lookup(HANDLE handle) {
  return table().lookup(reinterpret_cast<std::uintptr_t>(handle));
}

bool handle_close(HANDLE handle) {
  if (table().remove(reinterpret_cast<std::uintptr_t>(handle))) return true;
  SetLastError(ERROR_INVALID_HANDLE);
  return false;
}

}  // namespace norv::platform

BOOL CloseHandle(HANDLE handle) { return norv::platform::handle_close(handle) ? TRUE : FALSE; }
