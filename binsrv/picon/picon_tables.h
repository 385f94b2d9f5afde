// The picon codec's shared tables, built once per process on first use (thread-safe): the
// colour transforms of the encoder and decoder and the three code tables of the detail streams
// (0 luma, 1 blue difference, 2 red difference).
#pragma once

#include <array>
#include <cstdint>

namespace binsrv {

inline constexpr int kPiconCodeBits = 12;
inline constexpr int kPiconEndSymbol = 256;
// A decode-table entry of the end symbol; every other entry is symbol x 256 + code length.
inline constexpr std::uint16_t kPiconEndEntry = 255;

struct PiconCodeTable {
  // Per symbol (0-255 and the end symbol): code length and the code, its bits reversed so that
  // the stream takes them least significant first.
  std::array<std::uint8_t, 257> length{};
  std::array<std::uint16_t, 257> code{};
  // Indexed by the next 12 bits of the stream.
  std::array<std::uint16_t, 1 << kPiconCodeBits> decode{};
};

struct PiconColourTables {
  // Encoder, 16.16 fixed point (luma carries its offset of 6 in YR).
  std::array<std::int32_t, 256> yr, yg, yb, cbr, cbg, crg, crb;
  // Decoder, indexed by the chroma byte.
  std::array<std::int32_t, 256> rcr, gcb, gcr, bcb;
};

struct PiconTables {
  PiconColourTables colour;
  std::array<PiconCodeTable, 3> codes;
};

const PiconTables& GetPiconTables();

// A code table from 256 symbol frequencies, exposed for the tests of its edge cases.
PiconCodeTable BuildPiconCodeTable(const std::array<std::uint32_t, 256>& frequencies);

// 0-255 from any sum a decoder forms.
inline std::uint8_t ClampPiconByte(int value) {
  return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

}  // namespace binsrv
