// Open registry keys: HKEY values are kernel handles to a RegistryKey (key id and granted
// access); the three predefined roots are fixed values with every right.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "registry/registry_store.h"
#include "win/registry.h"

namespace norv::platform::registry {

struct OpenKey {
  KeyId id = 0;
  REGSAM access = 0;
};

// The key behind a handle, or the Win32 error for a bad handle. Does not check that the key
// still exists (see require_live).
std::optional<OpenKey> resolve(HKEY key, LONG* error);
// Resolves, checks that every right in `needed` was granted (ERROR_ACCESS_DENIED) and that the
// key was not deleted meanwhile (ERROR_KEY_DELETED).
std::optional<OpenKey> resolve_for(HKEY key, REGSAM needed, Transaction& txn, LONG* error);
// A new handle for a key.
HKEY new_handle(KeyId id, REGSAM access);
bool close_handle(HKEY key);

// Splits "A\B\C" into its components; a trailing separator is allowed. Returns false for a
// leading separator or an empty component in the middle (ERROR_BAD_PATHNAME) and for a name
// longer than 255 characters (ERROR_INVALID_PARAMETER).
bool split_path(std::string_view path, std::vector<std::string_view>& parts, LONG* error);

// Walks from `start` down a split key path; ERROR_FILE_NOT_FOUND in *error where a part is
// missing.
std::optional<KeyId> find_descendant(Transaction& txn, KeyId start, const std::vector<std::string_view>& parts,
                                     LONG* error);

// The value `name` of the key at `path` below `key` (the key itself for an empty path), read in
// one transaction where opening the key and querying it take one each. The right to query is
// needed of `key` only when it is the key read, as opening a key below it grants it.
// ERROR_FILE_NOT_FOUND when the key is missing; success and no value when the key has none.
LONG read_value_below(HKEY key, std::string_view path, std::string_view name, std::optional<StoredValue>& value);

// The value name as stored: null and "" both name the default value.
inline std::string_view value_name_of(LPCSTR name) { return name ? std::string_view(name) : std::string_view(); }

}  // namespace norv::platform::registry
