// One file of the install queue: its copy rules and share mode (the copy thread's step per file).
#pragma once

#include <string>

#include "setup/copy_thread.h"
#include "setup/trn_format.h"

namespace setup {

// What became of one file.
struct FileOutcome {
  enum Kind {
    written,    // put in place (or scheduled to replace the old file at the next restart)
    skipped,    // the old file stays, by the copy mode
    dropped,    // a font in use: nothing written, nothing recorded
    disk_full,  // nothing changed; the same file again once the window answered
    cancelled,  // the user chose not to retry a data error
    stopped,    // error page and detail
  } kind = written;
  int page = 0;
  LPARAM detail = 0;
};

struct FileJob {
  const FileQueueNode* node = nullptr;
  TrnEntry entry{};
  std::string destination;  // the full path
  bool font = false;
  // What the copy found and did, for the run's journal.
  bool existed = false;  // the destination was there (or locked) before
  std::string replaced;  // where the file it replaced is kept aside (empty: none)
  CopyJournal::File done;
};

// Applies the copy rules to one file whose container entry is found; `reboot_needed` is set when
// the file waits for the next restart.
FileOutcome CopyOneFile(const CopyRequest& request, FileJob& job, bool& reboot_needed);
// Raises the use counts of the file's share mode and registers a font, noting both in `job.done`.
void ApplyShareMode(const CopyRequest& request, FileJob& job);

}  // namespace setup
