#include "package/unpacker.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "norv/owned_handle.h"
#include "package/entry_inflater.h"
#include "package/entry_name.h"
#include "selfopener/packed_sound.h"

namespace selfopener {

namespace {

using FileHandle = norv::OwnedHandle;

std::string folder_of(const std::string& path) {
  const auto separator = path.find_last_of("\\/");
  return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

bool is_folder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Everything the unpack made, undone in reverse unless it is kept: its files go, the files it
// replaced come back from where they were kept aside, and its folders go.
class WrittenFiles {
 public:
  WrittenFiles() = default;
  WrittenFiles(const WrittenFiles&) = delete;
  WrittenFiles& operator=(const WrittenFiles&) = delete;
  ~WrittenFiles() {
    if (kept_) {
      for (const auto& [target, aside] : replaced_) DeleteFileA(aside.c_str());
      return;
    }
    for (auto it = files_.rbegin(); it != files_.rend(); ++it) DeleteFileA(it->c_str());
    for (auto it = replaced_.rbegin(); it != replaced_.rend(); ++it)
      MoveFileExA(it->second.c_str(), it->first.c_str(), 0);
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) RemoveDirectoryA(it->c_str());
  }
  void add_file(const std::string& path) { files_.push_back(path); }
  void forget_file(const std::string& path) { std::erase(files_, path); }
  void add_folder(const std::string& path) { folders_.push_back(path); }
  bool made_folder(const std::string& path) const { return std::ranges::find(folders_, path) != folders_.end(); }
  // A file of the user's that a target replaces, moved to `aside` until the unpack is done.
  void add_replaced(const std::string& target, const std::string& aside) { replaced_.emplace_back(target, aside); }
  void keep() { kept_ = true; }

  // Makes `folder` and every missing folder above it. Each folder is asked for once in an
  // unpack, and one made just now holds nothing, so the folders in it are made without asking.
  bool make_folders(const std::string& folder) {
    if (folder.empty() || known_folders_.contains(folder)) return true;
    const std::string parent = folder_of(folder);
    const bool has_parent = parent != folder && !parent.empty() && !(parent.size() == 2 && parent[1] == ':');
    if (!(has_parent && made_folder(parent)) && is_folder(folder)) {
      known_folders_.insert(folder);
      return true;
    }
    if (has_parent && !make_folders(parent)) return false;
    if (CreateDirectoryA(folder.c_str(), nullptr)) {
      add_folder(folder);
      known_folders_.insert(folder);
      return true;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS || !is_folder(folder)) return false;
    known_folders_.insert(folder);
    return true;
  }

 private:
  std::vector<std::string> files_;
  std::vector<std::string> folders_;
  std::unordered_set<std::string> known_folders_;  // there, made or found
  std::vector<std::pair<std::string, std::string>> replaced_;
  bool kept_ = false;
};

struct PlannedFile {
  const DirectoryEntry* entry;
  std::string target;
  std::string staged;
};

UnpackResult fail(int message, std::string text = {}, DWORD error = 0) {
  UnpackResult result;
  result.message = message;
  result.message_text = std::move(text);
  result.system_error = error;
  return result;
}

std::string staging_candidate(const std::string& target, unsigned number, unsigned attempt) {
  char suffix[40];
  std::snprintf(suffix, sizeof suffix, ".unpacking-%u-%u", number, attempt);
  return target + suffix;
}

bool planned_name(const std::string& name, const std::vector<PlannedFile>& plan) {
  return std::ranges::any_of(plan, [&](const PlannedFile& planned) { return SameNameIgnoringCase(planned.target, name); });
}

// A staging name beside the target that no entry of the package names and no file holds.
std::string staging_name(const std::string& target, unsigned number, const std::vector<PlannedFile>& plan) {
  for (unsigned attempt = 0;; ++attempt) {
    std::string name = staging_candidate(target, number, attempt);
    if (!planned_name(name, plan) && GetFileAttributesA(name.c_str()) == INVALID_FILE_ATTRIBUTES) return name;
  }
}

// A new staging file beside the target, made under a name that no entry of the package names:
// a name some file already holds is passed over as the file is made, without asking first.
// Invalid (the last error says why) when it cannot be made.
FileHandle create_staged(const std::string& target, unsigned number, const std::vector<PlannedFile>& plan,
                         std::string* name) {
  for (unsigned attempt = 0;; ++attempt) {
    std::string candidate = staging_candidate(target, number, attempt);
    if (planned_name(candidate, plan)) continue;
    FileHandle file(CreateFileA(candidate.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.valid()) {
      *name = std::move(candidate);
      return file;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return file;
  }
}

}  // namespace

UnpackResult UnpackPackage(const UnpackRequest& request) {
  if (!IsSafeSingleName(request.show_name)) return fail(kMessageCreatingFolders, request.show_name);
  FileHandle package(CreateFileA(request.package_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_RANDOM_ACCESS, nullptr));
  if (!package.valid()) return fail(kMessageOpening, {}, GetLastError());
  PackageDirectory directory;
  if (const int message = ReadPackageDirectory(package.get(), &directory); message != kMessageNone)
    return fail(message, {}, message == kMessageScanning ? GetLastError() : 0);

  // Every target is known, and fits, before anything is written.
  std::vector<PlannedFile> plan;
  std::string show_path;
  for (const auto& entry : directory.entries) {
    std::string target;
    if (entry.is_installer())
      target = request.installer_folder + "\\" + entry.name;
    else if (entry.is_show())
      target = show_path = request.unpack_folder + "\\" + request.show_name + ".tlv";
    else
      target = request.unpack_folder + "\\" + entry.name;
    // Room for the staging suffix too, so that no name is cut on the way.
    if (target.size() + 32 > kLongestPath) return fail(kMessageReadingList);
    for (const auto& planned : plan)
      if (SameNameIgnoringCase(planned.target, target)) return fail(kMessageReadingList);
    plan.push_back({&entry, std::move(target), {}});
  }
  // A package without its show has nothing to play: refused before anything is written.
  if (show_path.empty()) return fail(kMessageReadingList);

  WrittenFiles written;
  for (const auto& planned : plan)
    if (!written.make_folders(folder_of(planned.target))) return fail(kMessageCreatingFolders);
  ULARGE_INTEGER free_bytes{};
  if (GetDiskFreeSpaceExA(request.unpack_folder.c_str(), &free_bytes, nullptr, nullptr) &&
      free_bytes.QuadPart < directory.total_size)
    return fail(kMessageCreatingFile, request.unpack_folder, ERROR_DISK_FULL);

  EntryInflater inflater(package.get(), directory.data_end);
  std::uint64_t done = 0;
  unsigned number = 0;
  for (auto& planned : plan) {
    if (request.between_files) request.between_files();
    if (request.running && !request.running->load()) {
      UnpackResult cancelled;
      cancelled.cancelled = true;
      return cancelled;
    }
    const DirectoryEntry& entry = *planned.entry;
    FileHandle target = create_staged(planned.target, number++, plan, &planned.staged);
    if (!target.valid()) return fail(kMessageCreatingFile, planned.target, GetLastError());
    written.add_file(planned.staged);
    const HRESULT inflated = inflater.Inflate(target.get(), entry, [&](std::uint64_t bytes) {
      if (request.progress) request.progress(done + bytes, directory.total_size);
    });
    if (FAILED(inflated)) return fail(kMessageDecompressing, planned.target);
    done += entry.size;
    // A sound whose first bytes show it is no packed sound stays as it came, and keeps its handle
    // for its times; another is read back to be expanded.
    if (entry.is_packed_sound() && !ShowsNoPackedSound(inflater.head())) {
      target.close();
      const std::string expanded = staging_name(planned.target, number++, plan);
      written.add_file(expanded);
      // A file that is no packed sound stays as it came.
      if (DecodePackedSound(planned.staged, expanded)) {
        DeleteFileA(planned.staged.c_str());
        written.forget_file(planned.staged);
        planned.staged = expanded;
      } else {
        written.forget_file(expanded);
      }
      target.reset(CreateFileA(planned.staged.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
      if (!target.valid()) return fail(kMessageCreatingFile, planned.target, GetLastError());
    }
    if (!SetFileTime(target.get(), &entry.time, &entry.time, &entry.time))
      return fail(kMessageCreatingFile, planned.target, GetLastError());
  }

  // Every file is whole: move them into place. A file already at a target is kept aside until
  // every target is in place, so that a failure puts it back as it was.
  UnpackResult result;
  for (const auto& planned : plan) {
    // The usual target is free: the move says when it is not, without asking first.
    if (!MoveFileExA(planned.staged.c_str(), planned.target.c_str(), 0)) {
      const DWORD refused = GetLastError();
      const DWORD present = GetFileAttributesA(planned.target.c_str());
      if (refused != ERROR_ALREADY_EXISTS || present == INVALID_FILE_ATTRIBUTES)
        return fail(kMessageCreatingFile, planned.target, refused);
      if ((present & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return fail(kMessageCreatingFile, planned.target, ERROR_ALREADY_EXISTS);
      const std::string aside = staging_name(planned.target, number++, plan);
      if (!MoveFileExA(planned.target.c_str(), aside.c_str(), 0))
        return fail(kMessageCreatingFile, planned.target, GetLastError());
      written.add_replaced(planned.target, aside);
      if (!MoveFileExA(planned.staged.c_str(), planned.target.c_str(), 0))
        return fail(kMessageCreatingFile, planned.target, GetLastError());
    }
    written.forget_file(planned.staged);
    written.add_file(planned.target);
    if (planned.entry->is_installer()) result.installer_files.push_back(planned.target);
  }
  written.keep();
  result.carries_player = directory.carries_player;
  result.show_path = show_path;
  return result;
}

}  // namespace selfopener
