/*
 * Walks a list of formats held by value, copying the extension block and text of one item at a
 * time into the caller's buffers. Make builds the object and fills it through SetItems, which also
 * makes it usable; Next moves the position that Skip, Reset and NextEx share. Clones go through
 * Make as well, so they start at position 0 and not at the position of their source.
 */
#include "pixvert/core/manager/format_enum.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace pixvert {

FormatEnum::FormatEnum(IUnknown* outer, HRESULT* result) : ComUtilsObject(outer, result) {}

HRESULT FormatEnum::Make(std::vector<FormatEnumItem> items, IPixvertFormatEnum** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  HRESULT hr = S_OK;
  auto* list = new (std::nothrow) FormatEnum(nullptr, &hr);
  if (list == nullptr) return E_OUTOFMEMORY;
  // Must come before the hand-out: until items are set, Next and Skip answer E_FAIL.
  list->SetItems(std::move(items));
  hr = list->NonDelegatingQueryInterface(IID_IPixvertFormatEnum, reinterpret_cast<void**>(out));
  // Without an interface handed out nobody holds a reference, so the object is deleted directly.
  if (FAILED(hr)) delete list;
  return hr;
}

HRESULT FormatEnum::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_IPixvertFormatEnum || iid == IID_IPixvertFormatEnum2)
    return ComUtilsGetInterface(static_cast<IPixvertFormatEnum*>(this), ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
}

void FormatEnum::SetItems(std::vector<FormatEnumItem> items) {
  items_ = std::move(items);
  position_ = 0;
  valid_ = true;
}

HRESULT FormatEnum::Next(LONG blockSize, LONG textSize, char* block, char* text) {
  if (!valid_) return E_FAIL;
  // Tested before the buffers, so an exhausted list gives S_FALSE even for null pointers.
  if (position_ >= items_.size()) return S_FALSE;
  if (block == nullptr || text == nullptr) return E_INVALIDARG;
  const FormatEnumItem& item = items_[position_];
  if (blockSize >= static_cast<LONG>(item.block.size())) {
    std::memcpy(block, item.block.data(), item.block.size());  // every extension, with NULs
  } else if (blockSize > 0) {
    std::strncpy(block, item.block.data(), static_cast<std::size_t>(blockSize));  // the first only
  }
  if (textSize > 0) std::strncpy(text, item.text.c_str(), static_cast<std::size_t>(textSize));
  ++position_;
  return S_OK;
}

HRESULT FormatEnum::Skip(LONG count) {
  if (!valid_) return E_FAIL;
  for (LONG i = 0; i < count && position_ < items_.size(); ++i) ++position_;
  // S_FALSE also when the skip lands exactly on the end: with 5 items, Skip(2) from position 3.
  return position_ >= items_.size() ? S_FALSE : S_OK;
}

HRESULT FormatEnum::Reset() {
  position_ = 0;
  return S_OK;
}

HRESULT FormatEnum::Clone(IPixvertFormatEnum** out) {
  if (out == nullptr) return E_INVALIDARG;
  return Make(items_, out);
}

HRESULT FormatEnum::NextEx(LONG blockSize, LONG textSize, char* block, char* text, DWORD* key) {
  const HRESULT hr = Next(blockSize, textSize, block, text);
  // Next has already moved on, so the item just delivered is one back.
  if (hr == S_OK && key != nullptr) *key = static_cast<DWORD>(items_[position_ - 1].key);
  return hr;
}

HRESULT FormatEnum::Clone2(REFIID iid, void** out) {
  if (out == nullptr) return E_INVALIDARG;
  ComPtr<IPixvertFormatEnum> copy;
  const HRESULT hr = Clone(copy.put());
  if (FAILED(hr)) return hr;
  return copy->QueryInterface(iid, out);
}

}  // namespace pixvert
