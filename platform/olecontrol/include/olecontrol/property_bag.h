// A container's property bag in memory: named values (names without regard to case) that a
// control saves into and loads from through IPersistPropertyBag. Read converts to the type asked
// for (VT_EMPTY: as stored); a missing name answers E_INVALIDARG.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "win/olectl.h"

class PropertyBag final : public IPropertyBag {
 public:
  // Made with one reference, which the caller releases.
  static PropertyBag* Create();

  // The stored value's copy (VT_EMPTY when missing), for tests and hosts that inspect a bag.
  VARIANT value(std::string_view name) const;
  std::vector<std::string> names() const;
  void set(std::string_view name, const VARIANT& value);
  void remove(std::string_view name);

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override;
  HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) override;
  HRESULT Write(LPCOLESTR name, VARIANT* value) override;

 private:
  PropertyBag() = default;
  ~PropertyBag();
  struct Entry {
    std::string name;
    VARIANT value;
  };
  Entry* find(std::string_view name);
  const Entry* find(std::string_view name) const;

  std::atomic<ULONG> references_{1};
  std::vector<Entry> entries_;
};
