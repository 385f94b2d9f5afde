// The process's table of kernel handles. Every kernel object (file, mapping, event, thread,
// ...) derives from KernelObject; a handle is a small index turned into a pointer value, and
// duplicated handles share one object.
#pragma once

#include <memory>

#include "win/types.h"

namespace norv::platform {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // A short name for diagnostics ("file", "event", ...).
  virtual const char* kind() const = 0;
};

// Adds the object to the table and returns its new handle (never null nor INVALID_HANDLE_VALUE).
HANDLE handle_insert(std::shared_ptr<KernelObject> object);
// The object behind a handle, or null for a closed or foreign value.
std::shared_ptr<KernelObject> handle_lookup(HANDLE handle);
// Removes the handle; false (and ERROR_INVALID_HANDLE) when it was not open.
bool handle_close(HANDLE handle);

// The object behind a handle when it is of type T; otherwise null with ERROR_INVALID_HANDLE set.
template <class T>
std::shared_ptr<T> handle_get(HANDLE handle);

}  // namespace norv::platform

#include "win/errors.h"

template <class T>
std::shared_ptr<T> norv::platform::handle_get(HANDLE handle) {
  auto typed = std::dynamic_pointer_cast<T>(handle_lookup(handle));
  if (!typed) SetLastError(ERROR_INVALID_HANDLE);
  return typed;
}
