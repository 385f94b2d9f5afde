#include "kernel/files/stored_attributes.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/files/path_map.h"
#include "norv/settings.h"

namespace norv::platform {
namespace {

constexpr const char* kAttributeName = "user.norv.attributes";

bool side_records_only() { return settings::get("FILE_ATTRIBUTES") == "side"; }

constexpr const char* kSideFileName = "attributes.db";

std::filesystem::path side_file() { return settings::root() / kSideFileName; }

std::optional<DWORD> parse_bits(const char* text, ssize_t length) {
  if (length <= 0 || length > 10) return std::nullopt;
  DWORD value = 0;
  for (ssize_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + DWORD(text[i] - '0');
  }
  return value & kStoredAttributes;
}

// The side records: one table of host paths and their bits, shared by the machine's processes.
class SideRecords {
 public:
  static SideRecords& instance() {
    static auto* records = new SideRecords;  // files may be deleted from static destructors
    return *records;
  }

  // Whether anything may have been recorded: the records are never made just to be read (nor
  // their folder).
  static bool in_use() {
    struct stat info {};
    return side_records_only() || stat((settings::root_path() / kSideFileName).c_str(), &info) == 0;
  }

  std::optional<DWORD> get(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (!open(false)) return std::nullopt;
    sqlite3_stmt* statement = prepare("SELECT bits FROM records WHERE path = ?1");
    if (!statement) return std::nullopt;
    sqlite3_bind_text(statement, 1, path.c_str(), int(path.size()), SQLITE_TRANSIENT);
    std::optional<DWORD> bits;
    if (sqlite3_step(statement) == SQLITE_ROW) bits = DWORD(sqlite3_column_int64(statement, 0)) & kStoredAttributes;
    sqlite3_finalize(statement);
    return bits;
  }

  bool set(const std::string& path, std::optional<DWORD> bits) {
    std::lock_guard lock(mutex_);
    if (!open(true)) return false;
    sqlite3_stmt* statement = prepare(bits ? "INSERT OR REPLACE INTO records (path, bits) VALUES (?1, ?2)"
                                           : "DELETE FROM records WHERE path = ?1");
    if (!statement) return false;
    sqlite3_bind_text(statement, 1, path.c_str(), int(path.size()), SQLITE_TRANSIENT);
    if (bits) sqlite3_bind_int64(statement, 2, *bits);
    bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    return done;
  }

  // The records of `from` and everything below it move to `to`, replacing what was there.
  void move(const std::string& from, const std::string& to) {
    std::lock_guard lock(mutex_);
    if (!open(false)) return;
    sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    bool done = run_on_tree("DELETE FROM records WHERE path = ?1 OR substr(path, 1, length(?1) + 1) = ?1 || '/'", to) &&
                run_on_tree("UPDATE records SET path = ?2 || substr(path, length(?1) + 1) "
                            "WHERE path = ?1 OR substr(path, 1, length(?1) + 1) = ?1 || '/'",
                            from, &to);
    sqlite3_exec(db_, done ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
  }

  // Whether any record lies below the folder `path` (an absolute key).
  bool any_below(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (!open(false)) return false;
    // Keys below the folder sort between "folder/" and "folder0" ('0' follows '/').
    std::string first = path.ends_with('/') ? path : path + '/';
    std::string past = first;
    past.back() = '0';
    sqlite3_stmt* statement = prepare("SELECT 1 FROM records WHERE path > ?1 AND path < ?2 LIMIT 1");
    if (!statement) return true;  // unknown: each entry is asked
    sqlite3_bind_text(statement, 1, first.c_str(), int(first.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, past.c_str(), int(past.size()), SQLITE_TRANSIENT);
    const int step = sqlite3_step(statement);
    sqlite3_finalize(statement);
    return step != SQLITE_DONE;
  }

  void remove_tree(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (!open(false)) return;
    run_on_tree("DELETE FROM records WHERE path = ?1 OR substr(path, 1, length(?1) + 1) = ?1 || '/'", path);
  }

 private:
  // Opens the records (with `create`, making them when missing); false when there are none.
  bool open(bool create) {
    if (db_) return true;
    std::filesystem::path file = side_file();
    struct stat info {};
    if (!create && stat(file.c_str(), &info) != 0) return false;
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
      sqlite3_close(db_);
      db_ = nullptr;
      return false;
    }
    sqlite3_busy_timeout(db_, 10000);
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (sqlite3_exec(db_, "CREATE TABLE IF NOT EXISTS records (path TEXT PRIMARY KEY, bits INTEGER NOT NULL)",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
      sqlite3_close(db_);
      db_ = nullptr;
      return false;
    }
    return true;
  }

  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
      sqlite3_finalize(statement);
      return nullptr;
    }
    return statement;
  }

  bool run_on_tree(const char* sql, const std::string& path, const std::string* second = nullptr) {
    sqlite3_stmt* statement = prepare(sql);
    if (!statement) return false;
    sqlite3_bind_text(statement, 1, path.c_str(), int(path.size()), SQLITE_TRANSIENT);
    if (second) sqlite3_bind_text(statement, 2, second->c_str(), int(second->size()), SQLITE_TRANSIENT);
    bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    return done;
  }

  std::mutex mutex_;
  sqlite3* db_ = nullptr;
};

std::string key_of(const std::filesystem::path& host_path) {
  std::error_code ignored;
  return std::filesystem::absolute(host_path, ignored).lexically_normal().string();
}

// File systems by device, as their support of extended attributes was heard of: a file system's
// support does not change while it is mounted.
class Devices {
 public:
  bool contains(dev_t device) {
    std::lock_guard lock(mutex_);
    return std::find(devices_.begin(), devices_.end(), device) != devices_.end();
  }
  void add(dev_t device) {
    std::lock_guard lock(mutex_);
    if (std::find(devices_.begin(), devices_.end(), device) == devices_.end()) devices_.push_back(device);
  }

 private:
  std::mutex mutex_;
  std::vector<dev_t> devices_;
};

// The file systems that refused extended attributes.
Devices& devices_without_attributes() {
  static auto* devices = new Devices;
  return *devices;
}

// The file systems that answered for an extended attribute.
Devices& devices_with_attributes() {
  static auto* devices = new Devices;
  return *devices;
}

enum class ExtendedAttribute { kFound, kNone, kUnsupported };

// Reading an extended attribute relative to an open folder (getxattrat, Linux 6.13 on); the C
// library has no wrapper for it yet.
#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif
struct XattrArguments {
  std::uint64_t value;
  std::uint32_t size;
  std::uint32_t flags;
};
static_assert(sizeof(XattrArguments) == 16);
std::atomic<bool> g_relative_reads_missing{false};

// The attribute's text by the entry's name in the open folder, falling back on its whole path
// where the kernel cannot read it relative to the folder.
ssize_t read_attribute_text(int folder_fd, const std::filesystem::path& host_path, char* text, std::size_t size) {
  if (folder_fd >= 0 && !g_relative_reads_missing.load(std::memory_order_relaxed)) {
    const std::string name = host_path.filename().string();
    XattrArguments arguments{reinterpret_cast<std::uintptr_t>(text), std::uint32_t(size), 0};
    const long length =
        syscall(SYS_getxattrat, folder_fd, name.c_str(), 0u, kAttributeName, &arguments, sizeof arguments);
    if (length >= 0 || errno == ENODATA || errno == ENOTSUP) return ssize_t(length);
    // A kernel without the call, or a sandbox that refuses it: by whole paths from now on.
    if (errno == ENOSYS || errno == EPERM) g_relative_reads_missing = true;
  }
  return getxattr(host_path.c_str(), kAttributeName, text, size);
}

// The extended attribute of the file: found (with its bits), none, or not kept where it lies.
// `folder_fd`, when not -1, is the open folder that holds it.
ExtendedAttribute read_extended_attribute(const std::filesystem::path& host_path, std::optional<dev_t> device,
                                          std::optional<DWORD>* bits, int folder_fd = -1) {
  if (device && devices_without_attributes().contains(*device)) return ExtendedAttribute::kUnsupported;
  char text[16];
  ssize_t length = read_attribute_text(folder_fd, host_path, text, sizeof text);
  if (length >= 0) {
    if (device) devices_with_attributes().add(*device);
    *bits = parse_bits(text, length);
    return ExtendedAttribute::kFound;
  }
  if (errno != ENOTSUP) {
    if (device && errno == ENODATA) devices_with_attributes().add(*device);
    return ExtendedAttribute::kNone;
  }
  if (device) devices_without_attributes().add(*device);
  return ExtendedAttribute::kUnsupported;
}

}  // namespace

std::optional<DWORD> stored_attributes(const std::filesystem::path& host_path, std::optional<dev_t> device) {
  if (!side_records_only()) {
    std::optional<DWORD> bits;
    if (read_extended_attribute(host_path, device, &bits) != ExtendedAttribute::kUnsupported) return bits;
  }
  if (!SideRecords::in_use()) return std::nullopt;
  return SideRecords::instance().get(key_of(host_path));
}

FolderAttributeLookup::FolderAttributeLookup(std::filesystem::path host_folder, int folder_fd)
    : folder_(std::move(host_folder)), folder_fd_(folder_fd), side_records_only_(side_records_only()) {}

std::optional<DWORD> FolderAttributeLookup::stored(const std::filesystem::path& host_path, dev_t device) {
  if (!side_records_only_) {
    std::optional<DWORD> bits;
    if (read_extended_attribute(host_path, device, &bits, folder_fd_) != ExtendedAttribute::kUnsupported) return bits;
  }
  if (!side_records_below_)
    side_records_below_ = SideRecords::in_use() && SideRecords::instance().any_below(key_of(folder_));
  if (!*side_records_below_) return std::nullopt;
  return SideRecords::instance().get(key_of(host_path));
}

bool store_attributes(const std::filesystem::path& host_path, std::optional<DWORD> bits, DWORD* error) {
  *error = ERROR_SUCCESS;
  if (!side_records_only()) {
    std::string text = bits ? std::to_string(*bits & kStoredAttributes) : std::string();
    int rc = bits ? setxattr(host_path.c_str(), kAttributeName, text.data(), text.size(), 0)
                  : removexattr(host_path.c_str(), kAttributeName);
    if (rc == 0 || (!bits && errno == ENODATA)) return true;
    if (errno != ENOTSUP) {
      *error = errno == EROFS ? ERROR_ACCESS_DENIED : win32_error_from_errno(errno, host_path);
      return false;
    }
  }
  if (!bits && !SideRecords::in_use()) return true;
  if (SideRecords::instance().set(key_of(host_path), bits)) return true;
  *error = ERROR_WRITE_FAULT;
  return false;
}

bool copy_attribute_value(int from_fd, int to_fd) {
  if (side_records_only()) return false;
  char text[16];
  ssize_t length = fgetxattr(from_fd, kAttributeName, text, sizeof text);
  if (length < 0) return errno != ENOTSUP;
  return fsetxattr(to_fd, kAttributeName, text, std::size_t(length), 0) == 0;
}

void attributes_copied(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::optional<DWORD> wanted = stored_attributes(from);
  if (stored_attributes(to) == wanted) return;
  DWORD ignored = ERROR_SUCCESS;
  store_attributes(to, wanted, &ignored);
}

bool side_records_may_hold(const std::filesystem::path& host_path, std::optional<dev_t> file_device) {
  if (!file_device || side_records_only()) return true;
  if (devices_with_attributes().contains(*file_device)) return false;
  if (devices_without_attributes().contains(*file_device)) return true;
  char text[16];
  if (getxattr(host_path.c_str(), kAttributeName, text, sizeof text) >= 0 || errno == ENODATA || errno == ERANGE) {
    devices_with_attributes().add(*file_device);
    return false;
  }
  if (errno == ENOTSUP) devices_without_attributes().add(*file_device);
  return true;
}

void attributes_moved(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (SideRecords::in_use()) SideRecords::instance().move(key_of(from), key_of(to));
}

void attributes_removed(const std::filesystem::path& host_path) {
  if (SideRecords::in_use()) SideRecords::instance().remove_tree(key_of(host_path));
}

}  // namespace norv::platform
