// The clock's backend table: the real clock unless NORV_CLOCK names the virtual one, and an
// unknown name stops the process with a message naming it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "clock/timeline.h"
#include "norv/clock.h"

namespace {

TEST(ClockBackends, TableListsTheRealClockThenTheVirtualOnDemand) {
  auto backends = norv::platform::clock_device::clock_backends();
  ASSERT_EQ(backends.size(), 2u);
  EXPECT_STREQ(backends[0].name, "real");
  EXPECT_FALSE(backends[0].demand_only);
  EXPECT_STREQ(backends[1].name, "virtual");
  EXPECT_TRUE(backends[1].demand_only);
  // Each backend says what it is; only the virtual one holds time still.
  EXPECT_FALSE(backends[0].create()->is_virtual());
  auto simulated = backends[1].create();
  EXPECT_TRUE(simulated->is_virtual());
  const std::int64_t start = simulated->now_locked();
  EXPECT_FALSE(simulated->passed(start + 1));
  simulated->idle_until_locked(start + 5'000'000);
  EXPECT_EQ(simulated->now_locked(), start + 5'000'000);
}

TEST(ClockBackends, UnknownNameStopsNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        setenv("NORV_CLOCK", "bogus", 1);
        norv::clock::now_ns();
      },
      "no clock \"bogus\"");
}

}  // namespace
