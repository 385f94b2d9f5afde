// An open registry key, closed when its holder goes.
#pragma once

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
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
  // A text value (REG_SZ or REG_EXPAND_SZ, not expanded) whatever its length, up to its first NUL;
  // nothing when the key is not open, the value is missing or holds another type.
  std::optional<std::string> String(const char* name) const {
    if (key_ == nullptr) return std::nullopt;
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key_, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    // The value may grow between the two calls: then ask again at the new size.
    std::string text(size, '\0');
    for (;;) {
      const LSTATUS status = RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
      if (status == ERROR_MORE_DATA) {
        text.assign(size, '\0');
        continue;
      }
      if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
      text.resize(strnlen(text.data(), std::min<std::size_t>(size, text.size())));
      return text;
    }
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
