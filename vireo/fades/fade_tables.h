#pragma once
// The fades' precomputed tables: random pixel orders of a box (the XY table), random orders of
// its passes, the 128-row fade table of a depth and colour, and the 16-to-8 conversion for 8-bit
// play. Each kind has a current entry and a small round-robin cache keyed by what it was built for.

#include <cstdint>
#include <memory>
#include <vector>

namespace vireo {

// Six random permutations of a row's pixels, each stored twice, then zero padding up to a
// multiple of 32; for each row the start of its permutation, rotated.
struct RandomXYLut {
  int width = 0, height = 0, depth = 0;
  std::vector<std::uint16_t> x;  // pixel columns
  std::vector<std::uint32_t> y;  // per row: index into x
};

// Four random permutations of the pass starts (pixel positions k x i), each stored twice.
struct RandomPassesLut {
  int width = 0, pixelsPerPass = 0;
  int passes = 0;
  std::vector<std::uint16_t> starts;
};

// Contributions of a byte of a pixel to the blended pixel, taken as its low and as its high byte.
struct FadeLutEntry {
  std::uint16_t low;
  std::uint16_t high;
};
static_assert(sizeof(FadeLutEntry) == 4);

inline constexpr int kFadeLutRows = 128;

// Row i: table 0 weights the picture 255 - i, table 1 weights it i (the colour the rest).
struct FadeLut {
  int depth = 0;
  std::uint32_t colour = 0;  // 0x00BBGGRR
  std::vector<FadeLutEntry> entries;  // [row][table][byte]
  const FadeLutEntry* Table(int row, int table) const {
    return entries.data() + (std::size_t(row) * 2 + std::size_t(table)) * 256;
  }
};

// The level's table, weighting the picture 255 - level: the first table of row `level` up to
// 127, the second table of row 255 - level from 128. `other` is the row's other table.
struct LevelTables {
  const FadeLutEntry* picture;
  const FadeLutEntry* other;
};
LevelTables TablesForLevel(const FadeLut& lut, int level);

struct ConversionLut16to8 {
  std::uint16_t palette16[256];
  std::uint8_t nearest[65536];
};

std::unique_ptr<RandomXYLut> InitRandomXYluts(int width, int height, int depth);
std::unique_ptr<RandomPassesLut> InitRandomPassesLut(int width, int pixelsPerPass);
// Depths 15 and 16 only (null otherwise).
std::unique_ptr<FadeLut> InitFadeLut(int depth, std::uint32_t colour);
const ConversionLut16to8& ConversionLut();  // built on first use

// The current or a cached entry with the key, else built into the next round-robin slot.
const RandomXYLut* GetRandomXYLut(int width, int height, int depth);
const RandomPassesLut* GetRandomPassesLut(int width, int pixelsPerPass);
const FadeLut* GetFadeLut(int depth, std::uint32_t colour);

// Play-mode start and the duration tests: the current entries built at once.
bool CreateScreenRandomLuts(int width, int height, int depth, int pixelsPerPass);
bool CreateBlackFadeLut(int depth);
void FreeAllRandomLuts();
void FreeAllFadeLuts();

}  // namespace vireo
