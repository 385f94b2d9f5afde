#include "registry/registry_database.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <vector>
#include <system_error>

#include "norv/settings.h"
#include "registry/registry_store.h"
#include "win/errors.h"

namespace norv::platform::registry {
namespace {

constexpr int kSchemaVersion = 1;
// Pages of changes after which the log is copied into the database and begun anew.
constexpr int kCheckpointPages = 64;
// Another process may hold the write lock for a moment (a bulk load); wait rather than fail.
constexpr int kBusyTimeoutMs = 30000;
// How long an exiting process waits for other processes' readers before leaving its log.
constexpr int kExitBusyTimeoutMs = 200;

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS reg_keys(
  id INTEGER PRIMARY KEY,
  parent INTEGER NOT NULL,
  name TEXT NOT NULL,
  folded TEXT NOT NULL,
  last_write INTEGER NOT NULL DEFAULT 0,
  UNIQUE(parent, folded));
CREATE TABLE IF NOT EXISTS reg_values(
  key INTEGER NOT NULL,
  name TEXT NOT NULL,
  folded TEXT NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY(key, folded));
INSERT OR IGNORE INTO reg_keys(id, parent, name, folded) VALUES
  (1, 0, 'HKEY_CLASSES_ROOT', 'HKEY_CLASSES_ROOT'),
  (2, 0, 'HKEY_CURRENT_USER', 'HKEY_CURRENT_USER'),
  (3, 0, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE');
)sql";

// SQLite's page cache would otherwise set aside room for twenty pages at a connection's first
// read and write a header into each: fresh memory that every program's start pays for, while
// the registry's reads of a start fill fewer. Pages are then taken one by one as they are read.
// Set as the layer loads, before any database of its own is opened.
[[maybe_unused]] const bool g_pages_taken_as_read = sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0) == SQLITE_OK;

// Serialises opening (and recovery) between processes, so that two processes never both
// move a damaged file aside, or one moves away the fresh file the other just made.
class OpenLock {
 public:
  explicit OpenLock(const std::filesystem::path& file) {
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~OpenLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  OpenLock(const OpenLock&) = delete;
  OpenLock& operator=(const OpenLock&) = delete;

 private:
  int fd_ = -1;
};

bool exec(sqlite3* db, const char* sql, std::string* error) {
  char* message = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK && error) *error = message ? message : sqlite3_errstr(rc);
  sqlite3_free(message);
  return rc == SQLITE_OK;
}

// Opens and checks the file. Returns null with `error` set and `damaged` telling whether the
// file itself is bad (as opposed to unreachable).
sqlite3* open_checked(const std::filesystem::path& file, std::string& error, bool& damaged) {
  damaged = false;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db, 0);
  auto fail = [&](bool is_damage) -> sqlite3* {
    int code = sqlite3_errcode(db);
    damaged = is_damage || code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
    sqlite3_close(db);
    return nullptr;
  };
  if (!exec(db, "PRAGMA journal_mode=WAL", &error)) return fail(false);
  // quick_check reads every page once: cheap for a registry, and it catches a file that
  // opens but is damaged inside.
  sqlite3_stmt* check = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db);
    return fail(false);
  }
  rc = sqlite3_step(check);
  std::string verdict = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(check, 0)) : "";
  if (rc != SQLITE_ROW) error = sqlite3_errmsg(db);
  sqlite3_finalize(check);
  if (rc != SQLITE_ROW) return fail(false);
  if (verdict != "ok") {
    error = "integrity check: " + verdict;
    return fail(true);
  }
  int version = 0;
  sqlite3_stmt* ask = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &ask, nullptr) == SQLITE_OK &&
      sqlite3_step(ask) == SQLITE_ROW)
    version = sqlite3_column_int(ask, 0);
  sqlite3_finalize(ask);
  if (version > kSchemaVersion) {
    error = "the database was written by a newer version (schema " + std::to_string(version) + ")";
    return fail(false);
  }
  if (!exec(db, "PRAGMA synchronous=NORMAL", &error)) return fail(false);
  // Every program's start opens the registry: a short log of changes keeps that open short (it
  // reads the whole log), and a database already at its schema is not written by opening it.
  sqlite3_wal_autocheckpoint(db, kCheckpointPages);
  if (version == kSchemaVersion) return db;
  if (!exec(db, "BEGIN IMMEDIATE", &error)) return fail(false);
  if (!exec(db, kSchema, &error) || !exec(db, "PRAGMA user_version=1", &error) ||
      !exec(db, "COMMIT", &error)) {
    exec(db, "ROLLBACK", nullptr);
    return fail(false);
  }
  return db;
}

std::string timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
  return text;
}

// Moves the damaged file (and its journal files) aside under a name no other file has.
std::filesystem::path move_aside(const std::filesystem::path& file) {
  std::filesystem::path target;
  for (int n = 0;; ++n) {
    target = file;
    target += ".damaged-";
    target += timestamp();
    if (n) {
      target += '-';
      target += std::to_string(n);
    }
    if (!std::filesystem::exists(target)) break;
  }
  std::error_code ec;
  std::filesystem::rename(file, target, ec);
  if (ec) return {};
  for (const char* suffix : {"-wal", "-shm"}) {
    auto side = file;
    side += suffix;
    auto side_target = target;
    side_target += suffix;
    if (std::filesystem::exists(side)) std::filesystem::rename(side, side_target, ec);
  }
  return target;
}

void open_database(Database& d) {
  auto folder = norv::settings::root();
  auto file = folder / "registry.db";
  OpenLock guard(folder / "registry.lock");
  std::string error;
  bool damaged = false;
  d.db = open_checked(file, error, damaged);
  if (d.db) return;
  if (damaged) {
    auto aside = move_aside(file);
    if (aside.empty()) {
      std::fprintf(stderr,
                   "norv: the registry database %s is damaged (%s) and could not be moved aside; "
                   "the registry is unavailable\n",
                   file.c_str(), error.c_str());
      d.open_error = ERROR_REGISTRY_CORRUPT;
      return;
    }
    std::fprintf(stderr,
                 "norv: the registry database %s is damaged (%s); it was moved to %s and a new "
                 "registry was created\n",
                 file.c_str(), error.c_str(), aside.c_str());
    d.db = open_checked(file, error, damaged);
    if (d.db) return;
  }
  std::fprintf(stderr, "norv: the registry database %s cannot be opened (%s)\n", file.c_str(),
               error.c_str());
  d.open_error = ERROR_REGISTRY_IO_FAILED;
}

// The process that opened the connection: a child forked from it shares the connection's file
// but must never act on it.
pid_t g_opened_by = 0;
Database* g_opened = nullptr;

// A log of changes left behind is read whole, and replayed, by the next process that opens the
// registry, and by every one after it until the log is copied in. So a process that ends
// normally copies its changes into the database and empties the log. It waits only briefly for
// readers in other processes: their transactions are short, and an exit must not hang. The
// connection stays open for anything that runs after this.
void empty_log_at_exit() {
  if (g_opened == nullptr || g_opened_by != ::getpid()) return;
  std::unique_lock hold(g_opened->lock, std::try_to_lock);
  if (!hold.owns_lock() || g_opened->db == nullptr) return;
  sqlite3_busy_timeout(g_opened->db, kExitBusyTimeoutMs);
  sqlite3_wal_checkpoint_v2(g_opened->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_timeout(g_opened->db, kBusyTimeoutMs);
}

std::vector<void (*)()>& open_hooks() {
  static auto* hooks = new std::vector<void (*)()>;
  return *hooks;
}

}  // namespace

void add_open_hook(void (*hook)()) { open_hooks().push_back(hook); }

Database& database() {
  static Database* instance = [] {
    auto* d = new Database;  // never destroyed: registry calls may come from static destructors
    open_database(*d);
    if (d->db) {
      g_opened_by = ::getpid();
      g_opened = d;
      std::atexit(empty_log_at_exit);
    }
    return d;
  }();
  // The hooks use the registry themselves: on their own thread those calls pass straight through.
  static std::once_flag hooks_run;
  thread_local bool running_hooks = false;
  if (!running_hooks && instance->db) {
    std::call_once(hooks_run, [] {
      running_hooks = true;
      for (auto hook : open_hooks()) hook();
      running_hooks = false;
    });
  }
  return *instance;
}

LONG win32_from_sqlite(int sqlite_code) {
  switch (sqlite_code & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW: return ERROR_SUCCESS;
    case SQLITE_NOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ERROR_BUSY;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return ERROR_ACCESS_DENIED;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return ERROR_REGISTRY_CORRUPT;
    case SQLITE_FULL: return ERROR_DISK_FULL;
    case SQLITE_TOOBIG: return ERROR_INVALID_PARAMETER;
    default: return ERROR_REGISTRY_IO_FAILED;
  }
}

}  // namespace norv::platform::registry
