/*
 * Reads a file's product version from its version resource as one 64-bit number, or 0 when any
 * step fails.
 */
#include "foundation/file_version.h"

#include <vector>

#include "win/resource.h"

namespace norv::foundation {

std::uint64_t GetFileProductVersion(const std::string& path) {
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
  // 0x00040005 and 0x00000001 give 0x0004000500000001, so plain integer comparison orders
  // versions.
  return std::uint64_t{info->dwProductVersionMS} << 32 | info->dwProductVersionLS;
}

}  // namespace norv::foundation
