// The copy thread's run: the debug log and the two uninstall records at its start, then one
// queue node at a time in lock-step with the window, and its ending.
#include <cstdio>
#include <memory>

#include "copy/copy_file.h"
#include "foundation/restart_schedule.h"
#include "norv/owned_handle.h"
#include "norv/whole_file.h"
#include "setup/copy_thread.h"
#include "setup/debug_log.h"
#include "setup/destination.h"
#include "setup/folders.h"
#include "setup/install_paths.h"
#include "setup/uninstall_records.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/sysinfo.h"
#include "win/thread.h"
#include "win/user.h"

namespace setup {

namespace {

// Copies the install queue on one thread while keeping a journal from which UndoCopy can take the
// run back. StartCopyThread hands the request to a new thread, which calls RunCopy; that builds
// one CopyRun, whose loop passes each node to ProcessNode and leaves through End. The order for a
// file is go, kFileStarting, acknowledge, copy, kFileFinished, and a cancel releases the waits and
// leads to End. Missing folders and the old records are noted before anything is created, since
// afterwards their earlier state could no longer be told.
constexpr int kMostBadEntries = 20;
// The uninstall records are small: a line or a 260-byte record per file.
constexpr std::size_t kMostRecordBytes = 16u << 20;

// The record at `path` as it is before the run changes it.
CopyJournal::Record Snapshot(const std::string& path) {
  // A file that exists but could not be read keeps existed true and bytes empty; PutBack then
  // leaves it alone instead of deleting it.
  CopyJournal::Record record;
  record.path = path;
  record.existed = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (record.existed) record.bytes = norv::read_whole_text(path, kMostRecordBytes);
  return record;
}

void LogVersion() {
  OSVERSIONINFOA version{};
  // GetVersionExA fails unless the structure's size is filled in first.
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExA(&version)) return;
  DebugLogF("version info:  major %d minor %d build %d", int(version.dwMajorVersion), int(version.dwMinorVersion),
            int(version.dwBuildNumber));
  DebugLogF("platform id %d, CSD Version %s", int(version.dwPlatformId), version.szCSDVersion);
}

// State of one run, used once: End moves the journal out. The request is held by reference and
// must outlive the run; its handshake, queue and reader are used without a null check, and only
// the window may be null.
class CopyRun {
 public:
  explicit CopyRun(const CopyRequest& request) : request_(request), handshake_(*request.handshake) {}
  CopyResult Run();

 private:
  void Post(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
    // Posting does not wait for the window, so the handshake does the waiting. With a null window
    // PostMessageA would post to this thread's own queue instead.
    if (request_.window != nullptr) PostMessageA(request_.window, message, wparam, lparam);
  }
  void OpenRecords();
  void Record(const std::string& path);
  FileOutcome ProcessNode(const FileQueueNode& node);
  CopyResult End(CopyResult result);

  const CopyRequest& request_;
  CopyHandshake& handshake_;
  UninstallStorage storage_;
  bool storage_open_ = false;
  norv::OwnedHandle log_;
  std::string section_;
  std::string section_on_show_;
  std::uint32_t disk_ = 1;
  int bad_entries_ = 0;
  bool reboot_needed_ = false;
  CopyJournal journal_;
};

void CopyRun::OpenRecords() {
  const std::string root = StripTrailingSlash(request_.install_root);
  // Must come before CreatePath, after which no folder would be missing and the undo would have
  // none to remove.
  for (std::string& folder : MissingFolders(root)) journal_.made_folders.push_back(std::move(folder));
  CreatePath(root);
  // The records are kept as they were, so that a cancelled run can put them back.
  std::string found;
  if (storage_.Find(root, &found)) {
    // The first Find only yields the path; the storage is released while its bytes are read, then
    // opened again for the run.
    storage_.Release();
    journal_.storage = Snapshot(found);
    storage_open_ = storage_.Find(root, nullptr);
  } else {
    journal_.storage = Snapshot(root + "\\Unins.stg");
    storage_open_ = storage_.Create(journal_.storage.path, request_.media_build);
  }
  if (!storage_open_) DebugLog("no uninstall storage: installing without its records");
  // CREATE_ALWAYS empties the log, so its old bytes are taken first.
  journal_.log = Snapshot(root + "\\Uninstall.log");
  log_.reset(CreateFileA(journal_.log.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
}

void CopyRun::Record(const std::string& path) {
  if (log_.valid()) {
    const std::string line = path + "\r\n";
    DWORD written = 0;
    WriteFile(log_.get(), line.data(), DWORD(line.size()), &written, nullptr);
    // Flushed for each file, so the lines of files already copied do not wait for the log to be
    // closed.
    FlushFileBuffers(log_.get());
  }
  if (storage_open_) storage_.AddRecord(path);
}

FileOutcome CopyRun::ProcessNode(const FileQueueNode& node) {
  // disk_ starts at 1, so files on disk 1 raise no question. After a full disk the same node comes
  // back with disk_ already set and does not ask again.
  if (node.disk != disk_) {
    Post(kNextDisk, WPARAM(node.disk));
    handshake_.WaitForDisk();
    if (handshake_.cancelled()) return {FileOutcome::cancelled};
    disk_ = node.disk;
    if (request_.reader->Reopen() != S_OK) return {FileOutcome::stopped, kPageReopen, 0};
  }
  FileJob job;
  job.node = &node;
  while (true) {
    if (!request_.reader->Find(node.file_name.c_str(), node.source_tag.c_str(), job.entry)) {
      DebugLog("not in the container, skipped: " + node.file_name);
      return {FileOutcome::dropped};
    }
    if (job.entry.compressed != 0) break;
    // The count runs over the whole queue, not per file: bad entries 1 to 20 each reopen the
    // container and look the file up again, and the 21st stops the install with page 7 and detail
    // 20.
    if (++bad_entries_ > kMostBadEntries) return {FileOutcome::stopped, kPageInflate, kTooManyBadEntries};
    DebugLogF("bad entry %d: %s", bad_entries_, node.file_name.c_str());
    if (request_.reader->Reopen() != S_OK) return {FileOutcome::stopped, kPageReopen, 0};
  }
  const auto destination =
      ResolveDestination(node.destination_macro, node.source_tag, node.component_root, request_.install_root);
  // Noted even if CreatePath then fails halfway, so that the folders it did make can be removed.
  if (destination)
    for (std::string& folder : MissingFolders(destination->folder)) journal_.made_folders.push_back(std::move(folder));
  // The tests run left to right: a file name that is not plain is refused before any folder is
  // made for it.
  if (!destination || !IsPlainFileName(node.file_name) || !CreatePath(destination->folder)) {
    DebugLog("refused destination: " + node.destination_macro + " " + node.file_name);
    return {FileOutcome::stopped, kPageCreate, 0};
  }
  job.destination = destination->folder + node.file_name;
  job.font = destination->font;
  FileOutcome outcome = CopyOneFile(request_, job, reboot_needed_);
  // Skipped files are recorded and journaled like written ones; the other outcomes leave no entry.
  if (outcome.kind == FileOutcome::written || outcome.kind == FileOutcome::skipped) {
    job.done.path = job.destination;
    job.done.existed = job.existed;
    job.done.replaced = std::move(job.replaced);
    ApplyShareMode(request_, job);
    Record(job.destination);
    // Moved last, because ApplyShareMode still works on the job. UndoCopy walks these entries
    // backwards and deletes the file only when existed is false.
    journal_.files.push_back(std::move(job.done));
  }
  return outcome;
}

CopyResult CopyRun::End(CopyResult result) {
  result.reboot_needed = reboot_needed_;
  result.journal = std::move(journal_);
  // The log is closed and the storage released before the ending is posted, so a window that
  // reacts at once does not find them still held by this run.
  log_.close();
  request_.reader->Close();
  switch (result.ending) {
    case kQueueInstalled:
      DebugLog("Install done");
      storage_.Release();
      Post(kQueueInstalled);
      break;
    case kInstallStopped:
      DebugLog("Install exited with error");
      storage_.Release();
      Post(kInstallStopped, WPARAM(result.page), result.detail);
      break;
    default:
      storage_.Release();
      Post(kInstallCancelled);
      break;
  }
  return result;
}

CopyResult CopyRun::Run() {
  // Comes first because DebugLog writes nothing until the log is started.
  StartDebugLog();
  LogVersion();
  OpenRecords();
  auto node = request_.queue->begin();
  while (node != request_.queue->end()) {
    handshake_.WaitForGo();
    if (handshake_.cancelled()) return End({kInstallCancelled});
    // A section begins at each change of tag, not once per tag: nodes tagged A, A, B, A begin A, B
    // and A again.
    if (node->tag != section_) {
      storage_.EndSection();
      section_ = node->tag;
      if (storage_open_) storage_.BeginSection(section_);
    }
    if (node->show_section) section_on_show_ = node->section;
    // Cleared before the post: a quick acknowledge would otherwise be wiped out and the next wait
    // would hang.
    handshake_.ClearForFile();
    Post(kFileStarting);
    handshake_.WaitForAcknowledge();
    if (handshake_.cancelled()) return End({kInstallCancelled});
    const FileOutcome outcome = ProcessNode(*node);
    switch (outcome.kind) {
      case FileOutcome::stopped:
        return End({kInstallStopped, outcome.page, outcome.detail});
      case FileOutcome::cancelled:
        return End({kInstallCancelled});
      case FileOutcome::disk_full:
        // Nothing was changed: the same file again once the window has answered.
        Post(kDiskFull);
        handshake_.WaitForDisk();
        // ClearForFile took the go away, so the thread gives it to itself or the wait at the
        // loop's top would block. A cancel is caught there too, and node has not moved on.
        handshake_.Go();
        continue;
      default:
        break;
    }
    // Advanced first, so FileDone learns whether this was the last file, and the flag is set
    // before the window handles kFileFinished.
    ++node;
    handshake_.FileDone(node == request_.queue->end());
    Post(kFileFinished);
  }
  return End({kQueueInstalled});
}

// CreateThread passes a single pointer, so both travel in one heap block that CopyThread frees. It
// holds pointers, not copies: the request and result must live until the thread ends.
struct ThreadStart {
  const CopyRequest* request;
  CopyResult* result;
};

// The copy thread: the queue copied by RunCopy, its result handed back when asked for.
DWORD WINAPI CopyThread(LPVOID parameter) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(parameter));
  const CopyResult result = RunCopy(*start->request);
  // Stored after End has posted the ending message, so the caller must wait on the thread's
  // handle, not just for the message, before reading it.
  if (start->result) *start->result = result;
  return 0;
}

}  // namespace

CopyResult RunCopy(const CopyRequest& request) {
  CopyRun run(request);
  return run.Run();
}

HANDLE StartCopyThread(const CopyRequest& request, CopyResult* result) {
  auto start = std::make_unique<ThreadStart>(ThreadStart{&request, result});
  HANDLE thread = CreateThread(nullptr, 0, CopyThread, start.get(), 0, nullptr);
  // The thread may have freed the block already; release only gives up the pointer without
  // touching it. When CreateThread fails, the block is freed here and null is returned.
  if (thread != nullptr) start.release();  // the thread owns it now
  return thread;
}

// UndoCopy falls back on this when a file is in use: with null for a file the run made, with the
// original path for an old file kept aside.
bool ReplaceAtReboot(const std::string& existing, const char* new_name) {
  return norv::foundation::ScheduleAtRestart(existing, new_name, norv::restart::RepeatedLine::add);
}

}  // namespace setup
