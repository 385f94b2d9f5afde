// The subkeys of a registry key with all their values, read in one transaction of the
// registry's database. A list kept as one subkey per entry (the picture library's translators,
// say) is then read with one lock of the shared database rather than one per value and key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win/registry.h"

namespace norv {

struct RegistryValue {
  std::string name;
  DWORD type = 0;
  std::vector<BYTE> data;
};

struct RegistrySubkey {
  std::string name;
  std::vector<RegistryValue> values;  // in the order RegEnumValue gives them
  // The value named `name` (compared as the registry compares names); null when there is none.
  const RegistryValue* Find(std::string_view name) const;
};

// The subkeys of `key` (open with KEY_ENUMERATE_SUB_KEYS) in the order RegEnumKeyEx gives them,
// each with its values, as the database held them at the call: every change any process had
// made by then, none made later. ERROR_SUCCESS, or the error the registry reports for the key
// (`subkeys` is empty then).
LSTATUS RegistrySubkeysWithValues(HKEY key, std::vector<RegistrySubkey>& subkeys);

}  // namespace norv
