// The control site's property bag.
#include "olecontrol/property_bag.h"

#include "core/text_case.h"
#include "site/site_text.h"

// Stores named VARIANT values in a list and offers them to controls through IPropertyBag. Names
// match without regard to case. The bag owns its values: set copies them in, value and Read copy
// them out, and removal or destruction clears them. Write goes through set, so controls and the
// container store values the same way.
PropertyBag* PropertyBag::Create() { return new PropertyBag; }

PropertyBag::~PropertyBag() {
  for (auto& entry : entries_) VariantClear(&entry.value);
}

// The pointer leads into entries_ and is good only until an entry is added or removed.
PropertyBag::Entry* PropertyBag::find(std::string_view name) {
  for (auto& entry : entries_)
    if (norv::platform::equal_ignoring_case(entry.name, name)) return &entry;
  return nullptr;
}

const PropertyBag::Entry* PropertyBag::find(std::string_view name) const {
  return const_cast<PropertyBag*>(this)->find(name);
}

// A missing name gives VT_EMPTY. The caller owns the copy and must clear it.
VARIANT PropertyBag::value(std::string_view name) const {
  VARIANT copy;
  VariantInit(&copy);
  if (const Entry* entry = find(name)) VariantCopy(&copy, &entry->value);
  return copy;
}

std::vector<std::string> PropertyBag::names() const {
  std::vector<std::string> names;
  for (const auto& entry : entries_) names.push_back(entry.name);
  return names;
}

void PropertyBag::set(std::string_view name, const VARIANT& value) {
  Entry* entry = find(name);
  if (entry == nullptr) {
    entries_.push_back({std::string(name), {}});
    entry = &entries_.back();
    VariantInit(&entry->value);
  }
  // Frees the old value and follows a by-reference source, so the bag keeps the value itself and
  // not a pointer. An existing entry keeps its first spelling.
  VariantCopyInd(&entry->value, &value);
}

void PropertyBag::remove(std::string_view name) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (!norv::platform::equal_ignoring_case(it->name, name)) continue;
    VariantClear(&it->value);
    entries_.erase(it);
    // erase invalidates the iterator, and set keeps names unique, so the search ends here.
    return;
  }
}

HRESULT PropertyBag::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IPropertyBag) {
    *ppv = static_cast<IPropertyBag*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG PropertyBag::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT PropertyBag::Read(LPCOLESTR name, VARIANT* value, IErrorLog*) {
  if (name == nullptr || value == nullptr) return E_POINTER;
  const Entry* entry = find(norv::control_site::text_of(name));
  if (entry == nullptr) return E_INVALIDARG;
  const VARTYPE wanted = value->vt;
  VARIANT result;
  VariantInit(&result);
  // VT_EMPTY accepts the stored type; otherwise the value is converted, so stored text "12" read
  // as VT_I4 gives 12.
  HRESULT hr = wanted == VT_EMPTY || wanted == entry->value.vt ? VariantCopy(&result, &entry->value)
                                                               : VariantChangeType(&result, &entry->value, 0, wanted);
  if (FAILED(hr)) return hr;
  // The caller's value only names the type wanted: it holds nothing to free.
  *value = result;
  return S_OK;
}

HRESULT PropertyBag::Write(LPCOLESTR name, VARIANT* value) {
  if (name == nullptr || value == nullptr) return E_POINTER;
  set(norv::control_site::text_of(name), *value);
  return S_OK;
}
