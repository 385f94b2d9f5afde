// A folder of the packager's own under the temporary folder, made with a name nobody else
// holds, that gives out file names no other file has and removes everything in it at the end.
// Converted sounds and pictures live here, never beside a user's files.
#pragma once

#include <cstdint>
#include <string>

namespace tellarion::reduction {

class PrivateTempFolder {
 public:
  PrivateTempFolder() = default;
  PrivateTempFolder(const PrivateTempFolder&) = delete;
  PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;
  // Removes every file in the folder and the folder.
  ~PrivateTempFolder();

  // Makes the folder on first use; false when no folder could be made.
  bool Create();
  // A new path in the folder ending in `stem` and `extension` (".jpg"); empty when the folder
  // cannot be made or the path would be too long.
  std::string NewFileName(const std::string& stem, const std::string& extension);
  const std::string& path() const { return folder_; }

 private:
  std::string folder_;
  std::uint32_t next_ = 0;
};

// The length of a file, or -1 when it cannot be read.
std::int64_t FileLength(const std::string& path);
// The base name without its extension ("a" for "C:\x\a.b.jpg" is "a.b").
std::string FileStem(const std::string& path);

}  // namespace tellarion::reduction
