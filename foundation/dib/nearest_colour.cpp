// Nearest-colour lookup in the fixed palette. Instead of searching all 256 entries, the colour
// cube is cut into 8 x 8 x 8 cells; each cell keeps the few entries that can be nearest to some
// point inside it, so a lookup compares only those. The cell lists are exact: an entry is kept
// when its smallest distance to the cell does not exceed the largest distance from the cell to
// the entry that is best in the worst case, which no nearest entry can exceed.
#include "foundation/nearest_colour.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace norv::foundation {
namespace {

constexpr std::array<PaletteRgb, 256> kPalette{{
    {0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0},
    {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
    {192, 220, 192}, {164, 200, 240}, {4, 4, 4}, {8, 8, 8},
    {12, 12, 12}, {17, 17, 17}, {22, 22, 22}, {28, 28, 28},
    {34, 34, 34}, {41, 41, 41}, {85, 85, 85}, {77, 77, 77},
    {66, 66, 66}, {57, 57, 57}, {129, 129, 129}, {129, 0, 0},
    {0, 129, 0}, {129, 129, 0}, {0, 0, 129}, {129, 0, 129},
    {0, 129, 129}, {51, 0, 0}, {102, 0, 0}, {153, 0, 0},
    {204, 0, 0}, {0, 51, 0}, {51, 51, 0}, {102, 51, 0},
    {153, 51, 0}, {204, 51, 0}, {255, 51, 0}, {0, 102, 0},
    {51, 102, 0}, {102, 102, 0}, {153, 102, 0}, {204, 102, 0},
    {255, 102, 0}, {0, 153, 0}, {51, 153, 0}, {102, 153, 0},
    {153, 153, 0}, {204, 153, 0}, {255, 153, 0}, {0, 204, 0},
    {51, 204, 0}, {102, 204, 0}, {153, 204, 0}, {204, 204, 0},
    {255, 204, 0}, {102, 255, 0}, {153, 255, 0}, {204, 255, 0},
    {0, 0, 51}, {51, 0, 51}, {102, 0, 51}, {153, 0, 51},
    {204, 0, 51}, {255, 0, 51}, {0, 51, 51}, {51, 51, 51},
    {102, 51, 51}, {153, 51, 51}, {204, 51, 51}, {255, 51, 51},
    {0, 102, 51}, {51, 102, 51}, {102, 102, 51}, {153, 102, 51},
    {204, 102, 51}, {255, 102, 51}, {0, 153, 51}, {51, 153, 51},
    {102, 153, 51}, {153, 153, 51}, {204, 153, 51}, {255, 153, 51},
    {0, 204, 51}, {51, 204, 51}, {102, 204, 51}, {153, 204, 51},
    {204, 204, 51}, {255, 204, 51}, {51, 255, 51}, {102, 255, 51},
    {153, 255, 51}, {204, 255, 51}, {255, 255, 51}, {0, 0, 102},
    {51, 0, 102}, {102, 0, 102}, {153, 0, 102}, {204, 0, 102},
    {255, 0, 102}, {0, 51, 102}, {51, 51, 102}, {102, 51, 102},
    {153, 51, 102}, {204, 51, 102}, {255, 51, 102}, {0, 102, 102},
    {51, 102, 102}, {102, 102, 102}, {153, 102, 102}, {204, 102, 102},
    {0, 153, 102}, {51, 153, 102}, {102, 153, 102}, {153, 153, 102},
    {204, 153, 102}, {255, 153, 102}, {0, 204, 102}, {51, 204, 102},
    {153, 204, 102}, {204, 204, 102}, {255, 204, 102}, {0, 255, 102},
    {51, 255, 102}, {153, 255, 102}, {204, 255, 102}, {255, 0, 204},
    {204, 0, 255}, {0, 153, 153}, {153, 51, 153}, {153, 0, 153},
    {204, 0, 153}, {0, 0, 153}, {51, 51, 153}, {102, 0, 153},
    {204, 51, 153}, {255, 0, 153}, {0, 102, 153}, {51, 102, 153},
    {102, 51, 153}, {153, 102, 153}, {204, 102, 153}, {255, 51, 153},
    {51, 153, 153}, {102, 153, 153}, {153, 153, 153}, {204, 153, 153},
    {255, 153, 153}, {0, 204, 153}, {51, 204, 153}, {102, 204, 102},
    {153, 204, 153}, {204, 204, 153}, {255, 204, 153}, {0, 255, 153},
    {51, 255, 153}, {102, 204, 153}, {153, 255, 153}, {204, 255, 153},
    {255, 255, 153}, {0, 0, 204}, {51, 0, 153}, {102, 0, 204},
    {153, 0, 204}, {204, 0, 204}, {0, 51, 153}, {51, 51, 204},
    {102, 51, 204}, {153, 51, 204}, {204, 51, 204}, {255, 51, 204},
    {0, 102, 204}, {51, 102, 204}, {102, 102, 153}, {153, 102, 204},
    {204, 102, 204}, {255, 102, 153}, {0, 153, 204}, {51, 153, 204},
    {102, 153, 204}, {153, 153, 204}, {204, 153, 204}, {255, 153, 204},
    {0, 204, 204}, {51, 204, 204}, {102, 204, 204}, {153, 204, 204},
    {204, 204, 204}, {255, 204, 204}, {0, 255, 204}, {51, 255, 204},
    {102, 255, 153}, {153, 255, 204}, {204, 255, 204}, {255, 255, 204},
    {51, 0, 204}, {102, 0, 255}, {153, 0, 255}, {0, 51, 204},
    {51, 51, 255}, {102, 51, 255}, {153, 51, 255}, {204, 51, 255},
    {255, 51, 255}, {0, 102, 255}, {51, 102, 255}, {102, 102, 204},
    {153, 102, 255}, {204, 102, 255}, {255, 102, 204}, {0, 153, 255},
    {51, 153, 255}, {102, 153, 255}, {153, 153, 255}, {204, 153, 255},
    {255, 153, 255}, {0, 204, 255}, {51, 204, 255}, {102, 204, 255},
    {153, 204, 255}, {204, 204, 255}, {255, 204, 255}, {51, 255, 255},
    {102, 255, 204}, {153, 255, 255}, {204, 255, 255}, {255, 102, 102},
    {102, 255, 102}, {255, 255, 102}, {102, 102, 255}, {255, 102, 255},
    {102, 255, 255}, {193, 193, 193}, {95, 95, 95}, {119, 119, 119},
    {134, 134, 134}, {150, 150, 150}, {203, 203, 203}, {178, 178, 178},
    {215, 215, 215}, {221, 221, 221}, {227, 227, 227}, {234, 234, 234},
    {241, 241, 241}, {248, 248, 248}, {255, 251, 240}, {160, 160, 164},
    {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
    {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
}};

constexpr int kCellShift = 5;  // cells of 32 values per channel
constexpr int kCellsPerAxis = 256 >> kCellShift;
constexpr int kCellSize = 1 << kCellShift;

int squared_distance(const PaletteRgb& entry, int red, int green, int blue) {
  int dr = entry.red - red;
  int dg = entry.green - green;
  int db = entry.blue - blue;
  return dr * dr + dg * dg + db * db;
}

// Per channel: the distance from a value to the interval [low, high] (0 inside it), and the
// distance to the interval's farther end.
int near_gap(int value, int low, int high) { return value < low ? low - value : value > high ? value - high : 0; }
int far_gap(int value, int low, int high) { return std::max(value - low, high - value); }

class CellTable {
 public:
  CellTable() {
    for (int r = 0; r < kCellsPerAxis; ++r)
      for (int g = 0; g < kCellsPerAxis; ++g)
        for (int b = 0; b < kCellsPerAxis; ++b) build_cell(r, g, b);
  }

  const std::vector<std::uint8_t>& candidates(int red, int green, int blue) const {
    return cells_[cell_index(red >> kCellShift, green >> kCellShift, blue >> kCellShift)];
  }

 private:
  static int cell_index(int r, int g, int b) { return (r * kCellsPerAxis + g) * kCellsPerAxis + b; }

  void build_cell(int r, int g, int b) {
    const int low[3] = {r * kCellSize, g * kCellSize, b * kCellSize};
    const int high[3] = {low[0] + kCellSize - 1, low[1] + kCellSize - 1, low[2] + kCellSize - 1};
    std::array<int, 256> nearest{};
    int bound = std::numeric_limits<int>::max();
    for (int i = 0; i < 256; ++i) {
      const PaletteRgb& e = kPalette[i];
      const int channel[3] = {e.red, e.green, e.blue};
      int near = 0;
      int far = 0;
      for (int c = 0; c < 3; ++c) {
        int n = near_gap(channel[c], low[c], high[c]);
        int f = far_gap(channel[c], low[c], high[c]);
        near += n * n;
        far += f * f;
      }
      nearest[i] = near;
      bound = std::min(bound, far);
    }
    auto& list = cells_[cell_index(r, g, b)];
    for (int i = 0; i < 256; ++i)
      if (nearest[i] <= bound) list.push_back(static_cast<std::uint8_t>(i));
  }

  std::array<std::vector<std::uint8_t>, kCellsPerAxis * kCellsPerAxis * kCellsPerAxis> cells_;
};

const CellTable& cell_table() {
  static const CellTable table;
  return table;
}

unsigned nearest_index(int red, int green, int blue) {
  int best_index = 0;
  int best = std::numeric_limits<int>::max();
  // Candidates are in index order; a later one must be strictly closer to win.
  for (std::uint8_t i : cell_table().candidates(red, green, blue)) {
    int d = squared_distance(kPalette[i], red, green, blue);
    if (d < best) {
      best = d;
      best_index = i;
    }
  }
  return static_cast<unsigned>(best_index);
}

}  // namespace

const std::array<PaletteRgb, 256>& FixedPalette() { return kPalette; }

}  // namespace norv::foundation

unsigned MatchPaletteColour(const std::uint8_t* bgr) {
  // Black maps to entry 0, so the cache starts valid. It is per thread, so callers on several
  // threads never see each other's pixel.
  struct Cache {
    std::uint32_t pixel = 0;
    unsigned index = 0;
  };
  thread_local Cache cache;
  std::uint32_t pixel = std::uint32_t(bgr[0]) | (std::uint32_t(bgr[1]) << 8) | (std::uint32_t(bgr[2]) << 16);
  if (pixel == cache.pixel) return cache.index;
  cache.pixel = pixel;
  cache.index = norv::foundation::nearest_index(bgr[2], bgr[1], bgr[0]);
  return cache.index;
}
