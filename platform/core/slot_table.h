// A table of shared objects behind handle values: each value is `first + slot * step`, freed slots
// are used again, and an object removed from the table lives on while someone still holds it. The
// kernel's handles and GDI's objects are two such tables with their own value ranges.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace norv::platform {

template <class T>
class SlotTable {
 public:
  SlotTable(std::uintptr_t first, std::uintptr_t step) : first_(first), step_(step) {}
  SlotTable(const SlotTable&) = delete;
  SlotTable& operator=(const SlotTable&) = delete;

  // Stores the object and returns its value; `named(object, value)` runs first, under the lock,
  // so the object knows its handle before anyone can look it up.
  template <class Named>
  std::uintptr_t insert(std::shared_ptr<T> object, Named named) {
    std::lock_guard guard(lock_);
    std::size_t slot;
    if (!free_slots_.empty()) {
      slot = free_slots_.back();
      free_slots_.pop_back();
    } else {
      slot = slots_.size();
      slots_.emplace_back();
    }
    std::uintptr_t value = first_ + slot * step_;
    named(*object, value);
    slots_[slot] = std::move(object);
    return value;
  }
  std::uintptr_t insert(std::shared_ptr<T> object) {
    return insert(std::move(object), [](T&, std::uintptr_t) {});
  }

  // The object behind a value, or null for a free slot or a value outside the table.
  std::shared_ptr<T> lookup(std::uintptr_t value) {
    std::size_t slot;
    if (!slot_of(value, slot)) return nullptr;
    std::lock_guard guard(lock_);
    return slot < slots_.size() ? slots_[slot] : nullptr;
  }

  // Frees the value's slot; false when it held nothing. The object is released outside the lock.
  bool remove(std::uintptr_t value) {
    std::size_t slot;
    std::shared_ptr<T> released;
    {
      std::lock_guard guard(lock_);
      if (!slot_of(value, slot) || slot >= slots_.size() || !slots_[slot]) return false;
      released = std::move(slots_[slot]);
      free_slots_.push_back(slot);
    }
    return true;
  }

 private:
  bool slot_of(std::uintptr_t value, std::size_t& slot) const {
    if (value < first_ || (value - first_) % step_ != 0) return false;
    slot = (value - first_) / step_;
    return true;
  }

  const std::uintptr_t first_;
  const std::uintptr_t step_;
  std::mutex lock_;
  std::vector<std::shared_ptr<T>> slots_;
  std::vector<std::size_t> free_slots_;
};

}  // namespace norv::platform
