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
  // The same 12 bits read as up to eight whole codes before any end symbol: how many, their bits
  // in all, and their symbols, the first in the lowest byte. A count of 0: the end symbol's code
  // (or no code) comes first.
  std::array<std::uint8_t, 1 << kPiconCodeBits> runCount{};
  std::array<std::uint8_t, 1 << kPiconCodeBits> runBits{};
  std::array<std::uint64_t, 1 << kPiconCodeBits> runSymbols{};
  // The symbol whose code is the single bit 0, or -1: a run of zero bits in the stream is a run
  // of it (the flat parts of a picture, where the detail bands hold nothing but zeros).
  int zeroBitSymbol = -1;
};

struct PiconColourTables {
  // Encoder, 16.16 fixed point (luma carries its offset of 6 in YR).
  std::array<std::int32_t, 256> yr, yg, yb, cbr, cbg, crg, crb;
  // Decoder, indexed by the chroma byte.
  std::array<std::int32_t, 256> rcr, gcb, gcr, bcb;
};

// The decoder's clamp table covers the sums it forms, -256 .. 511.
inline constexpr int kPiconClampBelow = 256;

struct PiconTables {
  PiconColourTables colour;
  std::array<PiconCodeTable, 3> codes;
  // 0 below 0, 255 above 255, indexed by the sum + kPiconClampBelow.
  std::array<std::uint8_t, 768> clamp;
};

const PiconTables& GetPiconTables();

// A code table from 256 symbol frequencies, exposed for the tests of its edge cases.
PiconCodeTable BuildPiconCodeTable(const std::array<std::uint32_t, 256>& frequencies);


}  // namespace binsrv
