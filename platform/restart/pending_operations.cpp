/*
 * Keeps a text file of renames, replacements and deletions that wait for the next restart, one
 * tab-separated line for each. schedule_pending_operation() locks, reads the list, adds one entry
 * and writes the list back. PendingList holds the same lock from construction to destruction, so
 * whoever works through the operations keeps out new ones until finish() has rewritten the file.
 * Lines that cannot be parsed travel through both paths unchanged. The lock sits on a file of its
 * own, because the list file is replaced or deleted on writing and a lock on it would stay with
 * the old file.
 */
#include "restart/pending_operations.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/text_case.h"
#include "kernel/files/path_map.h"
#include "norv/host_temporary_file.h"
#include "norv/settings.h"
#include "win/errors.h"

namespace norv::platform::restart {
namespace {

// The leading semicolon makes parse_pending_operations() skip this line, so it is not taken for an
// operation when the file is read back.
constexpr std::string_view kHeader = "; Files renamed or deleted at the next restart (norvrestart applies them).";

// Empty fields are kept, so a line with two tabs always gives three fields. The views point into
// line and must not outlive its text.
std::vector<std::string_view> split_tabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

// A line that fits no known form is kept whole in source as unreadable, so that
// format_pending_operations() can write it back as it was.
PendingOperation parse_line(std::string_view line) {
  const auto fields = split_tabs(line);
  // Only whole paths are written; anything else was not written here.
  const auto path_ok = [](std::string_view path) {
    // Requires a drive letter, a colon and a backslash: "C:\a" passes, "C:a" and "\a" do not.
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\';
  };
  if (fields.size() == 3 && (fields[0] == "rename" || fields[0] == "replace") && path_ok(fields[1]) &&
      path_ok(fields[2]))
    return {fields[0] == "rename" ? PendingKind::rename : PendingKind::replace, std::string(fields[1]),
            std::string(fields[2])};
  if (fields.size() == 2 && fields[0] == "delete" && path_ok(fields[1]))
    return {PendingKind::remove, std::string(fields[1]), {}};
  return {PendingKind::unreadable, std::string(line), {}};
}

bool names_file_of(const PendingOperation& later, const PendingOperation& operation) {
  for (const std::string* mine : {&operation.source, &operation.target})
    for (const std::string* theirs : {&later.source, &later.target})
      if (!mine->empty() && equal_ignoring_case(*mine, *theirs)) return true;
  return false;
}

std::filesystem::path lock_file() { return settings::root() / "PendingFileRenameOperations.lock"; }

int take_lock() {
  const int fd = ::open(lock_file().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // Waits until the other holder is done. The lock goes with the descriptor, so closing it
  // releases the lock.
  if (fd >= 0) ::flock(fd, LOCK_EX);
  return fd;
}

DWORD read_list(std::vector<PendingOperation>& list) {
  std::ifstream in(pending_operations_file(), std::ios::binary);
  // No file means that nothing is pending, so the list stays empty and the call succeeds.
  if (!in) return errno == ENOENT ? ERROR_SUCCESS : win32_error_from_errno(errno);
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return ERROR_READ_FAULT;
  list = parse_pending_operations(text.str());
  return ERROR_SUCCESS;
}

DWORD write_list(const std::vector<PendingOperation>& list) {
  const std::filesystem::path file = pending_operations_file();
  // An empty list is stored as no file at all, and one that is already gone is fine.
  if (list.empty()) {
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) return win32_error_from_errno(errno);
    return ERROR_SUCCESS;
  }
  const std::string text = format_pending_operations(list);
  // The text goes to a temporary file that then takes the place of the list, so a failed write
  // leaves the old list intact.
  HostTemporaryFile temporary(file);
  const int fd = temporary.take_descriptor();
  if (fd < 0) return win32_error_from_errno(errno);
  std::size_t done = 0;
  DWORD error = ERROR_SUCCESS;
  while (done < text.size() && error == ERROR_SUCCESS) {
    // write() may take only part of the text, so the loop goes on from done. An interrupted call
    // is simply repeated.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) error = n == 0 ? ERROR_DISK_FULL : win32_error_from_errno(errno);
    else done += std::size_t(n);
  }
  // The data must be on disk before the replacement, or a crash could leave the new name with
  // incomplete contents.
  if (error == ERROR_SUCCESS && ::fsync(fd) != 0) error = win32_error_from_errno(errno);
  if (::close(fd) != 0 && error == ERROR_SUCCESS) error = win32_error_from_errno(errno);
  if (error == ERROR_SUCCESS && !temporary.replace(file)) error = win32_error_from_errno(errno);
  return error;
}

}  // namespace

std::vector<PendingOperation> parse_pending_operations(std::string_view text) {
  std::vector<PendingOperation> list;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack its newline; the whole rest is then consumed, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == ';') continue;
    list.push_back(parse_line(line));
  }
  return list;
}

std::string format_pending_operations(const std::vector<PendingOperation>& operations) {
  std::string text(kHeader);
  text += '\n';
  for (const PendingOperation& op : operations) {
    switch (op.kind) {
      case PendingKind::rename: text += "rename\t" + op.source + "\t" + op.target; break;
      case PendingKind::replace: text += "replace\t" + op.source + "\t" + op.target; break;
      case PendingKind::remove: text += "delete\t" + op.source; break;
      case PendingKind::unreadable: text += op.source; break;
    }
    text += '\n';
  }
  return text;
}

// Searches backwards, because order matters. With "delete A" followed by "rename B to A", a new
// "delete A" meets the rename first and is appended, since A will exist again by then. Had the
// later entry named other files, the search would reach the equal deletion and add nothing.
void add_pending_operation(std::vector<PendingOperation>& list, const PendingOperation& operation) {
  for (std::size_t i = list.size(); i-- > 0;) {
    if (list[i] == operation) return;
    if (names_file_of(list[i], operation)) break;
  }
  list.push_back(operation);
}

std::filesystem::path pending_operations_file() { return settings::root() / "PendingFileRenameOperations"; }

DWORD schedule_pending_operation(const PendingOperation& operation) {
  const int lock = take_lock();
  if (lock < 0) return win32_error_from_errno(errno);
  std::vector<PendingOperation> list;
  DWORD error = read_list(list);
  // After a failed read the list is not written, as that would replace the stored operations with
  // the new one alone.
  if (error == ERROR_SUCCESS) {
    add_pending_operation(list, operation);
    error = write_list(list);
  }
  ::close(lock);
  return error;
}

PendingList::PendingList() : lock_(take_lock()) {
  error_ = lock_ < 0 ? win32_error_from_errno(errno) : read_list(operations_);
}

PendingList::~PendingList() {
  if (lock_ >= 0) ::close(lock_);
}

// Call it while the object lives, as the lock is released with it. Readable operations are dropped
// as done and unreadable lines stay; if none remain, write_list() deletes the file. After a failed
// lock or read nothing is written, so the stored list survives.
DWORD PendingList::finish() {
  if (error_ != ERROR_SUCCESS) return error_;
  std::vector<PendingOperation> left;
  for (const PendingOperation& op : operations_)
    if (op.kind == PendingKind::unreadable) left.push_back(op);
  return write_list(left);
}

}  // namespace norv::platform::restart
