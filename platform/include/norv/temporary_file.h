// A file that a save writes under a temporary name beside its target and that takes the
// target's place only when the whole file is written; removed when it never does.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "win/errors.h"
#include "win/file.h"
#include "win/storage.h"

namespace norv {

class TemporaryFile {
 public:
  // `prefix`: the first letters of the temporary name (up to three).
  TemporaryFile(const std::string& target, const char* prefix) {
    const std::size_t slash = target.find_last_of("\\/");
    // "C:name" lies in the current folder of drive C.
    const bool drive_relative = slash == std::string::npos && target.size() >= 2 && target[1] == ':';
    const std::string folder = slash != std::string::npos ? target.substr(0, slash + 1)
                               : drive_relative           ? target.substr(0, 2) + "."
                                                          : std::string(".");
    std::vector<char> buffer(folder.size() + 64);
    if (GetTempFileNameA(folder.c_str(), prefix, 0, buffer.data()) != 0) name_ = buffer.data();
  }
  ~TemporaryFile() { discard(); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  // A save that spans calls keeps its temporary file in a member; the file follows the object.
  TemporaryFile(TemporaryFile&& other) noexcept
      : name_(std::exchange(other.name_, std::string())), kept_(std::exchange(other.kept_, false)) {}
  TemporaryFile& operator=(TemporaryFile&& other) noexcept {
    if (this != &other) {
      discard();
      name_ = std::exchange(other.name_, std::string());
      kept_ = std::exchange(other.kept_, false);
    }
    return *this;
  }

  // Empty when no temporary name could be made.
  const std::string& name() const { return name_; }
  // Puts the file in the target's place (`flags` adds to MOVEFILE_REPLACE_EXISTING, such as
  // MOVEFILE_WRITE_THROUGH). On failure the target is as it was, the last error says why, and the
  // temporary file is still removed in the end.
  HRESULT replace(const std::string& target, DWORD flags = 0) {
    if (name_.empty() || kept_ || !MoveFileExA(name_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | flags))
      return STG_E_WRITEFAULT;
    kept_ = true;
    return S_OK;
  }
  // Leaves the file where it is for a later step to put in place (a rename at the next restart).
  void keep() { kept_ = true; }
  // Removes the temporary file now: the save is given up and the target stays as it was.
  // The last error stays what the failed save set, not what the removal did.
  void discard() {
    if (!name_.empty() && !kept_) {
      const DWORD error = GetLastError();
      DeleteFileA(name_.c_str());
      SetLastError(error);
    }
    name_.clear();
    kept_ = false;
  }

 private:
  std::string name_;
  bool kept_ = false;
};

}  // namespace norv
