#include "kernel/files/folder_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "kernel/files/change_reporting.h"

namespace norv::platform {
namespace {

// A folder read for a lookup is kept from this many entries on: below it a read costs about as
// much as the watch, and most processes never hold an inotify instance (there are few per user).
constexpr std::size_t kKeptFromEntries = 64;
// A folder read for lookups this many times is kept whatever its size: a program making files one
// after another in one folder asks it for every new name, and once kept a lookup costs one look
// at the watch's queue instead of a read of the folder.
constexpr unsigned kKeptAfterReads = 3;
constexpr unsigned kNeverKept = ~0u;
// Folders whose reads are counted at once; the counts start again when there are more.
constexpr std::size_t kMostCountedFolders = 256;
// Folders kept at once; the least recently used one gives way.
constexpr std::size_t kMostKeptFolders = 64;

constexpr std::uint32_t kWatchedChanges =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

char fold(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string folded(std::string_view name) {
  std::string text(name);
  for (char& c : text) c = fold(c);
  return text;
}

bool skipped(std::string_view name) { return name == "." || name == ".."; }

const char* folder_text(const std::string& path) { return path.empty() ? "." : path.c_str(); }

// The names of one folder by their folded form.
class Names {
 public:
  void add(std::string_view name) {
    if (skipped(name)) return;
    auto& variants = by_folded_[folded(name)];
    if (std::find(variants.begin(), variants.end(), name) == variants.end()) variants.emplace_back(name);
  }
  void remove(std::string_view name) {
    auto found = by_folded_.find(folded(name));
    if (found == by_folded_.end()) return;
    auto& variants = found->second;
    variants.erase(std::remove(variants.begin(), variants.end(), name), variants.end());
    if (variants.empty()) by_folded_.erase(found);
  }
  std::optional<std::string> find(std::string_view name) const {
    auto found = by_folded_.find(folded(name));
    if (found == by_folded_.end()) return std::nullopt;
    return *std::min_element(found->second.begin(), found->second.end());
  }

 private:
  std::unordered_map<std::string, std::vector<std::string>> by_folded_;
};

// One pass over an open folder: the best match for `name` and, when `keep` is given, every
// name into it. Closes the descriptor. Returns the number of entries read. The entries are read
// straight from the descriptor: a directory stream would ask for the folder's status and its
// descriptor flags again on every lookup.
std::size_t read_folder(int folder_fd, std::string_view name, std::optional<std::string>& best, Names* keep) {
  alignas(8) char buffer[32 * 1024];
  std::size_t count = 0;
  for (;;) {
    const ssize_t length = getdents64(folder_fd, buffer, sizeof buffer);
    if (length < 0 && errno == EINTR) continue;
    if (length <= 0) break;
    for (ssize_t at = 0; at < length;) {
      // Fields of a linux_dirent64: inode (8 bytes), offset (8), record length (2), type (1), name.
      constexpr ssize_t kNameAt = 19;
      std::uint16_t record = 0;
      std::memcpy(&record, buffer + at + 16, sizeof record);
      if (record <= kNameAt || at + record > length) break;
      const char* text = buffer + at + kNameAt;
      const std::string_view entry_name(text, strnlen(text, std::size_t(record - kNameAt)));
      at += record;
      ++count;
      if (keep) keep->add(entry_name);
      if (entry_name.size() != name.size() || skipped(entry_name)) continue;
      if (!std::equal(entry_name.begin(), entry_name.end(), name.begin(),
                      [](char a, char b) { return fold(a) == fold(b); }))
        continue;
      if (!best || entry_name < *best) best = std::string(entry_name);
    }
  }
  close(folder_fd);
  return count;
}

struct KeptFolder {
  dev_t device = 0;
  ino_t inode = 0;
  Names names;
  std::vector<std::string> paths;  // the folder paths that reached it
  std::uint64_t last_use = 0;
};

class KeptFolders {
 public:
  static KeptFolders& instance() {
    static auto* folders = new KeptFolders;  // lookups may run from static destructors
    return *folders;
  }

  std::optional<std::string> find(const std::string& folder, std::string_view name, const struct stat* known) {
    struct stat info {};
    if (known != nullptr) info = *known;
    else if (stat(folder_text(folder), &info) != 0) return std::nullopt;
    if (!S_ISDIR(info.st_mode)) return std::nullopt;
    std::lock_guard lock(mutex_);
    if (watch_fd_ >= 0) apply_queued_changes();
    if (KeptFolder* kept = kept_for(folder, info)) {
      kept->last_use = ++uses_;
      return kept->names.find(name);
    }
    return read_and_maybe_keep(folder, info, name);
  }

  std::optional<bool> has_name(const std::string& folder, std::string_view name, struct stat& info) {
    std::lock_guard lock(mutex_);
    if (by_path_.find(folder) == by_path_.end()) return std::nullopt;
    if (lstat(folder_text(folder), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    if (watch_fd_ >= 0) apply_queued_changes();
    KeptFolder* kept = kept_for(folder, info);
    if (kept == nullptr) return std::nullopt;
    kept->last_use = ++uses_;
    return kept->names.find(name).has_value();
  }

  std::size_t count() {
    std::lock_guard lock(mutex_);
    return by_watch_.size();
  }

 private:
  KeptFolders() {
    // A forked child shares the parent's inotify queue; it must neither take the parent's
    // changes nor trust a copy of its folders.
    pthread_atfork([] { instance().mutex_.lock(); }, [] { instance().mutex_.unlock(); },
                   [] {
                     KeptFolders& folders = instance();
                     if (folders.watch_fd_ >= 0) close(folders.watch_fd_);
                     folders.watch_fd_ = -1;
                     folders.by_watch_.clear();
                     folders.by_path_.clear();
                     folders.reads_.clear();
                     folders.mutex_.unlock();
                   });
  }

  // The kept folder that `path` names now, if any: a path whose folder was renamed or replaced
  // since it was kept names another folder and is forgotten.
  KeptFolder* kept_for(const std::string& path, const struct stat& info) {
    auto by_path = by_path_.find(path);
    if (by_path == by_path_.end()) return nullptr;
    auto kept = by_watch_.find(by_path->second);
    if (kept != by_watch_.end() && kept->second.device == info.st_dev && kept->second.inode == info.st_ino)
      return &kept->second;
    forget_path(by_path);
    return nullptr;
  }

  std::optional<std::string> read_and_maybe_keep(const std::string& path, const struct stat& info,
                                                 std::string_view name) {
    std::optional<std::string> best;
    // A folder read often is kept with this read, rather than read once more to be kept.
    if (read_often(path)) {
      if (const std::optional<std::optional<std::string>> kept = keep(path, info, name)) return *kept;
      reads_[path] = kNeverKept;  // its file system or the watches refuse: read it each time
    }
    // What the path names now is read; only a folder about to be kept must be the one `info`
    // describes, since its names are then answered for that folder until it changes.
    const int folder_fd = open(folder_text(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0) return best;
    if (read_folder(folder_fd, name, best, nullptr) < kKeptFromEntries) return best;
    const std::optional<std::optional<std::string>> kept = keep(path, info, name);
    return kept ? *kept : best;
  }

  // Counts a read of the folder at `path`: true once it has been read often enough to keep.
  bool read_often(const std::string& path) {
    if (reads_.size() >= kMostCountedFolders) reads_.clear();
    unsigned& reads = reads_[path];
    return reads != kNeverKept && ++reads >= kKeptAfterReads;
  }

  // Starts keeping a folder: what it answers for `name`, or nullopt when the folder cannot
  // be kept (its file system, no inotify instance left, or it changed under the path meanwhile).
  std::optional<std::optional<std::string>> keep(const std::string& path, const struct stat& info,
                                                 std::string_view name) {
    const int folder_fd = open_same_folder(path, info);
    if (folder_fd < 0) return std::nullopt;
    if (!file_system_reports_all_changes(folder_fd) || !watching()) {
      close(folder_fd);
      return std::nullopt;
    }
    // The watch comes first: whatever changes while the folder is read is queued and applied
    // after the read, and applying a change the read already saw leaves the same names.
    const int watch = inotify_add_watch(watch_fd_, folder_text(path), kWatchedChanges);
    if (watch < 0) {
      close(folder_fd);
      return std::nullopt;
    }
    auto [slot, fresh] = by_watch_.try_emplace(watch);
    KeptFolder& kept = slot->second;
    std::optional<std::string> unused;
    if (fresh) {
      kept.device = info.st_dev;
      kept.inode = info.st_ino;
      read_folder(folder_fd, name, unused, &kept.names);
    } else {
      close(folder_fd);  // already kept under another path
    }
    kept.paths.push_back(path);
    kept.last_use = ++uses_;
    by_path_[path] = watch;
    apply_queued_changes();
    if (by_watch_.size() > kMostKeptFolders) forget_least_used();
    auto now = by_watch_.find(watch);
    if (now == by_watch_.end()) return std::nullopt;  // removed while it was read
    return now->second.names.find(name);
  }

  // The folder opened for reading when it is still the one `info` describes, else -1.
  static int open_same_folder(const std::string& path, const struct stat& info) {
    const int folder_fd = open(folder_text(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0) return -1;
    struct stat opened {};
    if (fstat(folder_fd, &opened) == 0 && opened.st_dev == info.st_dev && opened.st_ino == info.st_ino)
      return folder_fd;
    close(folder_fd);
    return -1;
  }

  bool watching() {
    if (watch_fd_ < 0) watch_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    return watch_fd_ >= 0;
  }

  // A read that leaves room for the longest event has emptied the queue as it was then, so a
  // lookup asks the queue once rather than once more only to hear that it is empty.
  void apply_queued_changes() {
    alignas(inotify_event) char buffer[16 * 1024];
    constexpr ssize_t kLongestEvent = ssize_t(sizeof(inotify_event)) + NAME_MAX + 1;
    for (;;) {
      const ssize_t length = read(watch_fd_, buffer, sizeof buffer);
      if (length < 0 && errno == EINTR) continue;
      if (length <= 0) return;
      for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= length;) {
        inotify_event event;
        std::memcpy(&event, buffer + at, sizeof event);
        const char* name = buffer + at + sizeof event;
        apply(event, std::string_view(name, strnlen(name, event.len)));
        at += ssize_t(sizeof event + event.len);
      }
      if (ssize_t(sizeof buffer) - length >= kLongestEvent) return;
    }
  }

  void apply(const inotify_event& event, std::string_view name) {
    if (event.mask & IN_Q_OVERFLOW) {
      forget_all();
      return;
    }
    auto kept = by_watch_.find(event.wd);
    if (kept == by_watch_.end()) return;
    if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) {
      forget(kept);
    } else if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
      kept->second.names.add(name);
    } else if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
      kept->second.names.remove(name);
    }
  }

  void forget(std::unordered_map<int, KeptFolder>::iterator kept) {
    for (const std::string& path : kept->second.paths) by_path_.erase(path);
    inotify_rm_watch(watch_fd_, kept->first);  // may be gone already; its IN_IGNORED finds nothing
    by_watch_.erase(kept);
  }

  void forget_path(std::unordered_map<std::string, int>::iterator by_path) {
    auto kept = by_watch_.find(by_path->second);
    const std::string path = by_path->first;
    by_path_.erase(by_path);
    if (kept == by_watch_.end()) return;
    auto& paths = kept->second.paths;
    paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
    if (paths.empty()) forget(kept);
  }

  void forget_least_used() {
    auto oldest = std::min_element(by_watch_.begin(), by_watch_.end(), [](const auto& a, const auto& b) {
      return a.second.last_use < b.second.last_use;
    });
    if (oldest != by_watch_.end()) forget(oldest);
  }

  void forget_all() {
    while (!by_watch_.empty()) forget(by_watch_.begin());
  }

  std::mutex mutex_;
  int watch_fd_ = -1;
  std::unordered_map<int, KeptFolder> by_watch_;
  std::unordered_map<std::string, int> by_path_;
  std::unordered_map<std::string, unsigned> reads_;  // reads of folders not kept, by path
  std::uint64_t uses_ = 0;
};

}  // namespace

std::optional<std::string> find_name_ignoring_case(const std::string& folder, std::string_view name,
                                                   const struct stat* folder_info) {
  return KeptFolders::instance().find(folder, name, folder_info);
}

std::optional<bool> kept_folder_has_name(const std::string& folder, std::string_view name, struct stat& folder_info) {
  return KeptFolders::instance().has_name(folder, name, folder_info);
}

std::size_t kept_folder_count() { return KeptFolders::instance().count(); }

}  // namespace norv::platform
