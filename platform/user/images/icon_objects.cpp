#include "user/images/icon_objects.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace norv::platform::images {
namespace {

struct IconObject {
  std::shared_ptr<const IconImage> image;
  std::shared_ptr<const display::CursorImage> cursor;  // made when first asked for
  bool shared = false;
};

struct IconTable {
  std::mutex mutex;
  std::map<std::uintptr_t, IconObject> icons;
  // Handles are small numbers, never reused, so a destroyed handle stays invalid and never
  // meets a pointer that another kind of cursor handle holds.
  std::uintptr_t next = 0x10000;
};

IconTable& table() {
  static auto* instance = new IconTable;  // handles may be destroyed from static destructors
  return *instance;
}

}  // namespace

HICON insert_icon(IconImage image, bool shared) {
  auto& t = table();
  std::lock_guard lock(t.mutex);
  std::uintptr_t handle = t.next;
  t.next += 4;
  t.icons[handle] = IconObject{std::make_shared<const IconImage>(std::move(image)), nullptr, shared};
  return reinterpret_cast<HICON>(handle);
}

std::shared_ptr<const IconImage> icon_lookup(HICON icon) {
  auto& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.icons.find(reinterpret_cast<std::uintptr_t>(icon));
  return it == t.icons.end() ? nullptr : it->second.image;
}

bool icon_destroy(HICON icon) {
  auto& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.icons.find(reinterpret_cast<std::uintptr_t>(icon));
  if (it == t.icons.end()) return false;
  if (!it->second.shared) t.icons.erase(it);
  return true;
}

std::shared_ptr<const display::CursorImage> icon_cursor_form(HICON icon) {
  auto& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.icons.find(reinterpret_cast<std::uintptr_t>(icon));
  if (it == t.icons.end()) return nullptr;
  if (!it->second.cursor) it->second.cursor = cursor_form(*it->second.image);
  return it->second.cursor;
}

}  // namespace norv::platform::images
