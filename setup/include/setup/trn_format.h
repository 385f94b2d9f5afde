// The install container "Data.trn": a 268-byte header, one zlib stream (RFC 1950) per file, and
// a directory of 564-byte entries from the header's directory offset to the end of the file. All
// integers are little-endian.
#pragma once

#include <cstdint>
#include <bit>
#include <cstddef>
#include <cstring>
#include <span>

namespace setup {

inline constexpr std::size_t kTrnNameBytes = 260;

// What the suite's container writer puts at the start of the header, NUL included.
inline constexpr char kTrnSignature[] = "Norv install container";

struct TrnHeader {
  char signature[260];            // not read by the installer
  std::uint32_t build_number;     // carried into the copy request, never interpreted
  std::uint32_t directory_offset;
};
static_assert(sizeof(TrnHeader) == 268);

struct TrnEntry {
  char name[kTrnNameBytes];       // NUL-terminated, matched without case
  char tag[kTrnNameBytes];        // the source folder tag of the file's Logfile.ini line
  std::uint32_t size;             // uncompressed
  std::uint32_t compressed_size;
  std::uint32_t runnable;         // not read by the installer's reader: 1 for a program its owner runs
  std::uint32_t crc;              // CRC-32 of the uncompressed bytes; 0: not checked
  std::uint32_t data_offset;
  std::uint32_t reserved;
  std::uint32_t compressed;       // non-zero for every entry that can be installed
  std::uint32_t time_low;         // FILETIME of the last write
  std::uint32_t time_high;
  std::uint32_t version_low;      // product version: dwProductVersionLS
  std::uint32_t version_high;     //                  dwProductVersionMS; 0 and 0: none
};
static_assert(sizeof(TrnEntry) == 564);
static_assert(offsetof(TrnEntry, size) == 520 && offsetof(TrnEntry, runnable) == 528 &&
              offsetof(TrnEntry, crc) == 532 && offsetof(TrnEntry, data_offset) == 536 &&
              offsetof(TrnEntry, compressed) == 544 && offsetof(TrnEntry, time_low) == 548 &&
              offsetof(TrnEntry, version_low) == 556);

// The records as bytes and back; the host is little-endian, as the format is.
static_assert(std::endian::native == std::endian::little);
template <class Record>
Record RecordFromBytes(std::span<const std::uint8_t, sizeof(Record)> bytes) {
  Record record;
  std::memcpy(&record, bytes.data(), sizeof record);
  return record;
}

inline std::uint64_t EntryVersion(const TrnEntry& entry) {
  return std::uint64_t{entry.version_high} << 32 | entry.version_low;
}

}  // namespace setup
