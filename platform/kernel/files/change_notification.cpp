// FindFirstChangeNotificationA on inotify: a waitable handle that turns signalled when the
// folder changes in one of the ways asked for, and stays so until FindNextChangeNotification.
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "kernel/files/path_map.h"
#include "kernel/sync/waitable.h"
#include "win/file.h"

namespace norv::platform {
namespace {

// Translates the filter into inotify's events. The result can be wider than the filter: a watch
// mask cannot tell file names from folder names, so either name filter asks for the same four
// events and wanted() sorts them out afterwards.
std::uint32_t inotify_mask(DWORD filter) {
  std::uint32_t mask = 0;
  if (filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME))
    mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
  if (filter & FILE_NOTIFY_CHANGE_ATTRIBUTES) mask |= IN_ATTRIB;
  if (filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE)) mask |= IN_MODIFY | IN_CLOSE_WRITE;
  if (filter & FILE_NOTIFY_CHANGE_LAST_ACCESS) mask |= IN_ACCESS;
  if (filter & FILE_NOTIFY_CHANGE_CREATION) mask |= IN_CREATE;
  if (filter & FILE_NOTIFY_CHANGE_SECURITY) mask |= IN_ATTRIB;
  return mask;
}

// Whether one event is a change the caller asked about (names of files versus folders).
bool wanted(const inotify_event& event, DWORD filter) {
  constexpr std::uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
  if (event.mask & kNameEvents) {
    bool folder = (event.mask & IN_ISDIR) != 0;
    if (folder && (filter & FILE_NOTIFY_CHANGE_DIR_NAME)) return true;
    if (!folder && (filter & FILE_NOTIFY_CHANGE_FILE_NAME)) return true;
    // A creation filter alone accepts new files and new folders, but not deletions or moves.
    if ((event.mask & IN_CREATE) && (filter & FILE_NOTIFY_CHANGE_CREATION)) return true;
    return false;
  }
  // Other events were already narrowed by the watch mask. IN_IGNORED alone, which reports the end
  // of a watch, is no change; a queue overflow counts as one, since the lost events may have been
  // wanted.
  return (event.mask & ~(IN_IGNORED | IN_Q_OVERFLOW)) != 0 || (event.mask & IN_Q_OVERFLOW);
}

// Owns the inotify descriptor. Events are read when is_ready() is called, and signalled_ keeps the
// outcome between calls; it is mutable because is_ready() is const.
class ChangeNotification final : public Waitable {
 public:
  ChangeNotification(int fd, DWORD filter) : fd_(fd), filter_(filter) {}
  ~ChangeNotification() override { close(fd_); }
  const char* kind() const override { return "change notification"; }
  bool is_polled() const override { return true; }

  bool is_ready(ThreadId) const override {
    // Once signalled, the queue is left unread, so events arriving before rearm() signal the
    // handle again at the next check.
    if (signalled_) return true;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      // The descriptor is non-blocking, so an empty queue ends the loop with an error instead of a
      // wait. A read returns whole events.
      ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (wanted(*event, filter_)) signalled_ = true;
        // Events vary in length: `len` counts the name that follows the header, with its padding.
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
    return signalled_;
  }

  // Called under the wait lock: wait for the next change.
  void rearm() { signalled_ = false; }

 private:
  int fd_;
  DWORD filter_;
  mutable bool signalled_ = false;
};

// inotify watches single folders, so each folder below needs a watch of its own. A link to a
// folder has its target watched but is not descended into.
void watch_tree(int fd, const std::filesystem::path& folder, std::uint32_t mask) {
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_directory(error)) inotify_add_watch(fd, it->path().c_str(), mask | IN_ONLYDIR);
  }
}

}  // namespace
}  // namespace norv::platform

using namespace norv::platform;

HANDLE FindFirstChangeNotificationA(LPCSTR path, BOOL watch_subtree, DWORD filter) {
  if (path == nullptr || filter == 0 || (filter & ~DWORD(0x17F))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  DWORD error = ERROR_SUCCESS;
  auto host = to_host_path(path, &error);
  if (!host) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) {
    SetLastError(win32_error_from_errno(errno));
    return INVALID_HANDLE_VALUE;
  }
  std::uint32_t mask = inotify_mask(filter);
  if (inotify_add_watch(fd, host->c_str(), mask | IN_ONLYDIR) < 0) {
    // Saved first, because close() may change errno.
    int code = errno;
    close(fd);
    SetLastError(code == ENOTDIR ? ERROR_DIRECTORY : win32_error_from_errno(code, *host));
    return INVALID_HANDLE_VALUE;
  }
  if (watch_subtree) watch_tree(fd, *host, mask);
  return handle_insert(std::make_shared<ChangeNotification>(fd, filter));
}

BOOL FindNextChangeNotification(HANDLE handle) {
  auto notification = handle_get<ChangeNotification>(handle);
  if (!notification) return FALSE;
  // The wait lock is needed because is_ready() sets the same flag.
  with_wait_lock([&] { notification->rearm(); });
  return TRUE;
}

BOOL FindCloseChangeNotification(HANDLE handle) {
  if (!handle_get<ChangeNotification>(handle)) return FALSE;
  return CloseHandle(handle);
}
