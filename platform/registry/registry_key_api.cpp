// Keys: create, open, close, delete, enumerate, describe, flush.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "registry/registry_handles.h"
#include "registry/registry_store.h"
#include "win/registry.h"

using namespace norv::platform::registry;

namespace {

// Copies a name into a caller's character buffer of `*chars` characters (room for the NUL
// included). On success *chars is the name's length without the NUL; a short buffer gives
// ERROR_MORE_DATA.
LONG copy_name(const std::string& name, LPSTR buffer, LPDWORD chars) {
  if (!buffer || !chars) return ERROR_INVALID_PARAMETER;
  // The NUL counts here but not in the length handed back: "Software" needs *chars to be at least
  // 9 and sets it to 8. A short buffer leaves both the buffer and *chars untouched.
  if (name.size() + 1 > *chars) return ERROR_MORE_DATA;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *chars = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Splits the 64-bit time into the two halves of a FILETIME: 0x100000002 gives high 1 and low 2. A
// null `out` means the caller does not want the time.
void store_filetime(PFILETIME out, std::uint64_t ticks) {
  if (!out) return;
  out->dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFF);
  out->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}

}  // namespace

// Opens or creates each part of the path within one write transaction and commits once at the end.
// The handle and the disposition are set only after that commit succeeds; on a later failure
// *result stays null.
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD reserved, LPSTR /*key_class*/, DWORD /*options*/,
                        REGSAM desired, LPSECURITY_ATTRIBUTES /*security*/, HKEY* result,
                        LPDWORD disposition) {
  if (!result || !sub_key || reserved != 0) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  LONG error = ERROR_SUCCESS;
  std::vector<std::string_view> parts;
  if (!split_path(sub_key, parts, &error)) return error;
  Transaction txn(Transaction::Kind::write);
  if (txn.status() != ERROR_SUCCESS) return txn.status();
  auto parent = resolve_for(key, 0, txn, &error);
  if (!parent) return error;
  KeyId current = parent->id;
  // The right to create is the parent's, and is needed only once a part is missing.
  REGSAM rights_here = parent->access;
  bool created = false;
  for (auto part : parts) {
    auto child = txn.find_child(current, part);
    // This has to come before the test for a missing child: a failed lookup also returns nothing,
    // and would otherwise be taken as a reason to create the key.
    if (txn.status() != ERROR_SUCCESS) return txn.status();
    if (!child) {
      if (!(rights_here & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
      child = txn.create_child(current, part);
      if (!child) return txn.status();
      created = true;
    }
    current = *child;
    // From here on the parent is a key this call reached itself, so the handle's own rights limit
    // only the first part. For "A\B" with A present, a handle without KEY_CREATE_SUB_KEY can still
    // get B created.
    rights_here = KEY_ALL_ACCESS;
  }
  if (LONG status = txn.commit(); status != ERROR_SUCCESS) return status;
  *result = new_handle(current, desired);
  // One created part is enough to report a new key; an empty path creates nothing and reports an
  // existing one.
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD /*options*/, REGSAM desired, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  LONG error = ERROR_SUCCESS;
  std::vector<std::string_view> parts;
  // A null or empty path opens a second handle to the same key, with its own rights.
  // RegCreateKeyExA, by contrast, refuses null.
  if (!split_path(sub_key ? sub_key : "", parts, &error)) return error;
  Transaction txn(Transaction::Kind::read);
  if (txn.status() != ERROR_SUCCESS) return txn.status();
  auto parent = resolve_for(key, 0, txn, &error);
  if (!parent) return error;
  auto found = find_descendant(txn, parent->id, parts, &error);
  if (!found) return error;
  *result = new_handle(*found, desired);
  return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) { return close_handle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE; }

// An empty path names the key behind the handle itself. Handles still open on a deleted key stay
// in the table, and resolve_for answers ERROR_KEY_DELETED for them.
LSTATUS RegDeleteKeyA(HKEY key, LPCSTR sub_key) {
  if (!sub_key) return ERROR_INVALID_PARAMETER;
  LONG error = ERROR_SUCCESS;
  std::vector<std::string_view> parts;
  if (!split_path(sub_key, parts, &error)) return error;
  Transaction txn(Transaction::Kind::write);
  if (txn.status() != ERROR_SUCCESS) return txn.status();
  auto parent = resolve_for(key, 0, txn, &error);
  if (!parent) return error;
  auto found = find_descendant(txn, parent->id, parts, &error);
  if (!found) return error;
  const KeyId target = *found;
  // The roots cannot be deleted, and (as on NT) neither can a key that still has subkeys.
  if (target == kClassesRootId || target == kCurrentUserId || target == kLocalMachineId)
    return ERROR_ACCESS_DENIED;
  // No count means the read failed, which must not pass for zero subkeys. The count and the
  // deletion share one write transaction.
  auto children = txn.count_children(target);
  if (!children) return txn.status();
  if (*children > 0) return ERROR_ACCESS_DENIED;
  if (!txn.delete_key(target)) return txn.status();
  return txn.commit();
}

// Returns one subkey by position; a caller counts up from 0 until ERROR_NO_MORE_ITEMS. Each call
// has its own transaction, so creating or deleting subkeys between calls can shift the positions.
LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD name_chars, LPDWORD reserved,
                      LPSTR key_class, LPDWORD class_chars, PFILETIME last_write) {
  if (!name || !name_chars || reserved) return ERROR_INVALID_PARAMETER;
  LONG error = ERROR_SUCCESS;
  Transaction txn(Transaction::Kind::read);
  if (txn.status() != ERROR_SUCCESS) return txn.status();
  auto open = resolve_for(key, KEY_ENUMERATE_SUB_KEYS, txn, &error);
  if (!open) return error;
  auto child_name = txn.child_name_at(open->id, index);
  // A position past the end and a failed read both give no name, so the status decides which one
  // is reported.
  if (!child_name) return txn.status() != ERROR_SUCCESS ? txn.status() : ERROR_NO_MORE_ITEMS;
  if (LONG status = copy_name(*child_name, name, name_chars); status != ERROR_SUCCESS) return status;
  // Keys carry no class text.
  if (key_class && class_chars && *class_chars > 0) key_class[0] = '\0';
  if (class_chars) *class_chars = 0;
  if (last_write) {
    // The position lookup yields only a name, so the key is found again by that name to get its
    // time. If that fails the time is 0 and the call still succeeds, as the name is already
    // delivered.
    auto child = txn.find_child(open->id, *child_name);
    auto info = child ? txn.key_info(*child) : std::nullopt;
    store_filetime(last_write, info ? info->last_write : 0);
  }
  return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD name_chars) {
  // The length is written back into this function's own copy of name_chars, so the caller has only
  // the NUL to find the name's end.
  return RegEnumKeyExA(key, index, name, &name_chars, nullptr, nullptr, nullptr, nullptr);
}

// Every output is optional and is written only after key_info has succeeded, so a failing call
// changes none of them. The counts and longest lengths come from that single lookup and belong
// together.
LSTATUS RegQueryInfoKeyA(HKEY key, LPSTR key_class, LPDWORD class_chars, LPDWORD reserved,
                         LPDWORD sub_keys, LPDWORD max_sub_key_len, LPDWORD max_class_len,
                         LPDWORD values, LPDWORD max_value_name_len, LPDWORD max_value_len,
                         LPDWORD security_descriptor_size, PFILETIME last_write) {
  if (reserved) return ERROR_INVALID_PARAMETER;
  LONG error = ERROR_SUCCESS;
  Transaction txn(Transaction::Kind::read);
  if (txn.status() != ERROR_SUCCESS) return txn.status();
  auto open = resolve_for(key, KEY_QUERY_VALUE, txn, &error);
  if (!open) return error;
  auto info = txn.key_info(open->id);
  if (!info) return txn.status();
  if (key_class && class_chars && *class_chars > 0) key_class[0] = '\0';
  if (class_chars) *class_chars = 0;
  if (sub_keys) *sub_keys = info->sub_keys;
  if (max_sub_key_len) *max_sub_key_len = info->max_sub_key_len;
  if (max_class_len) *max_class_len = 0;
  if (values) *values = info->values;
  if (max_value_name_len) *max_value_name_len = info->max_value_name_len;
  if (max_value_len) *max_value_len = info->max_value_len;
  if (security_descriptor_size) *security_descriptor_size = 0;
  store_filetime(last_write, info->last_write);
  return ERROR_SUCCESS;
}

LSTATUS RegFlushKey(HKEY key) {
  LONG error = ERROR_SUCCESS;
  // The key only has to be a valid handle: flush() takes no key, and resolve does not ask whether
  // the key still exists.
  if (!resolve(key, &error)) return error;
  return flush();
}
