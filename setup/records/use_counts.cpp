/*
 * Keeps use counts of files in the registry under HKEY_LOCAL_MACHINE, each a DWORD value named by
 * the file's path. There are three stores: the system's, the maker's, and one subkey per
 * component. Raising creates the key and value when needed. Releasing lowers a count and answers
 * whether that store has let the file go, and ReleasePath joins the three answers into one for the
 * whole file.
 */
#include "setup/use_counts.h"

#include <optional>

#include "norv/registry_key.h"
#include "win/errors.h"
#include "win/registry.h"

namespace setup {

namespace {

// Deleting a value needs no more than KEY_SET_VALUE, so the same rights serve raising and
// releasing.
constexpr REGSAM kAccess = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;

// Opens (or, with `create`, creates) `path` below `parent`: the registry's answer.
LSTATUS OpenKey(norv::RegistryKey& key, HKEY parent, const std::string& path, bool create) {
  return create ? key.Create(parent, path.c_str(), kAccess) : key.Open(parent, path.c_str(), kAccess);
}

// A missing value, another type or another size all read as "not counted", which is different from
// a stored 0.
std::optional<DWORD> Count(HKEY key, const std::string& path) {
  DWORD type = 0, value = 0, size = sizeof value;
  if (RegQueryValueExA(key, path.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value)
    return std::nullopt;
  return value;
}

bool Store(HKEY key, const std::string& path, DWORD count) {
  return RegSetValueExA(key, path.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count) ==
         ERROR_SUCCESS;
}

// A path without a readable count starts from 0, so its first raise stores 1 and the next 2.
bool Raise(const std::string& key_path, const std::string& path) {
  norv::RegistryKey key;
  if (OpenKey(key, HKEY_LOCAL_MACHINE, key_path, true) != ERROR_SUCCESS) return false;
  return Store(key.get(), path, Count(key.get(), path).value_or(0) + 1);
}

// Releases one count of `path` in the store at `key_path`: true when the store no longer counts
// it. With `keep_last` a count of 1 stays and keeps the file in use; otherwise it is deleted.
bool ReleaseStoreCount(const char* key_path, const std::string& path, bool keep_last) {
  norv::RegistryKey key;
  const LSTATUS opened = OpenKey(key, HKEY_LOCAL_MACHINE, key_path, false);
  // A store that does not exist counts nothing; any other failure keeps the file.
  if (opened != ERROR_SUCCESS) return opened == ERROR_FILE_NOT_FOUND;
  const auto count = Count(key.get(), path);
  if (!count) return true;
  // A count of 3 is stored as 2 and the file stays in use.
  if (*count > 1) {
    Store(key.get(), path, *count - 1);
    return false;
  }
  if (keep_last) return false;
  RegDeleteValueA(key.get(), path.c_str());
  return true;
}

}  // namespace

bool RaiseSystemCount(const std::string& path) { return Raise(kSystemCountsKey, path); }
bool RaiseMakerCount(const std::string& path) { return Raise(kMakerCountsKey, path); }
bool RaiseComponentCount(const std::string& path, const std::string& component) {
  return Raise(std::string(kComponentCountsKey) + "\\" + component, path);
}

// Undoes one raise: a count that went from 2 to 3 returns to 2, and one that was new at 1 is
// deleted. `component` must be the name used for the raise.
void TakeBackRaise(CountStore store, const std::string& path, const std::string& component) {
  std::string key_path;
  switch (store) {
    case CountStore::none: return;
    case CountStore::system: key_path = kSystemCountsKey; break;
    case CountStore::maker: key_path = kMakerCountsKey; break;
    case CountStore::component: key_path = std::string(kComponentCountsKey) + "\\" + component; break;
  }
  ReleaseStoreCount(key_path.c_str(), path, false);
}

bool ReleaseSystemCount(const std::string& path) { return ReleaseStoreCount(kSystemCountsKey, path, true); }
bool ReleaseMakerCount(const std::string& path) { return ReleaseStoreCount(kMakerCountsKey, path, false); }

bool ReleaseComponentCount(const std::string& path) {
  norv::RegistryKey components;
  if (OpenKey(components, HKEY_LOCAL_MACHINE, kComponentCountsKey, false) != ERROR_SUCCESS) return true;
  // Registry key names have at most 255 characters, so the terminator fits too.
  char name[256];
  for (DWORD index = 0; RegEnumKeyA(components.get(), index, name, sizeof name) == ERROR_SUCCESS; ++index) {
    norv::RegistryKey component;
    if (OpenKey(component, components.get(), name, false) != ERROR_SUCCESS) continue;
    const auto count = Count(component.get(), path);
    if (!count) continue;
    // A delete or store that fails lets the file go rather than keep it for ever.
    if (*count <= 1) {
      RegDeleteValueA(component.get(), path.c_str());
      return true;
    }
    return !Store(component.get(), path, *count - 1);
  }
  return true;
}

// The order matters, for the first store that still counts the file ends the chain: with a system
// count of 2 it becomes 1 and the other two stores are not touched.
bool ReleasePath(const std::string& path) {
  return ReleaseSystemCount(path) && ReleaseMakerCount(path) && ReleaseComponentCount(path);
}

}  // namespace setup
