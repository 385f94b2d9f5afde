/*
 * Turns the HKEY values and backslash paths of the registry calls into the key ids that a
 * Transaction works on. A call splits its path first, then resolves the handle inside its
 * transaction and walks down from that id part by part. Handles carry only an id and the granted
 * rights, so whether the key still exists is asked of the store each time. Failures come back as
 * an empty result with the Win32 code in *error, which is left alone on success.
 */
#include "registry/registry_handles.h"

#include "core/handle_table.h"

namespace norv::platform::registry {
namespace {

constexpr std::size_t kMaxKeyNameLength = 255;

class RegistryKey final : public KernelObject {
 public:
  RegistryKey(KeyId id, REGSAM access) : key{id, access} {}
  const char* kind() const override { return "registry key"; }
  OpenKey key;
};

std::optional<KeyId> predefined_id(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return kClassesRootId;
  if (key == HKEY_CURRENT_USER) return kCurrentUserId;
  if (key == HKEY_LOCAL_MACHINE) return kLocalMachineId;
  return std::nullopt;
}

}  // namespace

std::optional<OpenKey> resolve(HKEY key, LONG* error) {
  if (auto root = predefined_id(key)) return OpenKey{*root, KEY_ALL_ACCESS};
  // The cast also turns away live handles to other kinds of kernel object, which then count as
  // invalid.
  auto object = std::dynamic_pointer_cast<RegistryKey>(handle_lookup(key));
  if (!object) {
    *error = ERROR_INVALID_HANDLE;
    return std::nullopt;
  }
  return object->key;
}

std::optional<OpenKey> resolve_for(HKEY key, REGSAM needed, Transaction& txn, LONG* error) {
  auto open = resolve(key, error);
  if (!open) return std::nullopt;
  // With `needed` 0 this passes for whatever rights the handle has.
  if ((open->access & needed) != needed) {
    *error = ERROR_ACCESS_DENIED;
    return std::nullopt;
  }
  if (!txn.key_exists(open->id)) {
    *error = txn.status() != ERROR_SUCCESS ? txn.status() : ERROR_KEY_DELETED;
    return std::nullopt;
  }
  return open;
}

std::optional<KeyId> find_descendant(Transaction& txn, KeyId start, const std::vector<std::string_view>& parts,
                                     LONG* error) {
  KeyId current = start;
  for (auto part : parts) {
    auto child = txn.find_child(current, part);
    // An empty result means either a missing key or a failed read; the transaction's status tells
    // them apart.
    if (!child) {
      *error = txn.status() != ERROR_SUCCESS ? txn.status() : ERROR_FILE_NOT_FOUND;
      return std::nullopt;
    }
    current = *child;
  }
  return current;
}

LONG read_value_below(HKEY key, std::string_view path, std::string_view name, std::optional<StoredValue>& value) {
  value.reset();
  LONG error = ERROR_SUCCESS;
  std::vector<std::string_view> parts;
  if (!split_path(path, parts, &error)) return error;
  Transaction txn(Transaction::Kind::read);
  if (txn.status() != ERROR_SUCCESS) return txn.status();
  auto open = resolve_for(key, parts.empty() ? KEY_QUERY_VALUE : 0, txn, &error);
  if (!open) return error;
  auto found = find_descendant(txn, open->id, parts, &error);
  if (!found) return error;
  value = txn.get_value(*found, name);
  return txn.status();
}

HKEY new_handle(KeyId id, REGSAM access) {
  // Rights are later compared bit by bit, so MAXIMUM_ALLOWED stored as it came would fail a check
  // for KEY_QUERY_VALUE.
  if (access & MAXIMUM_ALLOWED) access = KEY_ALL_ACCESS;
  return static_cast<HKEY>(handle_insert(std::make_shared<RegistryKey>(id, access)));
}

bool close_handle(HKEY key) {
  // The roots are not in the handle table; closing one succeeds and does nothing.
  if (predefined_id(key)) return true;
  if (!std::dynamic_pointer_cast<RegistryKey>(handle_lookup(key))) return false;
  return handle_close(key);
}

bool split_path(std::string_view path, std::vector<std::string_view>& parts, LONG* error) {
  parts.clear();
  // Only one separator is dropped: "A\" gives A, while "A\\" leaves an empty last part and fails.
  // A lone "\" becomes the empty path, meaning the key itself.
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  if (path.empty()) return true;
  while (true) {
    auto separator = path.find('\\');
    auto part = path.substr(0, separator);
    if (part.empty()) {
      *error = ERROR_BAD_PATHNAME;
      return false;
    }
    if (part.size() > kMaxKeyNameLength) {
      *error = ERROR_INVALID_PARAMETER;
      return false;
    }
    // The parts are views into the caller's text, which must outlive them.
    parts.push_back(part);
    if (separator == std::string_view::npos) return true;
    path.remove_prefix(separator + 1);
  }
}

}  // namespace norv::platform::registry
