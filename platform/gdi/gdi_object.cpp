#include "gdi/gdi_object.h"

#include "core/slot_table.h"

namespace norv::gdi {
namespace {

// Handle values are spaced by 4 and start well above small integers so that a stray
// kernel handle or a small number is never taken for a GDI object.
norv::platform::SlotTable<GdiObject>& table() {
  // Lives until exit: objects may go in destructors.
  static auto* instance = new norv::platform::SlotTable<GdiObject>(0x00400000, 4);
  return *instance;
}

}  // namespace

HGDIOBJ object_insert(std::shared_ptr<GdiObject> object) {
  std::uintptr_t value = table().insert(std::move(object), [](GdiObject& inserted, std::uintptr_t handle) {
    inserted.handle_ = reinterpret_cast<HGDIOBJ>(handle);
  });
  return reinterpret_cast<HGDIOBJ>(value);
}

std::shared_ptr<GdiObject> object_lookup(HGDIOBJ handle) {
  return table().lookup(reinterpret_cast<std::uintptr_t>(handle));
}

bool object_remove(HGDIOBJ handle) { return table().remove(reinterpret_cast<std::uintptr_t>(handle)); }

}  // namespace norv::gdi
