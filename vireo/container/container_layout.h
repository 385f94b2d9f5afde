#pragma once
// The byte layout of a container file. Every number is a little-endian u32 and every offset an
// absolute file position.

#include <cstddef>
#include <cstdint>

namespace vireo::rjv {

// Header: 16-byte file identifier, then the header size (never 0).
inline constexpr std::size_t kHeaderBytes = 20;
inline constexpr std::size_t kHeaderSizeOffset = 16;
// Info block after the header: flags, reserved, root directory offset, then (flag bit 0) the
// root class identifier.
inline constexpr std::size_t kInfoOffset = 20;
inline constexpr std::size_t kInfoBytes = 12;
inline constexpr std::size_t kClassIdBytes = 16;
inline constexpr std::uint32_t kInfoHasClassId = 1;

// Storage directory: reserved, sub-storage count, stream count, the stream header offsets, the
// sub-storage directory offsets, the name.
inline constexpr std::size_t kDirectoryFixedBytes = 12;
// Stream header: reserved, size, first data block, the name.
inline constexpr std::size_t kStreamHeaderFixedBytes = 12;
// Data block: next block (0 = last), length, the bytes.
inline constexpr std::size_t kBlockHeaderBytes = 8;

// A name is a length byte and its characters, padded with zeros to a multiple of 4 bytes.
constexpr std::size_t NameFieldBytes(std::size_t length) { return (length + 4) & ~std::size_t{3}; }

inline std::uint32_t LoadU32(const std::uint8_t* bytes) {
  return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
         std::uint32_t(bytes[3]) << 24;
}

}  // namespace vireo::rjv
