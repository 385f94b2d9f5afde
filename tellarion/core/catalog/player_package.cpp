#include "catalog/player_package.h"

#include <vector>

#include "win/resource.h"

namespace tellarion::catalog {

bool PlayerPackage::ReadDirectory() {
  loaded_ = SUCCEEDED(ReadNzipDirectory(path_, &directory_));
  if (!loaded_) directory_ = {};
  return loaded_;
}

const PackageEntry* PlayerPackage::GetPlayerEntry(std::size_t index) {
  if (!loaded_ && !ReadDirectory()) return nullptr;
  return index < directory_.entries.size() ? &directory_.entries[index] : nullptr;
}

std::uint64_t GetFileVersion(const std::string& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  if (size == 0) return 0;
  std::vector<std::uint8_t> block(size);
  if (!GetFileVersionInfoA(path.c_str(), 0, size, block.data())) return 0;
  void* found = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), "\\", &found, &length) || found == nullptr || length < sizeof(VS_FIXEDFILEINFO))
    return 0;
  const auto* info = static_cast<const VS_FIXEDFILEINFO*>(found);
  return std::uint64_t{info->dwProductVersionMS} << 32 | info->dwProductVersionLS;
}

bool IsInstalledPlayerNewer(std::uint64_t installed, std::uint64_t archived) {
  if (installed == 0) return false;
  if (archived == 0) return true;
  return installed > archived;
}

}  // namespace tellarion::catalog
