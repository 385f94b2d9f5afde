// Values: set, query, delete, enumerate, and the older default-value calls.
#include <climits>
#include <cstring>

#include "registry/registry_handles.h"
#include "registry/registry_store.h"
#include "win/registry.h"

using namespace norv::platform::registry;

namespace {

// Copies value data into a caller's buffer of *size bytes. With no buffer only the size is
// reported; a short buffer gives ERROR_MORE_DATA with the size needed.
LONG copy_data(const std::vector<BYTE>& stored, LPBYTE data, LPDWORD size) {
  // A buffer without a size cannot be filled within bounds. With neither, the call succeeds
  // without reporting anything, which serves callers who want only the type or the existence of a
  // value.
  if (data && !size) return ERROR_INVALID_PARAMETER;
  if (!size) return ERROR_SUCCESS;
  DWORD needed = static_cast<DWORD>(stored.size());
  if (data && *size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  // An empty vector may have a null data pointer, so memcpy is skipped for zero bytes.
  if (data && needed) std::memcpy(data, stored.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

}  // namespace

LSTATUS RegSetValueExA(HKEY key, LPCSTR value_name, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD data_size) {
  // set_value() passes the size to SQLite as an int, hence the INT_MAX limit. The check comes
  // before the transaction, so bad arguments never wait for the database lock.
  if (reserved != 0 || (data_size > 0 && !data) || data_size > INT_MAX) return ERROR_INVALID_PARAMETER;
  LONG error = ERROR_SUCCESS;
  Transaction txn(Transaction::Kind::write);
  if (txn.status() != ERROR_SUCCESS) return txn.status();
  auto open = resolve_for(key, KEY_SET_VALUE, txn, &error);
  if (!open) return error;
  // Leaving here or above without commit() lets the destructor of txn roll back, so a value is not
  // stored without its key's new write time.
  if (!txn.set_value(open->id, value_name_of(value_name), type, data, data_size)) return txn.status();
  return txn.commit();
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD data_size) {
  if (reserved || (data && !data_size)) return ERROR_INVALID_PARAMETER;
  LONG error = ERROR_SUCCESS;
  Transaction txn(Transaction::Kind::read);
  if (txn.status() != ERROR_SUCCESS) return txn.status();
  auto open = resolve_for(key, KEY_QUERY_VALUE, txn, &error);
  if (!open) return error;
  auto value = txn.get_value(open->id, value_name_of(value_name));
  // An empty result has two meanings: a database error if status() says so, otherwise a value that
  // does not exist.
  if (!value) return txn.status() != ERROR_SUCCESS ? txn.status() : ERROR_FILE_NOT_FOUND;
  // The type is set before the data is copied, so the caller gets it even when the buffer is too
  // short and the result is ERROR_MORE_DATA.
  if (type) *type = value->type;
  return copy_data(value->data, data, data_size);
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR value_name) {
  LONG error = ERROR_SUCCESS;
  Transaction txn(Transaction::Kind::write);
  if (txn.status() != ERROR_SUCCESS) return txn.status();
  auto open = resolve_for(key, KEY_SET_VALUE, txn, &error);
  if (!open) return error;
  // No row deleted leaves status() at ERROR_SUCCESS, which becomes ERROR_FILE_NOT_FOUND here.
  if (!txn.delete_value(open->id, value_name_of(value_name)))
    return txn.status() != ERROR_SUCCESS ? txn.status() : ERROR_FILE_NOT_FOUND;
  return txn.commit();
}

// Callers count index up from 0 until ERROR_NO_MORE_ITEMS. Each call is its own transaction, so
// values added or deleted in between shift the positions.
LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR value_name, LPDWORD value_name_chars,
                      LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD data_size) {
  if (!value_name || !value_name_chars || reserved) return ERROR_INVALID_PARAMETER;
  LONG error = ERROR_SUCCESS;
  Transaction txn(Transaction::Kind::read);
  if (txn.status() != ERROR_SUCCESS) return txn.status();
  auto open = resolve_for(key, KEY_QUERY_VALUE, txn, &error);
  if (!open) return error;
  auto value = txn.value_at(open->id, index);
  if (!value) return txn.status() != ERROR_SUCCESS ? txn.status() : ERROR_NO_MORE_ITEMS;
  // The terminating NUL needs room too, but is left out of the count handed back: "Path" needs 5
  // characters and reports 4. A short name buffer ends the call before any output is written.
  if (value->name.size() + 1 > *value_name_chars) return ERROR_MORE_DATA;
  std::memcpy(value_name, value->name.c_str(), value->name.size() + 1);
  *value_name_chars = static_cast<DWORD>(value->name.size());
  if (type) *type = value->type;
  return copy_data(value->data, data, data_size);
}

LSTATUS RegSetValueA(HKEY key, LPCSTR sub_key, DWORD type, LPCSTR data, DWORD /*data_size*/) {
  // Only text, and its length comes from the text itself.
  if (type != REG_SZ || !data) return ERROR_INVALID_PARAMETER;
  HKEY target = key;
  // Without a subkey name the value goes to the caller's own key, which must stay open; only a
  // handle opened here is closed below.
  bool opened = sub_key && *sub_key;
  if (opened) {
    LONG status = RegCreateKeyExA(key, sub_key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                  nullptr, &target, nullptr);
    if (status != ERROR_SUCCESS) return status;
  }
  // A null name selects the default value. The stored size includes the NUL, so "abc" takes 4
  // bytes.
  LONG status = RegSetValueExA(target, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                               static_cast<DWORD>(std::strlen(data) + 1));
  if (opened) RegCloseKey(target);
  return status;
}

LSTATUS RegQueryValueA(HKEY key, LPCSTR sub_key, LPSTR data, PLONG data_size) {
  if (data && !data_size) return ERROR_INVALID_PARAMETER;
  std::optional<StoredValue> value;
  if (LONG status = read_value_below(key, sub_key ? sub_key : "", "", value); status != ERROR_SUCCESS) return status;
  if (!value) {
    // A key without a default value reads as the empty text.
    if (data_size) {
      // The empty text is one byte, its NUL, so the size reported is 1 even when the buffer has no
      // room for it.
      if (data && *data_size >= 1) data[0] = '\0';
      else if (data) return *data_size = 1, ERROR_MORE_DATA;
      *data_size = 1;
    }
    return ERROR_SUCCESS;
  }
  // copy_data() works on a DWORD while this call takes a LONG, so the size goes through a local
  // and is copied back, for a short buffer as well.
  DWORD size = data_size ? static_cast<DWORD>(*data_size) : 0;
  const LONG status = copy_data(value->data, reinterpret_cast<LPBYTE>(data), data_size ? &size : nullptr);
  if (status == ERROR_SUCCESS && value->type != REG_SZ && value->type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
  if (data_size) *data_size = static_cast<LONG>(size);
  return status;
}
