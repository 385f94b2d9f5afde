// The display's backend table: SDL when it can start, else the headless desktop; a name that
// is not in the table stops the process with a message naming it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "display/display.h"

namespace {

TEST(DisplayBackends, TableListsSdlThenHeadless) {
  auto backends = norv::platform::display::display_backends();
  ASSERT_EQ(backends.size(), 2u);
  EXPECT_STREQ(backends[0].name, "sdl");
  EXPECT_STREQ(backends[1].name, "headless");
  EXPECT_STREQ(backends[1].create()->name(), "headless");
}

TEST(DisplayBackends, UnknownNameStopsNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        setenv("NORV_DISPLAY", "bogus", 1);
        norv::platform::display::current();
      },
      "no display \"bogus\"");
}

}  // namespace
