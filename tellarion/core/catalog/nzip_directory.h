// The directory at the end of a package or of the player archive: header, entries, and the back
// offset that leads from the file's end to the header.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "catalog/package_entry.h"
#include "win/errors.h"

namespace tellarion::catalog {

#pragma pack(push, 1)
struct NzipHeader {
  char magic[4];              // "NZIP"
  std::int32_t data_start;    // where the stub ends, counted from the end of the file
  std::uint32_t created;      // seconds since 1970
  std::uint32_t entry_count;
};
struct NzipEntryFixed {
  std::uint32_t flags;
  std::int32_t data_offset;   // position of the entry's stream minus the file length
  std::uint64_t time;         // Windows file time
  std::uint64_t version;      // least significant 32 bits first
  std::uint16_t name_length;
};
struct NzipEntrySizes {
  std::uint32_t size;
  std::uint32_t compressed_size;
  std::uint32_t checksum;
};
#pragma pack(pop)
static_assert(sizeof(NzipHeader) == 16);
static_assert(sizeof(NzipEntryFixed) == 26);
static_assert(sizeof(NzipEntrySizes) == 12);

inline constexpr std::size_t kLeastEntryBytes = sizeof(NzipEntryFixed) + sizeof(NzipEntrySizes);

struct NzipDirectory {
  NzipHeader header{};
  // Names, kinds (the flags), time, version, sizes and checksum; the data position holds the
  // entry's data offset as stored.
  std::vector<PackageEntry> entries;
};

// Parses a directory from its header to (not including) the back offset. Fails on a wrong
// magic, an entry count the bytes cannot hold, a name of 260 characters or more, or bytes left
// over.
HRESULT ParseNzipDirectory(std::span<const std::uint8_t> bytes, NzipDirectory* directory);

// Reads the directory at the end of a file through its back offset.
HRESULT ReadNzipDirectory(const std::string& path, NzipDirectory* directory);

}  // namespace tellarion::catalog
