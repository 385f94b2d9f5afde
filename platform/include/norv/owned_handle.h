// A kernel handle (a file, an event, a token, a find over a folder, a folder's change watch)
// that is closed when its holder goes; null and INVALID_HANDLE_VALUE both mean none, as the calls
// that make handles answer either on failure.
#pragma once

#include <utility>

#include "win/file.h"
#include "win/kernel.h"
#include "win/wait.h"

namespace norv {

// Holds a handle that `CloseCall` lets go: each kind of handle has the call that closes it.
template <BOOL (*CloseCall)(HANDLE)>
class OwnedHandleOf {
 public:
  OwnedHandleOf() = default;
  // Takes over a handle the caller owns.
  explicit OwnedHandleOf(HANDLE handle) : handle_(handle) {}
  ~OwnedHandleOf() { close(); }
  OwnedHandleOf(const OwnedHandleOf&) = delete;
  OwnedHandleOf& operator=(const OwnedHandleOf&) = delete;
  OwnedHandleOf(OwnedHandleOf&& other) noexcept : handle_(other.release()) {}
  OwnedHandleOf& operator=(OwnedHandleOf&& other) noexcept {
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
    return handle == nullptr || handle == INVALID_HANDLE_VALUE || CloseCall(handle) != FALSE;
  }
  void reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    close();
    handle_ = handle;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// A file, an event, a thread, a mapping, a mutex, a token.
using OwnedHandle = OwnedHandleOf<CloseHandle>;
// A find over a folder's entries (FindFirstFileA).
using OwnedFindHandle = OwnedHandleOf<FindClose>;
// A watch on a folder's changes (FindFirstChangeNotificationA).
using OwnedChangeHandle = OwnedHandleOf<FindCloseChangeNotification>;

// Closes a thread's handle once the thread has ended within `milliseconds`; true then, or when
// there is none. A thread still running is kept, so that a later join (at the latest its owner's
// destructor) waits for it: no thread ever runs on an object that has gone.
inline bool join_thread(OwnedHandle& thread, DWORD milliseconds = INFINITE) {
  if (!thread.valid()) return true;
  if (WaitForSingleObject(thread.get(), milliseconds) != WAIT_OBJECT_0) return false;
  thread.close();
  return true;
}

}  // namespace norv
