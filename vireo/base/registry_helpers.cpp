/*
 * Wraps Windows registry calls so that callers pass a root and a path in pieces and get an HRESULT
 * back. Each operation first joins the path and refuses one that is too long, then opens or
 * creates the key, does its work and converts the status through Answer. No state is kept between
 * calls, and key handles are left to norv::RegistryKey, so there are no close calls here.
 */
#include "base/registry_helpers.h"

#include <vector>

#include "base/diagnostics.h"
#include "norv/registry_key.h"

namespace vireo {
namespace {

constexpr std::size_t kPathLimit = 256;
constexpr const char* kModule = "Registry";

// Null parts are skipped without leaving a doubled backslash: "Software", null and "App" give
// "Software\App". A length of exactly 256 still passes.
bool Join(RegistryPath path, std::string& joined) {
  joined = path.base != nullptr ? path.base : "";
  for (const char* part : {path.part1, path.part2}) {
    if (part == nullptr) continue;
    joined += '\\';
    joined += part;
  }
  return joined.size() <= kPathLimit;
}

// Success becomes 0 and a missing item becomes 0x80070002, which bypasses Report. The caller
// passes its own line so that a report points there and not here.
HRESULT Answer(LSTATUS status, int line) {
  const HRESULT code = HRESULT_FROM_WIN32(static_cast<DWORD>(status));
  if (status == ERROR_FILE_NOT_FOUND) return code;
  return Report(code, kModule, line);
}

}  // namespace

HRESULT RegKeyExists(HKEY root, RegistryPath path) {
  std::string joined;
  if (!Join(path, joined)) return Report(HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), kModule, __LINE__);
  norv::RegistryKey key;
  return Answer(RegOpenKeyExA(root, joined.c_str(), 0, KEY_READ, key.out()), __LINE__);
}

HRESULT RegSetString(HKEY root, RegistryPath path, const char* valueName, const std::string& value) {
  std::string joined;
  if (!Join(path, joined)) return Report(HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), kModule, __LINE__);
  norv::RegistryKey key;
  DWORD disposition = 0;
  // Creates missing levels of the path as well, and opens the key if it already exists.
  LSTATUS status = RegCreateKeyExA(root, joined.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                                   key.out(), &disposition);
  if (status != ERROR_SUCCESS) return Answer(status, __LINE__);
  status = RegSetValueExA(key.get(), valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1));
  return Answer(status, __LINE__);
}

HRESULT RegGetString(HKEY root, RegistryPath path, const char* valueName, std::string& value, std::size_t capacity) {
  // Cleared before anything can fail, so an error never leaves an old string behind.
  value.clear();
  std::string joined;
  if (!Join(path, joined)) return Report(HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), kModule, __LINE__);
  norv::RegistryKey key;
  LSTATUS status = RegOpenKeyExA(root, joined.c_str(), 0, KEY_READ, key.out());
  if (status != ERROR_SUCCESS) return Answer(status, __LINE__);
  std::vector<char> buffer(capacity + 1, '\0');
  // One byte less than the buffer holds, so the last byte stays zero whatever is read. Data longer
  // than this makes the query fail with ERROR_MORE_DATA instead of being cut.
  DWORD size = static_cast<DWORD>(capacity);
  DWORD type = 0;
  status = RegQueryValueExA(key.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
  if (status != ERROR_SUCCESS) return Answer(status, __LINE__);
  // A stored value may lack its terminating zero; the buffer has one spare byte for it.
  value.assign(buffer.data());
  return S_OK;
}

HRESULT RegDeleteSubkey(HKEY root, RegistryPath path, const char* subkey) {
  std::string joined;
  if (!Join(path, joined)) return Report(HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), kModule, __LINE__);
  norv::RegistryKey key;
  LSTATUS status = RegOpenKeyExA(root, joined.c_str(), 0, KEY_ALL_ACCESS, key.out());
  if (status != ERROR_SUCCESS) return Answer(status, __LINE__);
  // On NT-based Windows this fails if the subkey still has subkeys of its own.
  return Answer(RegDeleteKeyA(key.get(), subkey), __LINE__);
}

HRESULT RegDeleteNamedValue(HKEY root, RegistryPath path, const char* valueName) {
  std::string joined;
  if (!Join(path, joined)) return Report(HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), kModule, __LINE__);
  norv::RegistryKey key;
  LSTATUS status = RegOpenKeyExA(root, joined.c_str(), 0, KEY_SET_VALUE, key.out());
  if (status != ERROR_SUCCESS) return Answer(status, __LINE__);
  return Answer(RegDeleteValueA(key.get(), valueName), __LINE__);
}

HRESULT RegEnumSubkeys(HKEY root, RegistryPath path, const SubkeyVisitor& visit) {
  std::string joined;
  if (!Join(path, joined)) return Report(HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), kModule, __LINE__);
  norv::RegistryKey key;
  LSTATUS status = RegOpenKeyExA(root, joined.c_str(), 0, KEY_READ, key.out());
  if (status != ERROR_SUCCESS) return Answer(status, __LINE__);
  // Subkeys are found by position, so a visitor must not add or delete subkeys of this key:
  // removing number 0 moves number 1 into its place, and it would be skipped.
  for (DWORD index = 0;; ++index) {
    char name[kPathLimit + 1] = {};
    // Must be set again on each turn, because the call replaces the buffer size with the length of
    // the name.
    DWORD length = sizeof name;
    status = RegEnumKeyExA(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) return S_OK;
    if (status != ERROR_SUCCESS) return Answer(status, __LINE__);
    bool stop = false;
    const HRESULT result = visit(std::string(name, length), stop);
    // The visitor's result goes back as it is, without Report; stopping early with S_OK looks the
    // same as reaching the end.
    if (FAILED(result) || stop) return result;
  }
}

}  // namespace vireo
