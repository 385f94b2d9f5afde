// The installer's copy thread: it copies the install queue one file at a time out of the
// install container, in lock-step with the installer window, which shows progress and answers
// questions. Each file is inflated into a temporary file in its destination folder, checked for
// size and CRC-32, and only then put in place of the old file (at once, or at the next restart
// when the old file is in use or the copy mode says so); any failure keeps the old file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "setup/disk_description.h"
#include "setup/install_container.h"
#include "setup/use_counts.h"
#include "win/types.h"

namespace setup {

// Messages the thread posts to the installer window (wParam and lParam 0 unless said); the
// progress message kProgressMessage (lParam: bytes written or skipped) is the container's.
enum InstallerMessage : UINT {
  kFileStarting = 0x0400 + 0,
  kFileFinished = 0x0400 + 1,
  kQueueInstalled = 0x0400 + 2,
  kInstallCancelled = 0x0400 + 3,
  kInstallStopped = 0x0400 + 4,  // wParam: error page, lParam: detail
  kNextDisk = 0x0400 + 5,        // wParam: the disk number
  kDiskFull = 0x0400 + 8,
};
static_assert(kProgressMessage == 0x0400 + 9);

// Error pages of kInstallStopped.
inline constexpr int kPageReopen = 1;      // the container cannot be opened after a change of disk
inline constexpr int kPageAttributes = 5;  // file attributes cannot be set
inline constexpr int kPageCreate = 6;      // a file cannot be created (or its destination is refused)
inline constexpr int kPageInflate = 7;     // lParam: the last inflate error, or 20 for too many bad entries
inline constexpr int kPageSchedule = 8;    // the temporary file cannot be scheduled to replace the old one
inline constexpr int kPageFileTime = 9;    // the file time cannot be set
inline constexpr int kTooManyBadEntries = 20;

// The flags and events the window and the thread meet on: one lock, manual-reset events, and a
// flag for every event, which each wait checks again after every wake-up.
class CopyHandshake {
 public:
  CopyHandshake();
  ~CopyHandshake();
  CopyHandshake(const CopyHandshake&) = delete;
  CopyHandshake& operator=(const CopyHandshake&) = delete;

  // The window's answers, from its message handlers; none of them waits for the thread.
  void Go();           // start the next file
  void Acknowledge();  // the window has seen kFileStarting
  void AnswerDisk();   // the disk question (another disk, a full disk) is answered
  void Cancel();       // end the install; releases every wait of the thread

  // The thread's side.
  void WaitForGo();
  void WaitForAcknowledge();
  void WaitForDisk();
  // Clears go and acknowledged before kFileStarting is posted.
  void ClearForFile();
  void FileDone(bool queue_finished);
  bool cancelled();
  bool queue_finished();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// What the application hands the thread.
struct CopyRequest {
  std::uint32_t build_number = 0;  // the container header's value at 260, carried along
  std::int32_t media_build = 0;    // written into a new Unins.stg header
  std::string install_root;
  const List<FileQueueNode>* queue = nullptr;
  HWND window = nullptr;
  InstallContainerReader* reader = nullptr;
  bool install_basic2_present = false;
  CopyHandshake* handshake = nullptr;
  // Asks the data-error question (Retry/Cancel); true for Retry. Unset: a warning box.
  std::function<bool()> ask_retry;
};

// What one run of the copy changed on the machine, in order, so that a cancelled install can
// be taken back (UndoCopy).
struct CopyJournal {
  struct File {
    std::string path;
    bool existed = false;  // there before the run: it stays
    // The file it replaced, kept aside under a temporary name beside it until the install is
    // done, so that a cancelled install puts it back; empty when nothing was replaced now.
    std::string replaced;
    CountStore raised = CountStore::none;
    std::string count_name;  // the value the run raised (the component store's is in lower case)
    std::string component;   // the component store's key
    std::string run_once;    // the RunOnce value the run set for it
    bool font = false;       // added as a font resource
  };
  std::vector<File> files;
  // Folders the run made, each path's outermost first.
  std::vector<std::string> made_folders;
  // An uninstall record as it was before the run.
  struct Record {
    std::string path;
    bool existed = false;
    std::optional<std::string> bytes;  // its bytes then, when they could be read
  };
  Record log, storage;
};

// How the thread ended.
struct CopyResult {
  UINT ending = 0;  // kQueueInstalled, kInstallCancelled or kInstallStopped
  int page = 0;
  LPARAM detail = 0;
  bool reboot_needed = false;
  CopyJournal journal;
};

// What taking back a cancelled run did.
struct UndoResult {
  int removed = 0;     // files the run had made, deleted
  int at_restart = 0;  // files that could not be deleted now, deleted at the next restart
  int restored = 0;    // files the run had replaced, put back as they were
};

// Takes back what a cancelled run changed: the counts it raised and the RunOnce values and fonts
// it added go, the files it made are deleted (or, when in use, at the next restart), the
// uninstall records are put back as they were before the run (or deleted when it made them),
// and the folders it made are removed when empty. Files that were there before the run stay, as
// they were before it: one the run replaced gets its old bytes back.
UndoResult UndoCopy(const CopyJournal& journal);
// The install stays: the old files the run kept aside to put back are deleted.
void ForgetReplacedFiles(const CopyJournal& journal);

// Runs the copy on the calling thread (the thread's body).
CopyResult RunCopy(const CopyRequest& request);
// Starts the copy thread; the request must stay valid until it ends. Its handle, which the
// caller closes; the result is kept in `result` when given.
HANDLE StartCopyThread(const CopyRequest& request, CopyResult* result = nullptr);

// Schedules `existing` to be renamed to `new_name` at the next restart, or deleted when
// `new_name` is null: the pending operations on Windows NT, WinInit.ini's "[Rename]" section
// (where the installer's line is added again) elsewhere. True on success.
bool ReplaceAtReboot(const std::string& existing, const char* new_name);

// The data-error question of a failed inflate.
inline constexpr char kDataErrorText[] =
    "Data error encountered while reading from the CD-ROM.\n\nThis error may be due to a dirty CD or dirt on the\n"
    "CD-ROM lens.  It may also indicate an unreliable data\npath from the CD-ROM to your computer.\n\n"
    "You may retry decompressing the file or cancel the install.";

}  // namespace setup
