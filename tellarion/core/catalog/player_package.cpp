/*
 * Reads the player archive's directory on demand and compares versions to tell whether the archive
 * is older than the installed player.
 */
#include "catalog/player_package.h"

#include <vector>

#include "foundation/file_version.h"
#include "reduction/temp_folder.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "win/crt.h"
#include "win/resource.h"

namespace tellarion::catalog {

bool PlayerPackage::ReadDirectory() {
  loaded_ = SUCCEEDED(ReadNzipDirectory(path_, &directory_));
  if (!loaded_) directory_ = {};
  return loaded_;
}

// The pointer leads into directory_ and holds until the next ReadDirectory. After a failed read,
// each call tries the file again.
const PackageEntry* PlayerPackage::GetPlayerEntry(std::size_t index) {
  if (!loaded_ && !ReadDirectory()) return nullptr;
  return index < directory_.entries.size() ? &directory_.entries[index] : nullptr;
}

std::uint64_t GetFileVersion(const std::string& path) { return norv::foundation::GetFileProductVersion(path); }

// An installed file without a version is never newer; an archived one without a version loses to
// any known version.
bool IsInstalledPlayerNewer(std::uint64_t installed, std::uint64_t archived) {
  if (installed == 0) return false;
  if (archived == 0) return true;
  return installed > archived;
}

bool IsPlayerArchiveOutdated(const std::string& archive_path, TellarionShow& player_list) {
  PlayerPackage archive(archive_path);
  if (!archive.ReadDirectory()) return true;
  for (int i = 0; i < player_list.GetObjectCount(); ++i) {
    const ShowObject* item = player_list.GetObject(i);
    if (item == nullptr || _stricmp(reduction::FileStem(item->main_file()).c_str(), "TellarionPlayer") != 0) continue;
    // List and archive are paired by position, so both need the same order. The first matching
    // item decides, and an index past the archive's end counts as version 0.
    const PackageEntry* archived = archive.GetPlayerEntry(static_cast<std::size_t>(i));
    return IsInstalledPlayerNewer(GetFileVersion(item->main_file()), archived != nullptr ? archived->version : 0);
  }
  return false;
}

}  // namespace tellarion::catalog
