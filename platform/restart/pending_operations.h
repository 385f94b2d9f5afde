// The machine's list of files to rename or delete at the next restart, which
// MoveFileExA(MOVEFILE_DELAY_UNTIL_REBOOT) fills and norvrestart applies: the text file
// "PendingFileRenameOperations" in NORV_ROOT, one operation a line, fields separated by tabs
// (no Windows path can hold a tab or a line end):
//
//   rename<TAB>C:\old<TAB>C:\new      renamed, when nothing has the new name by then
//   replace<TAB>C:\old<TAB>C:\new     renamed over whatever has the new name
//   delete<TAB>C:\old                 deleted (an empty folder is removed)
//
// Lines starting with ';' are comments. A line the reader does not understand is kept as it
// is: it is neither applied nor lost when the list is rewritten.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "win/errors.h"

namespace norv::platform::restart {

enum class PendingKind { rename, replace, remove, unreadable };

struct PendingOperation {
  PendingKind kind = PendingKind::unreadable;
  std::string source;  // full Windows path; for `unreadable`, the line as it stood
  std::string target;  // full Windows path; empty for `remove`
  bool operator==(const PendingOperation&) const = default;
};

std::vector<PendingOperation> parse_pending_operations(std::string_view text);
std::string format_pending_operations(const std::vector<PendingOperation>& operations);

// Adds `operation` to the end of `list`, unless the same operation is already pending with no
// later one naming either of its files (doing it twice would change nothing).
void add_pending_operation(std::vector<PendingOperation>& list, const PendingOperation& operation);

// "PendingFileRenameOperations" in NORV_ROOT.
std::filesystem::path pending_operations_file();

// Adds an operation to the machine's list, under a lock shared by every process, rewriting the
// file through a temporary file. A Win32 error code.
DWORD schedule_pending_operation(const PendingOperation& operation);

// Holds the machine's list for a restart: reads it under the lock; `finish` writes back what is
// left (the unreadable lines) or removes the file when nothing is.
class PendingList {
 public:
  PendingList();
  ~PendingList();
  PendingList(const PendingList&) = delete;
  PendingList& operator=(const PendingList&) = delete;

  const std::vector<PendingOperation>& operations() const { return operations_; }
  DWORD error() const { return error_; }
  DWORD finish();

 private:
  int lock_ = -1;
  DWORD error_ = ERROR_SUCCESS;
  std::vector<PendingOperation> operations_;
};

}  // namespace norv::platform::restart
