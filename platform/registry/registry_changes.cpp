#include "registry/registry_changes.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>

#include "kernel/files/change_reporting.h"
#include "norv/settings.h"
#include "registry/registry_database.h"

namespace norv::platform::registry {
namespace {

// The database, its write-ahead log and its shared index all start with this name; every
// committed change writes one of the first two.
constexpr std::string_view kDatabaseName = "registry.db";

constexpr std::uint32_t kWatchedEvents = IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                         IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// A watch makes the process's end wait for the kernel: its mark is freed only after a grace
// period every processor has to pass, several milliseconds on a busy machine, more than a short
// program's registry reads cost (loading a picture asks for every translator's class once). So
// the first counts asked for are refused (what they are for is read from the database each time)
// and only a process that keeps asking is watched.
constexpr unsigned kAskedBeforeWatching = 64;

class ChangeWatch {
 public:
  static ChangeWatch& instance() {
    static auto* watch = new ChangeWatch;  // registry calls may come from static destructors
    return *watch;
  }

  std::optional<std::uint64_t> count() {
    std::lock_guard lock(mutex_);
    if (!started_) {
      if (asked_ < kAskedBeforeWatching) {
        ++asked_;
        return std::nullopt;
      }
      start();
    }
    if (watch_fd_ >= 0) apply_queued_events();
    if (watch_fd_ < 0) return std::nullopt;
    return count_;
  }

 private:
  ChangeWatch() {
    // A forked child shares the parent's inotify queue: it must not take the parent's events,
    // and nothing its parent kept under the old count may pass for current.
    pthread_atfork([] { instance().mutex_.lock(); }, [] { instance().mutex_.unlock(); },
                   [] {
                     ChangeWatch& watch = instance();
                     watch.stop();
                     watch.started_ = false;
                     watch.asked_ = 0;  // the child is watched for its own asking
                     watch.mutex_.unlock();
                   });
  }

  void start() {
    started_ = true;
    const auto folder = norv::settings::root();
    const int folder_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0) return;
    const bool reported = file_system_reports_all_changes(folder_fd);
    close(folder_fd);
    if (!reported) return;
    watch_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_fd_ >= 0 && inotify_add_watch(watch_fd_, folder.c_str(), kWatchedEvents) < 0) stop();
    // Whatever was kept before the watch began may be stale.
    ++count_;
  }

  void stop() {
    if (watch_fd_ >= 0) close(watch_fd_);
    watch_fd_ = -1;
    ++count_;
  }

  void apply_queued_events() {
    alignas(inotify_event) char buffer[8 * 1024];
    for (;;) {
      const ssize_t length = read(watch_fd_, buffer, sizeof buffer);
      if (length < 0 && errno == EINTR) continue;
      if (length <= 0) return;  // EAGAIN: the queue is empty
      for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= length;) {
        inotify_event event;
        std::memcpy(&event, buffer + at, sizeof event);
        const std::string_view name(buffer + at + sizeof event, event.len);
        at += ssize_t(sizeof event + event.len);
        if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
          // The folder went away: its database can no longer be watched.
          stop();
          return;
        }
        // A lost event may have been a change.
        if ((event.mask & IN_Q_OVERFLOW) || name.starts_with(kDatabaseName)) ++count_;
      }
    }
  }

  std::mutex mutex_;
  bool started_ = false;
  unsigned asked_ = 0;  // counts refused before the watch began
  int watch_fd_ = -1;
  std::uint64_t count_ = 0;
};

}  // namespace

std::optional<std::uint64_t> change_count() {
  // The database is opened first (creating its folder), outside the watch's lock: opening runs
  // hooks that use the registry themselves.
  if (!database().db) return std::nullopt;
  return ChangeWatch::instance().count();
}

}  // namespace norv::platform::registry
