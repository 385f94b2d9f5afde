#include "catalog/nzip_directory.h"

#include <cstring>

#include "norv/owned_handle.h"
#include "win/file.h"

namespace tellarion::catalog {

namespace {

// A directory larger than this is not one the packager wrote (5000 entries of the longest name
// need about 1.5 MB).
constexpr std::int64_t kLargestDirectory = 16 * 1024 * 1024;

bool read_at(HANDLE file, std::int64_t position, void* buffer, DWORD bytes) {
  LARGE_INTEGER to{};
  to.QuadPart = position;
  DWORD read = 0;
  return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) && ReadFile(file, buffer, bytes, &read, nullptr) &&
         read == bytes;
}

}  // namespace

HRESULT ParseNzipDirectory(std::span<const std::uint8_t> bytes, NzipDirectory* directory) {
  directory->entries.clear();
  if (bytes.size() < sizeof(NzipHeader)) return E_FAIL;
  std::memcpy(&directory->header, bytes.data(), sizeof(NzipHeader));
  if (std::memcmp(directory->header.magic, "NZIP", 4) != 0) return E_FAIL;
  std::size_t at = sizeof(NzipHeader);
  // Every entry takes at least its fixed fields: a count the bytes cannot hold is refused before
  // anything is allocated for it.
  if (directory->header.entry_count > (bytes.size() - at) / kLeastEntryBytes) return E_FAIL;
  // Entries are kept only when the whole directory reads.
  std::vector<PackageEntry> entries;
  entries.reserve(directory->header.entry_count);
  for (std::uint32_t i = 0; i < directory->header.entry_count; ++i) {
    NzipEntryFixed fixed{};
    NzipEntrySizes sizes{};
    if (bytes.size() - at < sizeof fixed) return E_FAIL;
    std::memcpy(&fixed, bytes.data() + at, sizeof fixed);
    at += sizeof fixed;
    if (fixed.name_length > kLongestName || bytes.size() - at < std::size_t{fixed.name_length} + sizeof sizes)
      return E_FAIL;
    PackageEntry entry;
    entry.package_name.assign(reinterpret_cast<const char*>(bytes.data() + at), fixed.name_length);
    at += fixed.name_length;
    std::memcpy(&sizes, bytes.data() + at, sizeof sizes);
    at += sizeof sizes;
    entry.kind = fixed.flags;
    entry.time.dwLowDateTime = static_cast<DWORD>(fixed.time);
    entry.time.dwHighDateTime = static_cast<DWORD>(fixed.time >> 32);
    entry.version = fixed.version;
    entry.data_position = static_cast<std::uint32_t>(fixed.data_offset);
    entry.size = sizes.size;
    entry.compressed_size = sizes.compressed_size;
    entry.checksum = sizes.checksum;
    entries.push_back(std::move(entry));
  }
  if (at != bytes.size()) return E_FAIL;
  directory->entries = std::move(entries);
  return S_OK;
}

HRESULT ReadNzipDirectory(const std::string& path, NzipDirectory* directory) {
  directory->entries.clear();
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return E_FAIL;
  const norv::OwnedHandle closer(file);
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(file, &length) || length.QuadPart < std::int64_t(sizeof(NzipHeader) + 4)) return E_FAIL;
  std::int32_t back = 0;
  if (!read_at(file, length.QuadPart - 4, &back, sizeof back)) return E_FAIL;
  // The back offset counts the whole directory, itself included, and never points forward.
  const std::int64_t total = -std::int64_t{back};
  if (total < std::int64_t(sizeof(NzipHeader) + 4) || total > length.QuadPart || total > kLargestDirectory)
    return E_FAIL;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(total - 4));
  if (!read_at(file, length.QuadPart - total, bytes.data(), static_cast<DWORD>(bytes.size()))) return E_FAIL;
  return ParseNzipDirectory(bytes, directory);
}

}  // namespace tellarion::catalog
