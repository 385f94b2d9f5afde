// The player archive "Player.dat": its directory as read back, the product versions of the
// player's files, and when the archive is older than the installed player.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/nzip_directory.h"

namespace tellarion {
class TellarionShow;
}

namespace tellarion::catalog {

class PlayerPackage {
 public:
  explicit PlayerPackage(std::string path = {}) : path_(std::move(path)) {}

  void SetPath(const std::string& path) {
    path_ = path;
    loaded_ = false;
    directory_ = {};
  }
  // Loaded only when the whole directory was read.
  bool ReadDirectory();
  // The entry at `index` (the directory is read first when needed), or none.
  const PackageEntry* GetPlayerEntry(std::size_t index);
  std::size_t entry_count() const { return directory_.entries.size(); }
  bool loaded() const { return loaded_; }

 private:
  std::string path_;
  bool loaded_ = false;
  NzipDirectory directory_;
};

// The product version of a file's version resource, least significant 32 bits in the low half;
// 0 when the file has none or it cannot be read.
std::uint64_t GetFileVersion(const std::string& path);

// Whether the archive must be rebuilt for an installed player: never without an installed
// version, always without an archived one, else when the installed version is the greater.
bool IsInstalledPlayerNewer(std::uint64_t installed, std::uint64_t archived);

// Whether the archive at `archive_path` must be built anew for the player list (read with its
// file lists): always when the archive cannot be read; otherwise by the versions of the list's
// "TellarionPlayer" file and the archive entry of the same index; never without that file.
bool IsPlayerArchiveOutdated(const std::string& archive_path, TellarionShow& player_list);

}  // namespace tellarion::catalog
