// Level statistics and the noise filter across lines.
#include <gtest/gtest.h>

#include <vector>

#include "acquire/line_filters.h"

namespace fotrixp::test {
namespace {

TEST(LevelStatisticsTest, RunningMeansSetHighAndLowAndTheHistogramTheMedian) {
  LevelStatistics levels;
  EXPECT_EQ(levels.median(), 144);
  EXPECT_EQ(levels.high(), 64);
  EXPECT_EQ(levels.low(), 224);

  // Eight lines at 100, eight at 180: the running mean climbs from 100 to 180.
  for (int i = 0; i < 8; ++i) levels.add(100);
  for (int i = 0; i < 8; ++i) levels.add(180);
  EXPECT_EQ(levels.low(), 100);
  EXPECT_EQ(levels.high(), 180);
  EXPECT_EQ(levels.median(), 100);
  levels.add(180);
  EXPECT_EQ(levels.median(), 180);

  // A single bright line moves the running mean by an eighth of its step only.
  LevelStatistics spike;
  for (int i = 0; i < 8; ++i) spike.add(80);
  spike.add(240);
  EXPECT_EQ(spike.high(), 80 + (240 - 80) / 8);
  // Out-of-range levels count at the ends.
  spike.add(-5);
  spike.add(999);
  spike.reset();
  EXPECT_EQ(spike.median(), 144);
  EXPECT_EQ(spike.high(), 64);
}

struct Lines {
  std::vector<BYTE> above, centre, below, chroma_above, chroma, chroma_below;
  explicit Lines(BYTE luma, BYTE chroma_value = 0)
      : above(914, luma), centre(914, luma), below(914, luma), chroma_above(914, chroma_value),
        chroma(914, chroma_value), chroma_below(914, chroma_value) {}
  void filter() {
    NoiseFilter filter;
    filter.filter(centre, above, below, chroma, chroma_above, chroma_below);
  }
};

TEST(NoiseFilterTest, SmallDeviationsAreSmoothedAndEdgesKept) {
  const struct {
    const char* name;
    int bump;         // added to one sample of a flat grey line
    BYTE chroma;      // chroma everywhere
    bool smoothed;
  } cases[] = {
      {"noise on grey", 4, 0, true},
      {"an edge on grey", 40, 0, false},
      {"noise within colour", 6, 60, true},
      {"an edge within colour", 12, 60, false},
  };
  for (const auto& c : cases) {
    Lines lines(120, c.chroma);
    lines.centre[400] = BYTE(120 + c.bump);
    lines.filter();
    if (c.smoothed) {
      EXPECT_LT(lines.centre[400], 120 + c.bump) << c.name;
      EXPECT_GE(lines.centre[400], 120) << c.name;
    } else {
      EXPECT_EQ(lines.centre[400], 120 + c.bump) << c.name;
    }
    // The first and last samples are never touched.
    EXPECT_EQ(lines.centre[0], 120) << c.name;
  }
}

TEST(NoiseFilterTest, AFlatLineStaysAndChromaIsAveragedVertically) {
  Lines lines(90);
  std::fill(lines.chroma_above.begin(), lines.chroma_above.end(), BYTE(std::int8_t(-40)));
  std::fill(lines.chroma.begin(), lines.chroma.end(), BYTE(20));
  std::fill(lines.chroma_below.begin(), lines.chroma_below.end(), BYTE(std::int8_t(-7)));
  lines.filter();
  EXPECT_EQ(std::count(lines.centre.begin(), lines.centre.end(), 90), 914);
  // (-40 - 7 + 40) / 4, towards zero.
  EXPECT_EQ(std::int8_t(lines.chroma[17]), -1);
}

}  // namespace
}  // namespace fotrixp::test
