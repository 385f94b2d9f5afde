/*
 * Writes, deletes and reads single text values, opening the key with just the access the call
 * needs and closing it before returning, so no handle outlives a call.
 */
#include "components/registry_values.h"

#include "win/errors.h"
#include "win/registry.h"

namespace setup {

bool SetMachineText(const char* key, const char* name, const std::string& value) {
  HKEY open = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &open, nullptr) != ERROR_SUCCESS)
    return false;
  // The stored size includes the ending zero: "abc" is written as 4 bytes.
  const bool set = RegSetValueExA(open, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                  DWORD(value.size() + 1)) == ERROR_SUCCESS;
  RegCloseKey(open);
  return set;
}

void DeleteMachineValue(const char* key, const char* name) {
  HKEY open = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_SET_VALUE, &open) != ERROR_SUCCESS) return;
  RegDeleteValueA(open, name);
  RegCloseKey(open);
}

std::optional<std::string> MachineText(const char* key, const char* name) {
  HKEY open = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &open) != ERROR_SUCCESS) return std::nullopt;
  char text[1024] = {};
  // One byte of the zeroed buffer is held back, so a value stored without its ending zero is still
  // terminated. A value longer than 1023 bytes fails the query and gives nullopt.
  DWORD size = sizeof text - 1, type = 0;
  const bool found = RegQueryValueExA(open, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS &&
                     type == REG_SZ;
  RegCloseKey(open);
  if (!found) return std::nullopt;
  return std::string(text);
}

}  // namespace setup
