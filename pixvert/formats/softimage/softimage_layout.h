// The records of a 3-D studio's still picture: a 104-byte header, a chain of up to four channel
// packets, then rows from the top of the picture down, each row the packets in turn, each
// packet stored plainly or with mixed run-length coding. Numbers are big-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pixvert {

inline constexpr std::uint32_t kSoftImageMagic = 0x5380F634;
inline constexpr std::size_t kSoftImageHeaderSize = 104;
inline constexpr std::size_t kSoftImagePacketSize = 4;
inline constexpr std::size_t kSoftImageMaxPackets = 4;
inline constexpr std::uint32_t kSoftImageOne = 0x3F800000;  // 1.0 as a 32-bit float

enum SoftImageChannel : std::uint8_t {
  kChannelRed = 0x80,
  kChannelGreen = 0x40,
  kChannelBlue = 0x20,
  kChannelAlpha = 0x10,
};

enum SoftImagePacketType : std::uint8_t {
  kPacketPlain = 0,
  kPacketPureRuns = 1,  // not read
  kPacketMixed = 2,
};

struct SoftImageHeader {
  std::uint32_t magic;
  std::uint32_t version;
  std::array<std::uint8_t, 80> comment;
  std::array<std::uint8_t, 4> identifier;
  std::uint16_t width, height;
  std::uint32_t ratio;
  std::uint16_t fields;
  std::uint16_t padding;
};
static_assert(4 + 4 + 80 + 4 + 2 + 2 + 4 + 2 + 2 == kSoftImageHeaderSize);

struct SoftImagePacket {
  std::uint8_t chained, size, type, channels;
};

SoftImageHeader softimage_header_from_bytes(std::span<const std::uint8_t, kSoftImageHeaderSize> bytes);
std::array<std::uint8_t, kSoftImageHeaderSize> softimage_header_bytes(const SoftImageHeader& header);

// Magic, identifier and a fields value of 0 to 3.
bool softimage_header_recognised(const SoftImageHeader& header);
// Chained 0 or 1, 8-bit samples, plain or mixed coding, at least one channel.
bool softimage_packet_recognised(const SoftImagePacket& packet);

// Lines of the picture in memory: single fields (1 and 2) hold every other line.
inline std::uint32_t softimage_picture_height(const SoftImageHeader& h) {
  return h.fields == 1 || h.fields == 2 ? 2u * h.height : h.height;
}
// Whether line `line` (from the top) of the picture is stored in the file. Fields 0 is taken
// for a whole frame, like 3.
inline bool softimage_line_stored(std::uint16_t fields, std::uint32_t line) {
  if (fields == 1) return line % 2 == 1;
  if (fields == 2) return line % 2 == 0;
  return true;
}

// The channels of a packet, red, green, blue, alpha, as the byte each goes to in a memory pixel
// (blue 0, green 1, red 2, alpha 3).
std::vector<int> softimage_channel_bytes(std::uint8_t channels);

// Decodes one packet over one row of `width` pixels of `pixelBytes` bytes each, from `data` at
// `*at`; false when it runs past the row or the data.
bool softimage_decode_packet(std::span<const std::uint8_t> data, std::size_t* at, const SoftImagePacket& packet,
                             std::size_t width, std::size_t pixelBytes, std::uint8_t* row);

// Appends a row's pixels (each `samples` bytes, in file order) mixed run-length coded.
void softimage_encode_mixed(std::span<const std::uint8_t> pixels, std::size_t samples, std::vector<std::uint8_t>& out);

}  // namespace pixvert
