// An owning reference to a COM interface: AddRef on copy, Release on destruction. The one holder
// of the layer and every module above it.
#pragma once

#include <cstddef>
#include <utility>

namespace norv {

template <class T>
class ComRef {
 public:
  ComRef() = default;
  ComRef(std::nullptr_t) {}
  // Takes over a reference the caller already owns.
  explicit ComRef(T* pointer) : pointer_(pointer) {}
  static ComRef adopt(T* pointer) { return ComRef(pointer); }
  // Adds a reference of its own.
  static ComRef share(T* pointer) {
    if (pointer) pointer->AddRef();
    return adopt(pointer);
  }
  ComRef(const ComRef& other) : pointer_(other.pointer_) {
    if (pointer_) pointer_->AddRef();
  }
  ComRef(ComRef&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  ComRef& operator=(ComRef other) noexcept {
    std::swap(pointer_, other.pointer_);
    return *this;
  }
  ~ComRef() {
    if (pointer_) pointer_->Release();
  }

  T* get() const { return pointer_; }
  T* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  // Hands the reference to the caller.
  T* detach() { return std::exchange(pointer_, nullptr); }
  T* release() { return detach(); }
  // Gives back what is held and takes over `pointer`, a reference the caller owns.
  void reset(T* pointer = nullptr) { *this = ComRef(pointer); }
  // Out-parameter for calls that return a new reference (QueryInterface's takes void**).
  T** put() {
    reset();
    return &pointer_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }

 private:
  T* pointer_ = nullptr;
};

}  // namespace norv
