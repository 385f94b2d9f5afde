// What the wave devices share: telling their owner (event, function or window) and the tables
// of open devices behind their handles.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "win/mmsystem.h"

namespace norv::mm {

class Notifier {
 public:
  Notifier() = default;
  Notifier(DWORD flags, DWORD_PTR callback, DWORD_PTR instance, HANDLE device)
      : type_(flags & CALLBACK_TYPEMASK), callback_(callback), instance_(instance), device_(device) {}
  static bool valid_type(DWORD flags);
  // Sets the event, calls the function or posts the message (wParam the device, lParam the
  // header). Called without any of the layer's audio locks held.
  void notify(UINT message, DWORD_PTR param1) const;

 private:
  DWORD type_ = CALLBACK_NULL;
  DWORD_PTR callback_ = 0;
  DWORD_PTR instance_ = 0;
  HANDLE device_ = nullptr;
};

// Header flags are read by the program at any time (it polls WHDR_DONE): the devices change them
// as one atomic word.
inline DWORD header_flags(const WAVEHDR* header) {
  return std::atomic_ref<DWORD>(const_cast<WAVEHDR*>(header)->dwFlags).load();
}
inline void set_header_flags(WAVEHDR* header, DWORD flags) { std::atomic_ref<DWORD>(header->dwFlags).store(flags); }

// Open devices by handle. The handle is the device's address; a closed handle is refused.
template <typename Device>
class DeviceTable {
 public:
  void* add(std::shared_ptr<Device> device) {
    std::lock_guard guard(lock_);
    void* handle = device.get();
    devices_[handle] = std::move(device);
    return handle;
  }
  std::shared_ptr<Device> find(const void* handle) {
    std::lock_guard guard(lock_);
    auto found = devices_.find(handle);
    return found == devices_.end() ? nullptr : found->second;
  }
  void remove(const void* handle) {
    std::lock_guard guard(lock_);
    devices_.erase(handle);
  }

 private:
  std::mutex lock_;
  std::map<const void*, std::shared_ptr<Device>> devices_;
};

// Checks a header passed with its size.
inline bool valid_header(const WAVEHDR* header, UINT size) {
  return header && size == sizeof(WAVEHDR) && header->lpData;
}

}  // namespace norv::mm
