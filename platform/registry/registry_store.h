// The registry's storage: one SQLite database, "registry.db" in NORV_ROOT, shared by every
// process of the machine (WAL journal, busy timeout, every change in its own transaction).
//
// Keys form a tree of rows (id, parent, name, folded name); the three roots have fixed ids.
// Names are compared through their folded form (ASCII upper case, as NT compares them), which
// also gives the enumeration order. Values hang off their key by id.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"

namespace norv::platform::registry {

using KeyId = std::int64_t;

inline constexpr KeyId kClassesRootId = 1;
inline constexpr KeyId kCurrentUserId = 2;
inline constexpr KeyId kLocalMachineId = 3;

// The case-insensitive form of a name: ASCII letters in upper case, other bytes unchanged.
std::string fold_name(std::string_view name);

struct StoredValue {
  std::string name;
  DWORD type = 0;
  std::vector<BYTE> data;
};

struct KeyInfo {
  DWORD sub_keys = 0;
  DWORD max_sub_key_len = 0;
  DWORD values = 0;
  DWORD max_value_name_len = 0;
  DWORD max_value_len = 0;
  std::uint64_t last_write = 0;  // FILETIME ticks
};

// A transaction on the database, holding the process's registry lock for its lifetime. Every
// query runs inside one. A write transaction takes SQLite's write lock at once (BEGIN
// IMMEDIATE), so two processes never deadlock upgrading a read lock. Member functions return
// false (or nullopt) when the database reports an error; status() then holds the Win32 code.
class Transaction {
 public:
  enum class Kind { read, write };
  explicit Transaction(Kind kind);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // ERROR_SUCCESS while nothing failed; else the Win32 code of the first failure.
  LONG status() const { return status_; }
  // Commits a write transaction; returns the final status.
  LONG commit();

  bool key_exists(KeyId key);
  std::optional<KeyId> find_child(KeyId parent, std::string_view name);
  std::optional<KeyId> create_child(KeyId parent, std::string_view name);
  std::optional<DWORD> count_children(KeyId key);
  // The name of the child at `index` in enumeration order; nullopt past the end (status stays
  // ERROR_SUCCESS) or on error.
  std::optional<std::string> child_name_at(KeyId key, DWORD index);
  bool delete_key(KeyId key);
  bool touch(KeyId key);
  std::optional<KeyInfo> key_info(KeyId key);

  std::optional<StoredValue> get_value(KeyId key, std::string_view name);
  std::optional<StoredValue> value_at(KeyId key, DWORD index);
  bool set_value(KeyId key, std::string_view name, DWORD type, const BYTE* data, DWORD size);
  // False with status ERROR_SUCCESS when the value did not exist.
  bool delete_value(KeyId key, std::string_view name);
  // Every child of `key` in enumeration order, each with its values in enumeration order: `each`
  // is called once per value, and once with no value for a child that has none. False on error.
  bool children_with_values(KeyId key, const std::function<void(std::string_view child, StoredValue* value)>& each);

 private:
  sqlite3_stmt* prepare(const char* sql);
  bool fail(int sqlite_code);

  std::unique_lock<std::mutex> lock_;
  sqlite3* db_ = nullptr;
  LONG status_ = 0;
  bool open_ = false;
};

// Commits pending changes to the main database file (RegFlushKey).
LONG flush();

}  // namespace norv::platform::registry
