// Temporary files the control shares between its parts (the movie being recorded, the sound
// note): the file goes when the last holder lets it go.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace fotrix {

class TempFile {
 public:
  // An empty name; nothing is deleted unless a path is set.
  static std::shared_ptr<TempFile> Create();
  // A unique name in the temporary folder ("name", "name(0002)" ... before the extension), or
  // null when none can be made. The file itself is made by whoever writes it.
  static std::shared_ptr<TempFile> InTempFolder(std::string_view name);

  // Made only through the functions above.
  class Key {
    friend class TempFile;
    Key() = default;
  };
  explicit TempFile(Key) {}
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& path() const { return path_; }
  // False, keeping the old path, for a path that does not fit the 260-character limit.
  bool SetPath(std::string_view path);

 private:
  std::string path_;
};

// The temporary folder followed by `name` when both fit the path limit, else `name` alone.
std::string TempFolderPath(std::string_view name);

}  // namespace fotrix
