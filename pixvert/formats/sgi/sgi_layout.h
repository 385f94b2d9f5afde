// The records of a Silicon Graphics image file: a 512-byte header of big-endian numbers, then
// the samples channel after channel, each channel's rows from the bottom of the picture up,
// either as they are or run-length packed with a table of row starts and one of row lengths
// (row + channel × height) right after the header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pixvert {

inline constexpr std::uint16_t kSgiMagic = 474;
inline constexpr std::size_t kSgiHeaderSize = 512;
inline constexpr std::uint8_t kSgiVerbatim = 0, kSgiRunLength = 1;
inline constexpr std::uint32_t kSgiMapNormal = 0, kSgiMapDithered = 1;

struct SgiHeader {
  std::uint16_t magic;
  std::uint8_t storage;
  std::uint8_t bytesPerChannel;
  std::uint16_t dimension;
  std::uint16_t width;
  std::uint16_t height;
  std::uint16_t channels;
  std::uint32_t minimum;
  std::uint32_t maximum;
  std::array<std::uint8_t, 4> reserved;
  std::array<std::uint8_t, 80> name;
  std::uint32_t colourMap;
  std::array<std::uint8_t, 404> unused;
};
static_assert(sizeof(SgiHeader) == kSgiHeaderSize);

SgiHeader sgi_header_from_bytes(std::span<const std::uint8_t, kSgiHeaderSize> bytes);
std::array<std::uint8_t, kSgiHeaderSize> sgi_header_bytes(const SgiHeader& header);

// The probe's rule: the magic number, a known storage, 1 or 2 bytes a sample, and a channel
// count that a picture can hold: 1 (grey), 3 (colour) or 4 (colour and alpha) channels for
// dimensions 1 and 3, one for dimension 2 and for dithered files.
bool sgi_header_recognised(const SgiHeader& header);

// Unpacks one packed row of `samples.size()` samples; false when the packets give more or
// fewer samples than that, or run past the row's bytes. Two-byte samples keep their high byte.
bool sgi_unpack_row(std::span<const std::uint8_t> packed, std::size_t bytesPerChannel,
                    std::span<std::uint8_t> samples);

// Appends one row of 1-byte samples packed: runs of 2 or more as a count and the value (127
// at most a packet), other bytes as literals of up to 127 behind count | 0x80, and a closing 0.
void sgi_pack_row(std::span<const std::uint8_t> row, std::vector<std::uint8_t>& out);

}  // namespace pixvert
