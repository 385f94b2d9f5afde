// An open registry key, closed when its holder goes.
#pragma once

#include <utility>

#include "win/registry.h"

namespace norv {

class RegistryKey {
 public:
  RegistryKey() = default;
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  RegistryKey(RegistryKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
  RegistryKey& operator=(RegistryKey&& other) noexcept {
    if (this != &other) {
      Close();
      key_ = std::exchange(other.key_, nullptr);
    }
    return *this;
  }
  ~RegistryKey() { Close(); }

  // Opens `path` below `parent`; the registry's answer. A key held before is closed first, and
  // the holder is empty after a failure.
  LSTATUS Open(HKEY parent, const char* path, REGSAM access) {
    Close();
    const LSTATUS status = RegOpenKeyExA(parent, path, 0, access, &key_);
    if (status != ERROR_SUCCESS) key_ = nullptr;
    return status;
  }
  // As Open, making the key (and its parents) when missing.
  LSTATUS Create(HKEY parent, const char* path, REGSAM access) {
    Close();
    const LSTATUS status =
        RegCreateKeyExA(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key_, nullptr);
    if (status != ERROR_SUCCESS) key_ = nullptr;
    return status;
  }
  // For a call that hands back a key: the key held before is closed first.
  HKEY* out() {
    Close();
    return &key_;
  }
  HKEY get() const { return key_; }
  explicit operator bool() const { return key_ != nullptr; }

 private:
  void Close() {
    if (key_ != nullptr) RegCloseKey(key_);
    key_ = nullptr;
  }

  HKEY key_ = nullptr;
};

}  // namespace norv
