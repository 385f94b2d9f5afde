#pragma once
// Small registry helpers. Each takes a root key and a path given as a base and up to two
// optional parts, joined with backslashes (at most 256 characters), and answers an HRESULT made
// from the Win32 error. A missing key or value is an answer, not a failure: it is returned but
// not reported.

#include <functional>
#include <string>

#include "win/registry.h"

namespace vireo {

struct RegistryPath {
  const char* base;
  const char* part1 = nullptr;
  const char* part2 = nullptr;
};

// 0 when the key opens for reading.
HRESULT RegKeyExists(HKEY root, RegistryPath path);
// Creates or opens the key and sets a REG_SZ value (stored with its terminating zero).
HRESULT RegSetString(HKEY root, RegistryPath path, const char* valueName, const std::string& value);
// Empties `value`, then reads the value; at most `capacity` bytes with the terminating zero.
HRESULT RegGetString(HKEY root, RegistryPath path, const char* valueName, std::string& value,
                     std::size_t capacity = 512);
HRESULT RegDeleteSubkey(HKEY root, RegistryPath path, const char* subkey);
HRESULT RegDeleteNamedValue(HKEY root, RegistryPath path, const char* valueName);

// Calls `visit` with each subkey name (up to 256 characters) until the end, the first failure
// of `visit`, or until `visit` sets `stop`. Returns the result of the last step (0 at the end).
using SubkeyVisitor = std::function<HRESULT(const std::string& name, bool& stop)>;
HRESULT RegEnumSubkeys(HKEY root, RegistryPath path, const SubkeyVisitor& visit);

}  // namespace vireo
