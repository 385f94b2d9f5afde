// The process's table of GDI objects (pens, brushes, fonts, bitmaps, regions, palettes and
// device contexts). GDI handles live apart from kernel handles: CloseHandle never reaches them.
// A device context holds shared references to what is selected into it, so deleting a handle
// never leaves a context pointing at freed memory.
#pragma once

#include <memory>

#include "win/gdi.h"

namespace norv::gdi {

class GdiObject {
 public:
  virtual ~GdiObject() = default;
  // The OBJ_* kind that GetObjectType answers.
  virtual DWORD object_type() const = 0;
  // The handle the object was inserted under (null until inserted).
  HGDIOBJ handle() const { return handle_; }
  // Stock objects ignore DeleteObject.
  bool is_stock() const { return stock_; }
  void mark_stock() { stock_ = true; }

 private:
  friend HGDIOBJ object_insert(std::shared_ptr<GdiObject> object);
  HGDIOBJ handle_ = nullptr;
  bool stock_ = false;
};

// Adds the object and returns its new handle.
HGDIOBJ object_insert(std::shared_ptr<GdiObject> object);
// The object behind a handle, or null.
std::shared_ptr<GdiObject> object_lookup(HGDIOBJ handle);
// Removes a handle from the table; the object lives on while something still holds it.
bool object_remove(HGDIOBJ handle);

// The object behind a handle when it is of type T, else null with ERROR_INVALID_HANDLE.
template <class T>
std::shared_ptr<T> object_get(const void* handle) {
  auto typed = std::dynamic_pointer_cast<T>(object_lookup(const_cast<void*>(handle)));
  if (!typed) SetLastError(ERROR_INVALID_HANDLE);
  return typed;
}

// Inserts a freshly made object and returns its handle typed as H.
template <class H, class T>
H make_handle(std::shared_ptr<T> object) {
  return static_cast<H>(object_insert(std::move(object)));
}

}  // namespace norv::gdi
