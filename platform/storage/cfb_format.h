// The compound file binary format on disk: the 512-byte header and the 128-byte directory
// entry, with explicit little-endian encoding. Everything else (FAT, DIFAT and mini FAT sectors)
// is a plain array of little-endian 32-bit sector numbers.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "win/guid.h"

namespace norv::platform::cfb {

// Special sector numbers.
inline constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;
inline constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
inline constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
inline constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
inline constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
// Directory entry numbers.
inline constexpr std::uint32_t kMaxRegularEntry = 0xFFFFFFFA;
inline constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

inline constexpr std::array<std::uint8_t, 8> kSignature{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
inline constexpr std::size_t kHeaderSize = 512;
inline constexpr std::size_t kHeaderDifatEntries = 109;
inline constexpr std::size_t kDirEntrySize = 128;
inline constexpr std::size_t kMaxNameUnits = 31;  // without the terminator
inline constexpr std::uint32_t kMiniStreamCutoff = 4096;
inline constexpr std::uint32_t kMiniSectorSize = 64;

enum class EntryType : std::uint8_t { kUnused = 0, kStorage = 1, kStream = 2, kRoot = 5 };
enum class Colour : std::uint8_t { kRed = 0, kBlack = 1 };

struct Header {
  std::uint16_t minor_version = 0x003E;
  std::uint16_t major_version = 3;
  std::uint16_t byte_order = 0xFFFE;
  std::uint16_t sector_shift = 9;
  std::uint16_t mini_sector_shift = 6;
  std::uint32_t directory_sectors = 0;  // always 0 in version 3
  std::uint32_t fat_sectors = 0;
  std::uint32_t first_directory_sector = kEndOfChain;
  std::uint32_t transaction_signature = 0;
  std::uint32_t mini_stream_cutoff = kMiniStreamCutoff;
  std::uint32_t first_mini_fat_sector = kEndOfChain;
  std::uint32_t mini_fat_sectors = 0;
  std::uint32_t first_difat_sector = kEndOfChain;
  std::uint32_t difat_sectors = 0;
  std::array<std::uint32_t, kHeaderDifatEntries> difat{};
};

struct DirEntry {
  std::array<char16_t, 32> name{};  // terminated
  std::uint16_t name_bytes = 0;     // including the terminator
  EntryType type = EntryType::kUnused;
  Colour colour = Colour::kRed;
  std::uint32_t left = kNoStream;
  std::uint32_t right = kNoStream;
  std::uint32_t child = kNoStream;
  GUID clsid = GUID_NULL;
  std::uint32_t state_bits = 0;
  std::uint64_t created = 0;
  std::uint64_t modified = 0;
  std::uint32_t start_sector = 0;
  std::uint64_t size = 0;
};

// Little-endian field access.
inline std::uint16_t load16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t load32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
inline std::uint64_t load64(const std::uint8_t* p) { return load32(p) | (std::uint64_t(load32(p + 4)) << 32); }
inline void store16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void store32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void store64(std::uint8_t* p, std::uint64_t v) {
  store32(p, static_cast<std::uint32_t>(v));
  store32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

// GUIDs are stored field by field, little-endian.
GUID load_guid(const std::uint8_t* p);
void store_guid(std::uint8_t* p, const GUID& guid);

// Header: false when the signature is missing (not a compound file at all).
bool has_signature(std::span<const std::uint8_t> bytes);
Header decode_header(std::span<const std::uint8_t, kHeaderSize> bytes);
void encode_header(const Header& header, std::span<std::uint8_t, kHeaderSize> out);

DirEntry decode_entry(std::span<const std::uint8_t, kDirEntrySize> bytes);
void encode_entry(const DirEntry& entry, std::span<std::uint8_t, kDirEntrySize> out);

}  // namespace norv::platform::cfb
