// An owning reference to a COM interface: AddRef on copy, Release on destruction. Shared by the
// layer and the modules above it.
#pragma once

#include <utility>

namespace norv {

template <class T>
class ComRef {
 public:
  ComRef() = default;
  // Takes over a reference the caller already owns.
  static ComRef adopt(T* pointer) {
    ComRef ref;
    ref.pointer_ = pointer;
    return ref;
  }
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
  // Out-parameter for calls that return a new reference.
  T** put() {
    *this = ComRef();
    return &pointer_;
  }

 private:
  T* pointer_ = nullptr;
};

}  // namespace norv
