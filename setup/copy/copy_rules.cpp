// The copy rules of one file: whether the old file is replaced (by copy mode, product version or
// time), and how: inflated into a "Nrv" temporary file in the destination folder, checked, then
// renamed over the old file, or scheduled to replace it at the next restart when it is in use or
// the mode asks for a restart. Whatever fails, the old file is left as it was.
#include <cstring>

#include "common/ascii.h"
#include "copy/copy_file.h"
#include "foundation/file_version.h"
#include "norv/file_access.h"
#include "norv/owned_handle.h"
#include "norv/temporary_file.h"
#include "setup/debug_log.h"
#include "setup/destination.h"
#include "setup/folders.h"
#include "setup/install_paths.h"
#include "setup/use_counts.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/gdi_text.h"
#include "win/registry.h"
#include "win/user.h"

namespace setup {

namespace {

constexpr std::uint64_t kTicksPerSecond = 10'000'000;

std::uint64_t Ticks(const FILETIME& time) { return std::uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime; }

// The file time with its milliseconds (and finer ticks) cleared: times that differ only there
// count as equal.
std::uint64_t WholeSeconds(std::uint64_t ticks) { return ticks - ticks % kTicksPerSecond; }

FileOutcome Stop(int page, LPARAM detail = 0) { return {FileOutcome::stopped, page, detail}; }

// Whether the existing file is older than the entry by the copy mode's measure.
bool ExistingIsOlder(const std::string& path, const TrnEntry& entry, CopyMode mode) {
  if (mode == CopyMode::CopyVersion && EntryVersion(entry) != 0)
    return norv::foundation::GetFileProductVersion(path) < EntryVersion(entry);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return true;
  const std::uint64_t entry_time = std::uint64_t{entry.time_high} << 32 | entry.time_low;
  return WholeSeconds(Ticks(data.ftLastWriteTime)) < WholeSeconds(entry_time);
}

// The new file, written beside the one it replaces, open for the copy.
class TemporaryCopy {
 public:
  explicit TemporaryCopy(const std::string& destination) : file_(destination, "Nrv") {
    if (file_.name().empty()) return;
    handle_.reset(CreateFileA(file_.name().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  ~TemporaryCopy() { Close(); }
  TemporaryCopy(const TemporaryCopy&) = delete;
  TemporaryCopy& operator=(const TemporaryCopy&) = delete;
  bool ok() const { return handle_.valid(); }
  HANDLE handle() const { return handle_.get(); }
  const std::string& path() const { return file_.name(); }
  bool Close() { return handle_.close(); }
  HRESULT Replace(const std::string& destination) { return file_.replace(destination); }
  // Leaves the file for the rename at the next restart.
  void Keep() { file_.keep(); }

 private:
  norv::TemporaryFile file_;
  norv::OwnedHandle handle_;
};

// Moves the file at `path` aside under a temporary name beside it, so that a cancelled install
// can put it back; empty (the file stays where it is) when it cannot be moved.
std::string KeepAside(const std::string& path) {
  norv::TemporaryFile aside(path, "Old");
  if (aside.name().empty() || !MoveFileExA(path.c_str(), aside.name().c_str(), MOVEFILE_REPLACE_EXISTING)) return {};
  aside.keep();
  return aside.name();
}

// The new file did not take the old one's place: the old one goes back.
void PutBackKept(std::string& kept, const std::string& path) {
  if (kept.empty()) return;
  if (!MoveFileExA(kept.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
    DebugLog("the old file stays at " + kept + " for " + path);
  kept.clear();
}

void SetRunOnce(const char* value, const std::string& command) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", 0, nullptr, 0,
                      KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()), DWORD(command.size() + 1));
  RegCloseKey(key);
}

}  // namespace

FileOutcome CopyOneFile(const CopyRequest& request, FileJob& job, bool& reboot_needed) {
  const FileQueueNode& node = *job.node;
  const std::string& destination = job.destination;
  CopyMode mode = node.copy;

  HANDLE probe = CreateFileA(destination.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD probe_error = probe == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
  const bool locked = probe_error == ERROR_SHARING_VIOLATION || probe_error == ERROR_ACCESS_DENIED;
  const bool exists = probe_error == ERROR_SUCCESS || locked;
  job.existed = exists;
  if (probe_error != ERROR_SUCCESS && !locked && probe_error != ERROR_FILE_NOT_FOUND &&
      probe_error != ERROR_PATH_NOT_FOUND && mode != CopyMode::CopyReboot)
    return Stop(kPageCreate);
  if (job.font && (locked || mode == CopyMode::CopyReboot)) return {FileOutcome::dropped};

  bool replace = true;
  if (exists && (mode == CopyMode::CopyDate || mode == CopyMode::CopyVersion))
    replace = ExistingIsOlder(destination, job.entry, mode);
  if (!replace) {
    if (request.window != nullptr) PostMessageA(request.window, kProgressMessage, 0, LPARAM(job.entry.size));
    return {FileOutcome::skipped};
  }
  const bool at_restart = exists && (locked || mode == CopyMode::CopyReboot);
  if (exists && !SetFileAttributesA(destination.c_str(), FILE_ATTRIBUTE_ARCHIVE) && !locked) return Stop(kPageAttributes);

  while (true) {
    TemporaryCopy temporary(destination);
    if (!temporary.ok()) return Stop(kPageCreate);
    const HRESULT inflated = SmallBufUncomp(temporary.handle(), job.entry.compressed_size, job.entry.size,
                                            job.entry.crc, request.window, job.entry.data_offset, *request.reader);
    if (inflated == HRESULT(ERROR_DISK_FULL)) return {FileOutcome::disk_full};
    if (inflated != S_OK) {
      const int error = LastInflateError();
      if (error != kCrcMismatch && error != kInflateFailed) return Stop(kPageInflate, error);
      const bool retry = request.ask_retry ? request.ask_retry()
                                           : MessageBoxA(request.window, kDataErrorText, "Error",
                                                         MB_RETRYCANCEL | MB_ICONWARNING) == IDRETRY;
      if (!retry) return {FileOutcome::cancelled};
      DebugLog("retrying a data error of " + node.file_name);
      TrnEntry again{};
      if (request.reader->Reopen() != S_OK || !request.reader->Find(node.file_name.c_str(), node.source_tag.c_str(), again))
        return Stop(kPageReopen);
      job.entry = again;
      continue;
    }
    const FILETIME time{job.entry.time_low, job.entry.time_high};
    if (!SetFileTime(temporary.handle(), &time, &time, &time)) return Stop(kPageFileTime);
    if (!temporary.Close()) return Stop(kPageCreate);
    // A program is installed for the whole machine: every user may start it.
    if (job.entry.runnable == 1) norv::allow_everyone_to_run(temporary.path());
    bool later = at_restart;
    std::string replaced = exists && !later ? KeepAside(destination) : std::string();
    if (!later && FAILED(temporary.Replace(destination))) {
      DebugLog("in use, replaced at the next restart: " + destination);
      PutBackKept(replaced, destination);
      later = true;
    }
    job.replaced = std::move(replaced);
    if (later) {
      if (!ReplaceAtReboot(temporary.path(), destination.c_str())) return Stop(kPageSchedule);
      reboot_needed = true;
    } else if (mode == CopyMode::CopyReboot) {
      reboot_needed = true;  // a new file that the mode asks a restart for
    }
    temporary.Keep();
    return {FileOutcome::written};
  }
}

void ApplyShareMode(const CopyRequest& request, FileJob& job) {
  const std::string& path = job.destination;
  const std::string lower = Lower(path);
  CopyJournal::File& done = job.done;
  const auto raised = [&done](bool stored, CountStore store, const std::string& name, const std::string& component) {
    if (!stored) return;
    done.raised = store;
    done.count_name = name;
    done.component = component;
  };
  switch (job.node->share) {
    case ShareMode::NotShared:
      break;
    case ShareMode::WinShared:
      if (!request.install_basic2_present) raised(RaiseSystemCount(path), CountStore::system, path, {});
      break;
    case ShareMode::NorvShared: {
      if (!request.install_basic2_present) raised(RaiseMakerCount(path), CountStore::maker, path, {});
      const std::string system = SystemFolder();
      const std::string norv = system + "\\Norv\\";
      const auto run_once = [&done](const char* value, const std::string& command) {
        SetRunOnce(value, command);
        done.run_once = value;
      };
      if (lower.find("binsrv2") != std::string::npos)
        run_once("binsrv2.dll", HostFileName(system + "\\RegSvr32.exe") + " /s " + HostFileName(norv + "binsrv2.dll"));
      if (lower.find("vardo98") != std::string::npos)
        run_once("Vardo98.dll", HostFileName(norv + "RegSvr32.exe") + " /s " + HostFileName(norv + "Vardo98.dll"));
      if (lower.find("vardex98") != std::string::npos)
        run_once("vardex98.dll", HostFileName(norv + "RegSvr32.exe") + " /s " + HostFileName(norv + "vardex98.dll"));
      break;
    }
    case ShareMode::NorvSharedComponent:
      if (!(lower.find("fonts") != std::string::npos && request.install_basic2_present))
        raised(RaiseComponentCount(lower, job.node->section), CountStore::component, lower, job.node->section);
      break;
  }
  if (job.font) {
    AddFontResourceA(path.c_str());
    PostMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
    done.font = true;
  }
}

}  // namespace setup
