// A kernel handle (a file, an event, a token) that is closed when its holder goes; null and
// INVALID_HANDLE_VALUE both mean none, as the calls that make handles answer either on failure.
#pragma once

#include <utility>

#include "win/kernel.h"

namespace norv {

class OwnedHandle {
 public:
  OwnedHandle() = default;
  // Takes over a handle the caller owns.
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() { close(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.release()) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }

  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  // Hands the handle to the caller, who closes it.
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  // Closes the handle now; false when the close fails (a file's last writes may then be lost).
  // True when there was none.
  bool close() {
    const HANDLE handle = release();
    return handle == nullptr || handle == INVALID_HANDLE_VALUE || CloseHandle(handle) != FALSE;
  }
  void reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    close();
    handle_ = handle;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace norv
