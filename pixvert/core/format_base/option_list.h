// The named compression choices a translator offers.
#pragma once

#include <span>

#include "pixvert/core/com_support.h"
#include "pixvert/format.h"

namespace pixvert {

class OptionList final : public ComUtilsObject, public IPixvertOptionList {
 public:
  OptionList(IUnknown* outer, HRESULT* result);
  ~OptionList() override;
  static ComUtilsObject* CreateObject(IUnknown* outer, HRESULT* result);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  COMUTILS_FORWARD_IUNKNOWN

  HRESULT Next(char* name, char* description, LONG* a, LONG* b, LONG* c) override;
  HRESULT Skip(LONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IPixvertOptionList** list) override;
  HRESULT SetItems(char** names, char** descriptions, LONG* valuesA, LONG* valuesB,
                   LONG* valuesC, LONG count) override;

 private:
  void free_items();
  bool at_end() const;

  char** names_ = nullptr;
  char** descriptions_ = nullptr;
  LONG* valuesA_ = nullptr;
  LONG* valuesB_ = nullptr;
  LONG* valuesC_ = nullptr;
  LONG count_ = 0;
  LONG position_ = 0;
  bool valid_ = false;
};

// One entry of a translator's option list: its name, its description and its three values.
struct OptionChoice {
  const char* name;
  const char* description;
  LONG a, b, c;
};

// A new option list holding copies of `choices`; E_OUTOFMEMORY when they cannot be made.
HRESULT make_option_list(std::span<const OptionChoice> choices, IUnknown** list);

}  // namespace pixvert
