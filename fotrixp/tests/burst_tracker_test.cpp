// The burst tracker: rotations by quarter cycles, matching new measurements to the average, and
// averaging them in.
#include <gtest/gtest.h>

#include "acquire/burst_tracker.h"

namespace fotrixp::test {
namespace {

TEST(BurstTrackerTest, RotationsInAndOutUndoEachOther) {
  const BurstVector v{0.6, -0.8};
  for (int phase = -4; phase < 8; ++phase) {
    const BurstVector back = RotateOut(RotateIn(v, phase), phase);
    EXPECT_DOUBLE_EQ(back.x, v.x) << phase;
    EXPECT_DOUBLE_EQ(back.y, v.y) << phase;
  }
  // A quarter turn in: (x, y) -> (y, -x).
  EXPECT_DOUBLE_EQ(RotateIn(v, 1).x, -0.8);
  EXPECT_DOUBLE_EQ(RotateIn(v, 1).y, -0.6);
}

TEST(BurstTrackerTest, TheFirstMeasurementIsTakenAsItIs) {
  BurstTracker tracker;
  EXPECT_FALSE(tracker.has_measurement());
  tracker.update({0.0, 1.0}, 1.1, 0, 0);
  EXPECT_TRUE(tracker.has_measurement());
  EXPECT_DOUBLE_EQ(tracker.average().y, 1.0);
  EXPECT_DOUBLE_EQ(tracker.gain(), 1.1);
}

TEST(BurstTrackerTest, MatchingMeasurementsAreAveragedAndTheSwitchFollowed) {
  const struct {
    const char* name;
    BurstVector second;
    bool alternation;
    bool restarted;
  } cases[] = {
      {"the same burst", {0.05, 0.98}, true, false},
      {"a quarter turn one way (the switch on)", {-0.98, 0.0}, true, false},
      {"a quarter turn the other way (the switch off)", {0.98, 0.02}, false, false},
      {"a half turn early on", {0.0, -1.0}, false, true},
  };
  for (const auto& c : cases) {
    BurstTracker tracker;
    tracker.update({0.0, 1.0}, 1.0, 0, 0);
    tracker.update(c.second, 1.0, 0, 0);
    EXPECT_EQ(tracker.alternation(), c.alternation) << c.name;
    EXPECT_EQ(tracker.restarted(), c.restarted) << c.name;
    if (!c.restarted) {
      // Turned back onto the average before it is averaged in: the average hardly moves.
      EXPECT_NEAR(tracker.average().x, 0.0, 0.07) << c.name;
      EXPECT_NEAR(tracker.average().y, 1.0, 0.07) << c.name;
    }
  }
}

TEST(BurstTrackerTest, ASettledTrackerTurnsEveryMeasurementOntoItsAverage) {
  BurstTracker tracker;
  for (int i = 0; i < 6; ++i) tracker.update({0.0, 1.0}, 1.0, 0, 0);
  ASSERT_EQ(tracker.count(), 6);
  // Far from every rotation but the half turn: taken as the half turn.
  tracker.update({0.1, -0.9}, 1.0, 0, 0);
  EXPECT_FALSE(tracker.restarted());
  EXPECT_NEAR(tracker.average().y, 1.0, 0.02);
  EXPECT_NEAR(tracker.average().x, 0.0, 0.02);
  // A zero gain (no burst) moves nothing.
  const BurstVector before = tracker.average();
  tracker.update({1.0, 0.0}, 0.0, 0, 0);
  EXPECT_DOUBLE_EQ(tracker.average().x, before.x);
  EXPECT_DOUBLE_EQ(tracker.average().y, before.y);
}

TEST(BurstTrackerTest, SamplingPhaseStepsRotateTheMeasurementIn) {
  BurstTracker tracker;
  tracker.update({0.0, 1.0}, 1.0, 0, 0);
  // The next line's sampling is a quarter cycle on: the same burst measures turned, and the
  // tracker turns it back.
  const BurstVector turned = RotateOut({0.0, 1.0}, 1);
  tracker.update(turned, 1.0, 1, 0);
  EXPECT_FALSE(tracker.restarted());
  EXPECT_NEAR(tracker.average().y, 1.0, 1e-9);
  // The same burst again: the PAL switch is on for this line, and the vector to demodulate with
  // is the line's own a quarter turn back.
  ASSERT_TRUE(tracker.alternation());
  const BurstVector back = RotateOut(turned, -1);
  EXPECT_NEAR(tracker.demodulation_vector().x, back.x, 1e-9);
  EXPECT_NEAR(tracker.demodulation_vector().y, back.y, 1e-9);
  // Next line, a quarter on again, the switch off: the line's own vector.
  const BurstVector turned_twice = RotateOut({0.0, 1.0}, 2);
  tracker.update(turned_twice, 1.0, 1, 0);
  ASSERT_FALSE(tracker.alternation());
  EXPECT_NEAR(tracker.demodulation_vector().x, turned_twice.x, 1e-9);
  EXPECT_NEAR(tracker.demodulation_vector().y, turned_twice.y, 1e-9);
}

TEST(BurstTrackerTest, NoVectorBeforeTheFirstMeasurement) {
  BurstTracker tracker;
  EXPECT_EQ(tracker.demodulation_vector().x, 0.0);
  EXPECT_EQ(tracker.demodulation_vector().y, 0.0);
}

}  // namespace
}  // namespace fotrixp::test
