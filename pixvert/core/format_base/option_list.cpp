/*
 * Keeps a translator's choices in five parallel arrays, where one index means one entry, and hands
 * them out through a cursor. make_option_list copies the choices into task memory and passes the
 * arrays to SetItems, which takes them over without copying. The list frees them when they are
 * replaced or when it is destroyed. Next and Skip give E_FAIL until SetItems has succeeded.
 */
#include "pixvert/core/format_base/option_list.h"

#include <cstring>
#include <new>

#include "win/com.h"

namespace pixvert {

OptionList::OptionList(IUnknown* outer, HRESULT* result) : ComUtilsObject(outer, result) {}

OptionList::~OptionList() { free_items(); }

ComUtilsObject* OptionList::CreateObject(IUnknown* outer, HRESULT* result) {
  return new (std::nothrow) OptionList(outer, result);
}

HRESULT OptionList::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_IPixvertOptionList || iid == IID_IPixvertOptionList2)
    return ComUtilsGetInterface(static_cast<IPixvertOptionList*>(this), ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
}

// Frees the strings before the arrays that point to them. Clearing the fields afterwards makes a
// further call harmless, as when SetItems runs on an empty list or the destructor follows.
void OptionList::free_items() {
  for (LONG i = 0; i < count_; ++i) {
    if (names_ != nullptr) CoTaskMemFree(names_[i]);
    if (descriptions_ != nullptr) CoTaskMemFree(descriptions_[i]);
  }
  CoTaskMemFree(names_);
  CoTaskMemFree(descriptions_);
  CoTaskMemFree(valuesA_);
  CoTaskMemFree(valuesB_);
  CoTaskMemFree(valuesC_);
  names_ = descriptions_ = nullptr;
  valuesA_ = valuesB_ = valuesC_ = nullptr;
  count_ = position_ = 0;
  valid_ = false;
}

bool OptionList::at_end() const {
  // The bound is tested first, so the arrays are not touched in an empty list, where they are
  // null. An entry without a name or description ends the list even if others follow it.
  return position_ >= count_ || names_[position_] == nullptr || descriptions_[position_] == nullptr;
}

HRESULT OptionList::Next(char* name, char* description, LONG* a, LONG* b, LONG* c) {
  if (!valid_) return E_FAIL;
  // The end is reported before the pointers are checked, so a call at the end gives S_FALSE even
  // with null arguments.
  if (at_end()) return S_FALSE;
  if (name == nullptr || description == nullptr || a == nullptr || b == nullptr || c == nullptr)
    return E_INVALIDARG;
  // strncpy pads with NULs up to the given size, so the caller's buffers must have the full
  // kOptionNameSize and kOptionDescriptionSize characters even for short texts.
  std::strncpy(name, names_[position_], kOptionNameSize);
  std::strncpy(description, descriptions_[position_], kOptionDescriptionSize);
  *a = valuesA_[position_];
  *b = valuesB_[position_];
  *c = valuesC_[position_];
  ++position_;
  return S_OK;
}

// The answer tells whether an entry is left, not whether all steps were made: with three entries
// and the cursor at 0, Skip(2) gives S_OK and Skip(3) gives S_FALSE. A negative count moves
// nothing.
HRESULT OptionList::Skip(LONG count) {
  if (!valid_) return E_FAIL;
  for (LONG i = 0; i < count && !at_end(); ++i) ++position_;
  return at_end() ? S_FALSE : S_OK;
}

HRESULT OptionList::Reset() {
  position_ = 0;
  return S_OK;
}

HRESULT OptionList::Clone(IPixvertOptionList**) { return E_NOTIMPL; }

// On S_OK the list owns the arrays and their strings, which must come from CoTaskMemAlloc; on
// E_INVALIDARG they stay the caller's. They must not be the arrays the list already holds, since
// those are freed first.
HRESULT OptionList::SetItems(char** names, char** descriptions, LONG* valuesA, LONG* valuesB,
                             LONG* valuesC, LONG count) {
  if (names == nullptr || descriptions == nullptr || valuesA == nullptr || valuesB == nullptr ||
      valuesC == nullptr || count <= 0)
    return E_INVALIDARG;
  free_items();
  names_ = names;
  descriptions_ = descriptions;
  valuesA_ = valuesA;
  valuesB_ = valuesB;
  valuesC_ = valuesC;
  count_ = count;
  position_ = 0;
  valid_ = true;
  return S_OK;
}

namespace {

char* task_copy(const char* text) {
  const std::size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(CoTaskMemAlloc(size));
  if (copy != nullptr) std::memcpy(copy, text, size);
  return copy;
}

template <class T>
T* task_array(std::size_t count) {
  auto* array = static_cast<T*>(CoTaskMemAlloc(sizeof(T) * count));
  // Zeroed so that entries not yet filled are null and a half-built list can be freed in one pass.
  if (array != nullptr) std::memset(array, 0, sizeof(T) * count);
  return array;
}

}  // namespace

HRESULT make_option_list(std::span<const OptionChoice> choices, IUnknown** list) {
  if (list == nullptr) return E_INVALIDARG;
  *list = nullptr;
  if (choices.empty()) return E_INVALIDARG;
  HRESULT hr = S_OK;
  auto* object = new (std::nothrow) OptionList(nullptr, &hr);
  if (object == nullptr) return E_OUTOFMEMORY;
  ComPtr<IPixvertOptionList> options;
  if (FAILED(hr) || FAILED(hr = object->NonDelegatingQueryInterface(IID_IPixvertOptionList, options.put_void()))) {
    // No interface pointer was obtained, so nothing else owns the object; past this block
    // `options` does.
    delete object;
    return FAILED(hr) ? hr : E_FAIL;
  }
  const std::size_t count = choices.size();
  char** names = task_array<char*>(count);
  char** descriptions = task_array<char*>(count);
  LONG* a = task_array<LONG>(count);
  LONG* b = task_array<LONG>(count);
  LONG* c = task_array<LONG>(count);
  bool complete = names != nullptr && descriptions != nullptr && a != nullptr && b != nullptr && c != nullptr;
  for (std::size_t i = 0; complete && i < count; ++i) {
    names[i] = task_copy(choices[i].name);
    descriptions[i] = task_copy(choices[i].description);
    a[i] = choices[i].a;
    b[i] = choices[i].b;
    c[i] = choices[i].c;
    complete = names[i] != nullptr && descriptions[i] != nullptr;
  }
  if (complete) hr = options->SetItems(names, descriptions, a, b, c, static_cast<LONG>(count));
  // Until SetItems has succeeded the arrays belong to this function, so both a failed copy and a
  // refused list are cleaned up here.
  if (!complete || FAILED(hr)) {
    for (std::size_t i = 0; i < count; ++i) {
      if (names != nullptr) CoTaskMemFree(names[i]);
      if (descriptions != nullptr) CoTaskMemFree(descriptions[i]);
    }
    for (void* block : {static_cast<void*>(names), static_cast<void*>(descriptions), static_cast<void*>(a),
                        static_cast<void*>(b), static_cast<void*>(c)})
      CoTaskMemFree(block);
    return complete ? hr : E_OUTOFMEMORY;
  }
  // Takes a reference for the caller; `options` drops its own on return, which leaves the caller's
  // as the one that keeps the list alive.
  return options->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(list));
}

}  // namespace pixvert
