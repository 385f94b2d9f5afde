// Relief maps: creating, filling and clearing, the shapes' entries, refused degenerate sizes,
// clipping at the map's edges, and a golden picture of every shape's tilts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ctlkit/height_map.h"
#include "look_pictures.h"

using ctlkit::IsValidEntry;
using ctlkit::NorvHeightMap;

namespace {

// Holds one reference to a height map object for the length of a test. The reference is taken
// straight after creation, and the destructor gives back that same one, so a test must not keep
// the pointer beyond its Map.
struct Map {
  Map() {
    HRESULT hr = S_OK;
    object = static_cast<NorvHeightMap*>(NorvHeightMap::CreateObject(nullptr, &hr));
    object->NonDelegatingAddRef();
  }
  ~Map() { object->NonDelegatingRelease(); }
  NorvHeightMap* operator->() const { return object; }
  // Returns a copy of the cells, so a test can take the contents before a call and compare them
  // afterwards. Comparing through the object's own pointer would only compare the buffer with
  // itself.
  std::vector<std::uint16_t> cells() const {
    std::vector<std::uint16_t> copy(std::size_t(object->width()) * std::size_t(object->height()));
    std::copy_n(object->cells(), copy.size(), copy.begin());
    return copy;
  }
  NorvHeightMap* object;
};

TEST(HeightMap, FillAndClear) {
  Map map;
  EXPECT_EQ(map->Create(4, 3), 0);
  EXPECT_EQ(map->FillLevel(0, 0, 4, 3), 0);
  // An entry packs two tilts of five bits, each stored with 16 added: the row tilt above, the
  // column tilt below. Level ground is therefore 16 * 32 + 16 = 528, while 0 marks an empty cell.
  for (auto cell : map.cells()) EXPECT_EQ(cell, 528);
  // The rectangle runs past the right and bottom edges and is cut to columns 1 to 3 and rows 1 to
  // 2, which gives the six empty cells counted below.
  EXPECT_EQ(map->ClearRect(1, 1, 10, 10), 0);
  int zero = 0;
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(map->at(x, y), (x >= 1 && y >= 1) ? 0 : 528);
      zero += map->at(x, y) == 0;
    }
  }
  EXPECT_EQ(zero, 6);
  // A result of 1 means that nothing of the rectangle fell on the map. Column 4 is the first one
  // past a width of 4, and a rectangle at -3 with size 3 ends just before column 0.
  EXPECT_EQ(map->FillLevel(4, 0, 2, 2), 1);    // beside the map
  EXPECT_EQ(map->ClearRect(-3, -3, 3, 3), 1);  // above and to the left
}

TEST(HeightMap, EmptyMapMissesEveryShape) {
  Map map;
  EXPECT_EQ(map->FillLevel(0, 0, 4, 4), 1);
  EXPECT_EQ(map->AddBulb(0, 0, 10, 10), 1);
  // A negative width is accepted, but it leaves a map without cells, so the next shape misses it
  // as it did before any Create.
  EXPECT_EQ(map->Create(-1, 5), 0);
  EXPECT_EQ(map->AddBulb(0, 0, 10, 10), 1);
}

TEST(HeightMap, BulbTiltsOutwardsSymmetrically) {
  Map map;
  map->Create(21, 21);
  EXPECT_EQ(map->AddBulb(0, 0, 21, 21), 0);
  EXPECT_EQ(map->at(10, 10), 528);
  // a = b = 9: the leftmost cell of the middle row has nx = (15 * -9 - 4) / 9 = -15.
  EXPECT_EQ(map->at(1, 10), 528 - 15);
  EXPECT_EQ(map->at(19, 10), 528 + 15);
  // The topmost cell of the middle column tilts by -15 in the row field, so 15 * 32 = 480 comes
  // off and 48 remains, whose column field is still the level 16.
  EXPECT_EQ(map->at(10, 1), 528 - 15 * 32);
  EXPECT_EQ(map->at(0, 10), 0);  // outside the ellipse
  for (int y = 0; y < 21; ++y) {
    for (int x = 0; x < 21; ++x) {
      const int e = map->at(x, y), m = map->at(20 - x, y);
      if (e != 0) {
        // Mirrored cells must have opposite column tilts. An empty mirror cell would decode to -16
        // and ask for +16 here, which five bits cannot hold, so this also proves that both sides
        // are filled.
        EXPECT_EQ((e & 31) - 16, -((m & 31) - 16)) << x << "," << y;
      }
    }
  }
}

// Each rectangle lies inside the 12 x 12 map, so the result 1 comes from the shape's own limits
// and not from clipping. The ground is levelled first so that cells tilted or emptied before the
// refusal would show.
TEST(HeightMap, DegenerateShapesDrawNothing) {
  const std::vector<std::pair<const char*, std::function<HRESULT(NorvHeightMap*)>>> cases = {
      {"bulb 3x3", [](NorvHeightMap* m) { return m->AddBulb(2, 2, 3, 3); }},
      {"roll 3 high", [](NorvHeightMap* m) { return m->AddRoll(0, 0, 10, 3); }},
      {"chamfer edge 1", [](NorvHeightMap* m) { return m->AddChamfer(0, 0, 10, 10, 1); }},
      {"inset radius 0", [](NorvHeightMap* m) { return m->AddRoundInset(0, 0, 10, 10, 0, 1); }},
      {"raised radius 0", [](NorvHeightMap* m) { return m->AddRoundRaised(0, 0, 10, 10, 0, 1); }},
      {"ridge radius 1", [](NorvHeightMap* m) { return m->AddRoundRidge(0, 0, 10, 10, 1, 1); }},
      {"rosette too deep", [](NorvHeightMap* m) { return m->AddRosette(0, 0, 10, 10, 5, 40); }},
      {"ring rim 0", [](NorvHeightMap* m) { return m->AddRing(0, 0, 10, 10, 0); }},
      {"band edge 1", [](NorvHeightMap* m) { return m->AddBandBevel(0, 0, 10, 10, 1, 1); }},
      {"ripple amplitude 0", [](NorvHeightMap* m) { return m->AddRipple(0, 0, 10, 10, 0, 2); }},
      {"ripple cycles 0", [](NorvHeightMap* m) { return m->AddRipple(0, 0, 10, 10, 3, 0); }},
  };
  for (const auto& [name, add] : cases) {
    Map map;
    map->Create(12, 12);
    map->FillLevel(0, 0, 12, 12);
    const auto before = map.cells();
    EXPECT_EQ(add(map.object), 1) << name;
    EXPECT_EQ(map.cells(), before) << name;
  }
}

// Every shape, on a level ground, at (x, y) inside a 40 x 32 rectangle.
using Shape = std::function<HRESULT(NorvHeightMap*, LONG x, LONG y)>;
// The list is built on the first call and then shared. Its order fixes the tile each shape takes
// in the golden picture, so inserting or moving an entry changes that picture.
const std::vector<std::pair<std::string, Shape>>& Shapes() {
  static const std::vector<std::pair<std::string, Shape>> shapes = {
      {"bulb", [](NorvHeightMap* m, LONG x, LONG y) { return m->AddBulb(x, y, 40, 32); }},
      {"roll", [](NorvHeightMap* m, LONG x, LONG y) { return m->AddRoll(x, y, 40, 32); }},
      {"chamfer", [](NorvHeightMap* m, LONG x, LONG y) { return m->AddChamfer(x, y, 40, 32, 6); }},
      {"inset", [](NorvHeightMap* m, LONG x, LONG y) { return m->AddRoundInset(x, y, 40, 32, 10, 1); }},
      {"ridge", [](NorvHeightMap* m, LONG x, LONG y) { return m->AddRoundRidge(x, y, 40, 32, 10, 1); }},
      {"raised", [](NorvHeightMap* m, LONG x, LONG y) { return m->AddRoundRaised(x, y, 40, 32, 10, 1); }},
      {"rosette", [](NorvHeightMap* m, LONG x, LONG y) { return m->AddRosette(x, y, 40, 32, 5, 30); }},
      {"ring", [](NorvHeightMap* m, LONG x, LONG y) { return m->AddRing(x, y, 40, 32, 5); }},
      {"band", [](NorvHeightMap* m, LONG x, LONG y) { return m->AddBandBevel(x, y, 40, 32, 6, 1); }},
      {"ripple", [](NorvHeightMap* m, LONG x, LONG y) { return m->AddRipple(x, y, 40, 32, 3, 2); }},
  };
  return shapes;
}

TEST(HeightMap, ShapesHalfOutsideKeepTheirEntries) {
  for (const auto& [name, shape] : Shapes()) {
    Map whole, clipped;
    whole->Create(60, 50);
    whole->FillLevel(0, 0, 60, 50);
    clipped->Create(30, 25);
    clipped->FillLevel(0, 0, 30, 25);
    EXPECT_EQ(shape(whole.object, 10, 10), 0) << name;
    EXPECT_EQ(shape(clipped.object, -12, -9), 0) << name;
    for (int y = 0; y < 25; ++y) {
      for (int x = 0; x < 30; ++x) {
        // The clipped copy sits 22 columns and 19 rows further up and left than the whole one: 10
        // - (-12) and 10 - (-9). Equal entries show that clipping skips cells without shifting or
        // rescaling the shape.
        ASSERT_EQ(clipped->at(x, y), whole->at(x + 22, y + 19)) << name << " at " << x << "," << y;
      }
    }
    EXPECT_EQ(shape(clipped.object, 30, 0), 1) << name;  // wholly beside the map
  }
}

TEST(HeightMap, EveryCellStaysValidOrEmpty) {
  for (const auto& [name, shape] : Shapes()) {
    Map map;
    map->Create(50, 40);
    map->FillLevel(0, 0, 50, 40);
    shape(map.object, 5, 4);
    // Grain and noise go on after the shape, over tilts that may already be at the limit. Adding 1
    // to a column field of 31 without a clamp would carry into the row field.
    map->AddGrain(0, 0, 50, 40, 2);
    std::srand(7);
    map->AddNoise(0, 0, 50, 40, 3);
    for (auto cell : map.cells()) ASSERT_TRUE(cell == 0 || IsValidEntry(cell)) << name;
  }
}

TEST(HeightMap, NoiseStaysWithinItsDelta) {
  Map map;
  map->Create(40, 40);
  map->FillLevel(0, 0, 40, 40);
  std::srand(11);
  EXPECT_EQ(map->AddNoise(0, 0, 40, 40, 2), 0);
  int changed = 0;
  for (auto cell : map.cells()) {
    EXPECT_LE(std::abs((cell >> 5) - 16), 2);
    EXPECT_LE(std::abs((cell & 31) - 16), 2);
    changed += cell != 528;
  }
  // Without this check, noise that changed nothing would pass the bounds above.
  EXPECT_GT(changed, 0);
}

// A picture of the tilts: red grows with the column tilt, green with the row tilt; empty cells
// are black.
look_test::Canvas24 TiltPicture(const NorvHeightMap& map) {
  look_test::Canvas24 canvas(map.width(), map.height(), 0);
  for (int y = 0; y < map.height(); ++y) {
    for (int x = 0; x < map.width(); ++x) {
      const int e = map.at(x, y);
      if (e == 0) continue;
      // Rows are stored bottom up and padded to a multiple of four bytes, so map row 0 goes to the
      // last row of the bitmap.
      BYTE* p = canvas.bits() + std::size_t(map.height() - 1 - y) * (((map.width() * 3) + 3) & ~3) + std::size_t(x) * 3;
      p[0] = 160;
      // Five bits times 8 give at most 248, which fits a byte; a level cell comes out as 128 in
      // both green and red.
      p[1] = static_cast<BYTE>((e >> 5) * 8);
      p[2] = static_cast<BYTE>((e & 31) * 8);
    }
  }
  return canvas;
}

TEST(HeightMap, GoldenOfEveryShape) {
  Map map;
  map->Create(5 * 44, 2 * 36);
  int index = 0;
  for (const auto& [name, shape] : Shapes()) {
    // Tiles are 44 x 36 with a margin of 2, five to a row. The tenth shape, index 9, starts at 2 +
    // 4 * 44 = 178 and 2 + 1 * 36 = 38.
    const LONG x = 2 + (index % 5) * 44, y = 2 + (index / 5) * 36;
    if (name == "ripple") map->FillLevel(x, y, 40, 32);
    shape(map.object, x, y);
    ++index;
  }
  // Grain covers just the first tile of the second row, which holds the sixth shape in the list,
  // "raised".
  map->AddGrain(0, 36, 44, 36, 1);
  EXPECT_TRUE(look_test::MatchesGolden(TiltPicture(*map.object), "height_map_shapes"));
}

}  // namespace
