// A file that a save writes under a temporary name beside its target and that takes the
// target's place only when the whole file is written; removed when it never does.
#pragma once

#include <string>
#include <vector>

#include "win/file.h"
#include "win/storage.h"

namespace norv {

class TemporaryFile {
 public:
  // `prefix`: the first letters of the temporary name (up to three).
  TemporaryFile(const std::string& target, const char* prefix) {
    const std::size_t slash = target.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    std::vector<char> buffer(folder.size() + 64);
    if (GetTempFileNameA(folder.c_str(), prefix, 0, buffer.data()) != 0) name_ = buffer.data();
  }
  ~TemporaryFile() {
    if (!name_.empty() && !kept_) DeleteFileA(name_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Empty when no temporary name could be made.
  const std::string& name() const { return name_; }
  // Puts the file in the target's place.
  HRESULT replace(const std::string& target) {
    if (!MoveFileExA(name_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return STG_E_WRITEFAULT;
    kept_ = true;
    return S_OK;
  }

 private:
  std::string name_;
  bool kept_ = false;
};

}  // namespace norv
