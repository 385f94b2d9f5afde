/*
 * Turns key and value operations into SQL on one SQLite connection that the whole process shares.
 * A Transaction locks the process mutex, begins, and fetches cached statements through prepare();
 * a Step binds and runs one and resets it on leaving scope. The first error is kept in status_ by
 * fail(), after which prepare() hands out nothing and commit() refuses, so a failed change ends in
 * the destructor's rollback. Changes to a key or its values also stamp a key's last write time
 * through touch(). Callers must call commit() for writes to last.
 */
#include "registry/registry_store.h"

#include <chrono>
#include <cstdio>

#include "registry/registry_database.h"
#include "win/errors.h"

namespace norv::platform::registry {
namespace {

// FILETIME ticks (100 ns since 1601) of now.
std::int64_t filetime_now() {
  constexpr std::int64_t kUnixEpochTicks = 116444736000000000;
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  // Nanoseconds divided by 100 give ticks: one second after the Unix epoch is 1000000000 / 100 =
  // 10000000 ticks, so the result is 116444736010000000.
  return kUnixEpochTicks + std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count() / 100;
}

// Resets a cached statement when it goes out of scope, so its read lock ends with the step.
class Step {
 public:
  explicit Step(sqlite3_stmt* statement) : statement_(statement) {}
  // The statement belongs to the cache in Database, so it is reset for its next use and not
  // finalized. Clearing the bindings keeps one call's parameters from reaching the next.
  ~Step() {
    if (statement_) {
      sqlite3_reset(statement_);
      sqlite3_clear_bindings(statement_);
    }
  }
  Step(const Step&) = delete;
  Step& operator=(const Step&) = delete;
  explicit operator bool() const { return statement_ != nullptr; }
  sqlite3_stmt* get() const { return statement_; }
  void bind(int index, std::int64_t value) { sqlite3_bind_int64(statement_, index, value); }
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a temporary such as the result of
  // fold_name() may be gone before step() runs.
  void bind(int index, std::string_view text) {
    // An empty view may have no data pointer, which SQLite would store as NULL.
    sqlite3_bind_text(statement_, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
  }
  int step() { return sqlite3_step(statement_); }
  // The text is fetched before its size, so the byte count belongs to the converted text. Taking
  // the length from SQLite keeps embedded NUL bytes, and a NULL column reads as an empty string.
  std::string text(int column) const {
    auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))) : std::string();
  }
  std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
  // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both come back as
  // an empty vector.
  std::vector<BYTE> blob(int column) const {
    auto* bytes = static_cast<const BYTE*>(sqlite3_column_blob(statement_, column));
    auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_, column));
    return bytes ? std::vector<BYTE>(bytes, bytes + size) : std::vector<BYTE>();
  }

 private:
  sqlite3_stmt* statement_;
};

// Expects the column order name, type, data, which the queries in get_value() and value_at() must
// keep.
StoredValue value_from_row(const Step& row) {
  StoredValue value;
  value.name = row.text(0);
  value.type = static_cast<DWORD>(row.integer(1));
  value.data = row.blob(2);
  return value;
}

}  // namespace

std::string fold_name(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return folded;
}

// The mutex is taken before the connection is looked at and stays locked until the object dies. It
// is not recursive, so a thread that opens a second Transaction while it holds one blocks itself.
// If the database could not be opened, status_ takes the stored open error and open_ stays false.
Transaction::Transaction(Kind kind) {
  Database& d = database();
  lock_ = std::unique_lock(d.lock);
  db_ = d.db;
  if (!db_) {
    status_ = d.open_error;
    return;
  }
  int rc = sqlite3_exec(db_, kind == Kind::write ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    fail(rc);
    return;
  }
  open_ = true;
}

// Ends read transactions as well as writes that were not committed. lock_ is a member and is
// released only after this body, so the rollback still runs under the mutex.
Transaction::~Transaction() {
  if (open_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

LONG Transaction::commit() {
  if (!open_) return status_;
  if (status_ != ERROR_SUCCESS) return status_;  // the destructor rolls back
  int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  // open_ stays true after a failed COMMIT, so the destructor still rolls the transaction back.
  if (rc != SQLITE_OK) return fail(rc), status_;
  open_ = false;
  return status_;
}

// Keeps only the first error, since later ones tend to follow from it. The result is false in all
// cases, so callers can write "return fail(rc)".
bool Transaction::fail(int sqlite_code) {
  if (status_ == ERROR_SUCCESS) {
    status_ = win32_from_sqlite(sqlite_code);
    // A code that maps to success, though the caller saw a failure, must not leave status_ looking
    // good, or commit() would go ahead.
    if (status_ == ERROR_SUCCESS) status_ = ERROR_REGISTRY_IO_FAILED;
    if (status_ == ERROR_REGISTRY_CORRUPT)
      std::fprintf(stderr, "norv: the registry database is damaged: %s\n",
                   db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(sqlite_code));
  }
  return false;
}

// Returns null once anything has failed, which makes the remaining operations of the transaction
// do nothing. The statement is cached under its SQL, and the cache keeps ownership.
sqlite3_stmt* Transaction::prepare(const char* sql) {
  if (!open_ || status_ != ERROR_SUCCESS) return nullptr;
  auto& cache = database().statements;
  auto found = cache.find(sql);
  if (found != cache.end()) return found->second;
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
  if (rc != SQLITE_OK) {
    fail(rc);
    return nullptr;
  }
  cache.emplace(sql, statement);
  return statement;
}

// False means either a missing key or an error; status() tells them apart.
bool Transaction::key_exists(KeyId key) {
  Step q(prepare("SELECT 1 FROM reg_keys WHERE id = ?1"));
  if (!q) return false;
  q.bind(1, key);
  int rc = q.step();
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) fail(rc);
  return false;
}

std::optional<KeyId> Transaction::find_child(KeyId parent, std::string_view name) {
  Step q(prepare("SELECT id FROM reg_keys WHERE parent = ?1 AND folded = ?2"));
  if (!q) return std::nullopt;
  q.bind(1, parent);
  q.bind(2, fold_name(name));
  int rc = q.step();
  if (rc == SQLITE_ROW) return q.integer(0);
  if (rc != SQLITE_DONE) fail(rc);
  return std::nullopt;
}

std::optional<KeyId> Transaction::create_child(KeyId parent, std::string_view name) {
  Step q(prepare("INSERT INTO reg_keys(parent, name, folded, last_write) VALUES(?1, ?2, ?3, ?4)"));
  if (!q) return std::nullopt;
  q.bind(1, parent);
  q.bind(2, name);
  q.bind(3, fold_name(name));
  q.bind(4, filetime_now());
  int rc = q.step();
  if (rc != SQLITE_DONE) return fail(rc), std::nullopt;
  // The mutex is still held, so no other Transaction of this process can insert on the connection
  // between the INSERT and this read.
  KeyId id = sqlite3_last_insert_rowid(db_);
  if (!touch(parent)) return std::nullopt;
  return id;
}

std::optional<DWORD> Transaction::count_children(KeyId key) {
  Step q(prepare("SELECT count(*) FROM reg_keys WHERE parent = ?1"));
  if (!q) return std::nullopt;
  q.bind(1, key);
  int rc = q.step();
  if (rc != SQLITE_ROW) return fail(rc), std::nullopt;
  return static_cast<DWORD>(q.integer(0));
}

// The index is a position in folded order, not a lasting handle: children "b" and "A" come out as
// "A" at 0 and "b" at 1, and adding or deleting a child between calls shifts the positions.
std::optional<std::string> Transaction::child_name_at(KeyId key, DWORD index) {
  Step q(prepare("SELECT name FROM reg_keys WHERE parent = ?1 ORDER BY folded LIMIT 1 OFFSET ?2"));
  if (!q) return std::nullopt;
  q.bind(1, key);
  q.bind(2, static_cast<std::int64_t>(index));
  int rc = q.step();
  if (rc == SQLITE_ROW) return q.text(0);
  if (rc != SQLITE_DONE) fail(rc);
  return std::nullopt;
}

bool Transaction::delete_key(KeyId key) {
  std::int64_t parent = 0;
  {
    // The parent has to be read before the row is deleted, because touch() needs it at the end. A
    // missing key gives SQLITE_DONE, which is no error code, so SQLITE_ERROR is passed on instead.
    Step q(prepare("SELECT parent FROM reg_keys WHERE id = ?1"));
    if (!q) return false;
    q.bind(1, key);
    int rc = q.step();
    if (rc != SQLITE_ROW) return fail(rc == SQLITE_DONE ? SQLITE_ERROR : rc);
    parent = q.integer(0);
  }
  {
    Step q(prepare("DELETE FROM reg_values WHERE key = ?1"));
    if (!q) return false;
    q.bind(1, key);
    if (int rc = q.step(); rc != SQLITE_DONE) return fail(rc);
  }
  {
    Step q(prepare("DELETE FROM reg_keys WHERE id = ?1"));
    if (!q) return false;
    q.bind(1, key);
    if (int rc = q.step(); rc != SQLITE_DONE) return fail(rc);
  }
  return touch(parent);
}

// An UPDATE that matches no row also ends in SQLITE_DONE, so true does not prove that the key
// exists.
bool Transaction::touch(KeyId key) {
  Step q(prepare("UPDATE reg_keys SET last_write = ?2 WHERE id = ?1"));
  if (!q) return false;
  q.bind(1, key);
  q.bind(2, filetime_now());
  int rc = q.step();
  return rc == SQLITE_DONE ? true : fail(rc);
}

std::optional<KeyInfo> Transaction::key_info(KeyId key) {
  KeyInfo info;
  {
    // length() counts characters in text but bytes in a blob, hence the cast: a two-byte UTF-8
    // letter counts as 2. max() over no rows is NULL, which coalesce turns into 0.
    Step q(prepare("SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0) FROM reg_keys WHERE parent = ?1"));
    if (!q) return std::nullopt;
    q.bind(1, key);
    int rc = q.step();
    if (rc != SQLITE_ROW) return fail(rc), std::nullopt;
    info.sub_keys = static_cast<DWORD>(q.integer(0));
    info.max_sub_key_len = static_cast<DWORD>(q.integer(1));
  }
  {
    Step q(prepare("SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0), "
                   "coalesce(max(length(data)), 0) FROM reg_values WHERE key = ?1"));
    if (!q) return std::nullopt;
    q.bind(1, key);
    int rc = q.step();
    if (rc != SQLITE_ROW) return fail(rc), std::nullopt;
    info.values = static_cast<DWORD>(q.integer(0));
    info.max_value_name_len = static_cast<DWORD>(q.integer(1));
    info.max_value_len = static_cast<DWORD>(q.integer(2));
  }
  {
    Step q(prepare("SELECT last_write FROM reg_keys WHERE id = ?1"));
    if (!q) return std::nullopt;
    q.bind(1, key);
    int rc = q.step();
    // The two aggregate queries above return a row even for an unknown key, so this is the query
    // that notices a missing one.
    if (rc != SQLITE_ROW) return fail(rc == SQLITE_DONE ? SQLITE_ERROR : rc), std::nullopt;
    info.last_write = static_cast<std::uint64_t>(q.integer(0));
  }
  return info;
}

std::optional<StoredValue> Transaction::get_value(KeyId key, std::string_view name) {
  Step q(prepare("SELECT name, type, data FROM reg_values WHERE key = ?1 AND folded = ?2"));
  if (!q) return std::nullopt;
  q.bind(1, key);
  q.bind(2, fold_name(name));
  int rc = q.step();
  if (rc == SQLITE_ROW) return value_from_row(q);
  if (rc != SQLITE_DONE) fail(rc);
  return std::nullopt;
}

std::optional<StoredValue> Transaction::value_at(KeyId key, DWORD index) {
  Step q(prepare("SELECT name, type, data FROM reg_values WHERE key = ?1 ORDER BY folded LIMIT 1 OFFSET ?2"));
  if (!q) return std::nullopt;
  q.bind(1, key);
  q.bind(2, static_cast<std::int64_t>(index));
  int rc = q.step();
  if (rc == SQLITE_ROW) return value_from_row(q);
  if (rc != SQLITE_DONE) fail(rc);
  return std::nullopt;
}

// The callback runs with the mutex held and the statement in mid-step, so it must not open another
// Transaction. The value lives only for the call and may be moved from. A child A with values x
// and y and a child B without any give three calls: A/x, A/y, B/null.
bool Transaction::children_with_values(
    KeyId key, const std::function<void(std::string_view child, StoredValue* value)>& each) {
  // A child's rows follow each other: names are unique below one parent.
  Step q(prepare("SELECT k.name, v.name, v.type, v.data FROM reg_keys k "
                 "LEFT JOIN reg_values v ON v.key = k.id WHERE k.parent = ?1 ORDER BY k.folded, v.folded"));
  if (!q) return false;
  q.bind(1, key);
  int rc = SQLITE_ROW;
  while ((rc = q.step()) == SQLITE_ROW) {
    const std::string child = q.text(0);
    // The join leaves v.name NULL only for a child without values; an unnamed value is stored as
    // empty text, not NULL.
    if (sqlite3_column_type(q.get(), 1) == SQLITE_NULL) {
      each(child, nullptr);
      continue;
    }
    StoredValue value;
    value.name = q.text(1);
    value.type = static_cast<DWORD>(q.integer(2));
    value.data = q.blob(3);
    each(child, &value);
  }
  if (rc != SQLITE_DONE) return fail(rc);
  return true;
}

bool Transaction::set_value(KeyId key, std::string_view name, DWORD type, const BYTE* data, DWORD size) {
  // One row exists per key and folded name, so writing "PATH" over "Path" replaces type and data
  // and takes over the new spelling.
  Step q(prepare("INSERT INTO reg_values(key, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                 "ON CONFLICT(key, folded) DO UPDATE SET name = excluded.name, type = excluded.type, "
                 "data = excluded.data"));
  if (!q) return false;
  q.bind(1, key);
  q.bind(2, name);
  q.bind(3, fold_name(name));
  q.bind(4, static_cast<std::int64_t>(type));
  // A zero-length blob must still be a blob, not NULL.
  static constexpr BYTE kEmpty = 0;
  sqlite3_bind_blob(q.get(), 5, size ? data : &kEmpty, static_cast<int>(size), SQLITE_TRANSIENT);
  int rc = q.step();
  if (rc != SQLITE_DONE) return fail(rc);
  return touch(key);
}

bool Transaction::delete_value(KeyId key, std::string_view name) {
  Step q(prepare("DELETE FROM reg_values WHERE key = ?1 AND folded = ?2"));
  if (!q) return false;
  q.bind(1, key);
  q.bind(2, fold_name(name));
  int rc = q.step();
  if (rc != SQLITE_DONE) return fail(rc);
  // The count must be read before touch(), whose UPDATE would replace it. With nothing deleted the
  // key keeps its time.
  if (sqlite3_changes(db_) == 0) return false;
  return touch(key);
}

LONG flush() {
  Database& d = database();
  std::lock_guard guard(d.lock);
  if (!d.db) return d.open_error;
  // A passive checkpoint copies what it can without waiting for readers in other processes.
  int rc = sqlite3_wal_checkpoint_v2(d.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  // A busy checkpoint counts as success: committed changes are already in the write-ahead log, and
  // a later checkpoint can copy them.
  return rc == SQLITE_OK || rc == SQLITE_BUSY ? ERROR_SUCCESS : win32_from_sqlite(rc);
}

}  // namespace norv::platform::registry
