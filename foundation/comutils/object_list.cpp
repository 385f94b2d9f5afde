/*
 * A growing array of values, each paired with a cookie, with every access under one mutex. Indexes
 * shift when an entry is removed, while a cookie stays with its entry.
 */
#include <algorithm>
#include <new>

#include "foundation/comutils.h"

HRESULT ComUtilsObjectList::Add(std::uintptr_t value) {
  std::lock_guard guard(lock_);
  if (count_ == capacity_) {
    // Capacity goes 10, 20, 40. When memory runs out the old array is still in place and the list
    // unchanged.
    int grown = std::max(10, capacity_ * 2);
    auto* bigger = new (std::nothrow) Pair[static_cast<std::size_t>(grown)];
    if (!bigger) return E_OUTOFMEMORY;
    std::copy(array_, array_ + count_, bigger);
    delete[] array_;
    array_ = bigger;
    capacity_ = grown;
  }
  array_[count_] = Pair{value, next_cookie_};
  ++count_;
  // Moves on with each entry added and is not wound back by Remove, so cookies do not follow the
  // index.
  ++next_cookie_;
  return S_OK;
}

HRESULT ComUtilsObjectList::Remove(std::uintptr_t value) {
  std::lock_guard guard(lock_);
  auto* end = array_ + count_;
  auto* found = std::find_if(array_, end, [value](const Pair& p) { return p.value == value; });
  if (count_ == 0 || found == end) return E_FAIL;
  // Closes the gap and keeps the order; only the first match goes.
  std::copy(found + 1, end, found);
  --count_;
  return S_OK;
}

int ComUtilsObjectList::GetCount() {
  std::lock_guard guard(lock_);
  return count_;
}

int ComUtilsObjectList::GetNextCookie() {
  std::lock_guard guard(lock_);
  return next_cookie_;
}

int ComUtilsObjectList::GetCapacity() {
  std::lock_guard guard(lock_);
  return capacity_;
}

HRESULT ComUtilsObjectList::GetAt(int index, std::uintptr_t* value, std::int32_t* cookie) {
  if (!value && !cookie) return E_INVALIDARG;
  std::lock_guard guard(lock_);
  if (index < 0 || index >= count_) return E_FAIL;
  if (value) *value = array_[index].value;
  if (cookie) *cookie = array_[index].cookie;
  return S_OK;
}

ComUtilsObjectList::~ComUtilsObjectList() { delete[] array_; }
