// The comparison of an X screenshot with a headless picture that the X checks share.
#include "norv/screen_check.h"

#include <gtest/gtest.h>

#include "norv/desktop_test.h"

namespace {

norv::desktop::Image Filled(int width, int height, std::uint32_t colour) {
  return {width, height, std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height), colour)};
}

TEST(ScreenCheck, DifferencesCountOnlyWhereAChannelIsBeyondTheTolerance) {
  struct Case {
    const char* label;
    std::uint32_t screen_colour;  // of the screen's pixel (1, 1); the rest of both pictures is 0x808080
    int tolerance;
    long differing;
  };
  // A pixel counts when some channel differs by more than the tolerance, up or down: with
  // tolerance 4 a step of 4 passes and 5 does not. It counts once, however many channels are off.
  const Case cases[] = {
      {"equal, exact", 0x808080, 0, 0},
      {"one step in blue, exact", 0x808081, 0, 1},
      {"one step in red, tolerance 1", 0x818080, 1, 0},
      {"one step down in green, tolerance 1", 0x807F80, 1, 0},
      {"two steps in green, tolerance 1", 0x808280, 1, 1},
      {"four steps in each, tolerance 4", 0x848484, 4, 0},
      {"five steps in red only, tolerance 4", 0x858080, 4, 1},
      {"far in every channel, tolerance 4", 0x000000, 4, 1},
  };
  const norv::desktop::Image headless = Filled(4, 3, 0x808080);
  for (const Case& c : cases) {
    norv::desktop::Image screen = Filled(4, 3, 0x808080);
    // Pixels are stored row by row, so (1, 1) in a picture 4 wide is index 5. With one changed
    // pixel the count can only be 0 or 1.
    screen.pixels[1 * 4 + 1] = c.screen_colour;
    EXPECT_EQ(norv::screen_check::count_differences(screen, headless, RECT{0, 0, 4, 3}, c.tolerance), c.differing)
        << c.label;
  }
}

TEST(ScreenCheck, AnAreaOutsideEitherPictureCannotBeCompared) {
  const norv::desktop::Image small = Filled(4, 3, 0);
  const norv::desktop::Image large = Filled(8, 8, 0);
  // The area must lie within both pictures, whichever is the smaller. The answer -1 keeps "cannot
  // compare" apart from 0, "no differences".
  EXPECT_EQ(norv::screen_check::count_differences(large, small, RECT{0, 0, 5, 3}), -1);
  EXPECT_EQ(norv::screen_check::count_differences(small, large, RECT{0, 0, 4, 4}), -1);
  EXPECT_EQ(norv::screen_check::count_differences(large, large, RECT{-1, 0, 2, 2}), -1);
  // Right and bottom are exclusive, so 4 by 3 just fits the small picture.
  EXPECT_EQ(norv::screen_check::count_differences(large, small, RECT{0, 0, 4, 3}), 0);
}

}  // namespace
