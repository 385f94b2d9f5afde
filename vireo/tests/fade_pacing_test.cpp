// A fade asked to take a given time takes it on the virtual clock, even though the machine could
// write every level in a fraction of it: the captured frames of its levels span the time asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/clock.h"
#include "norv/ddraw_test.h"
#include "norv/desktop_test.h"
#include "fades/fade_context.h"
#include "fades/fade_tables.h"
#include "fades/fade_waits.h"
#include "fades/fades.h"
#include "norv/test_support.h"
#include "support/fade_screen.h"

namespace vireo {
namespace {

namespace fs = std::filesystem;

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

constexpr double kField = 1.0 / 60;

// The times of the captured frames in seconds, in the order shown ("flip-<n>-<microseconds>.png").
std::vector<double> FrameTimes(const fs::path& folder) {
  norv::ddraw::wait_for_captured_frames();
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  std::vector<double> times;
  for (const std::string& name : names) times.push_back(std::stod(name.substr(name.rfind('-') + 1)) / 1e6);
  return times;
}

TEST(FadePacingTest, CapturedLevelsSpanTheRequestedTime) {
  ASSERT_TRUE(g_virtual);
  struct Case {
    const char* what;
    bool cross, fromColour;
    std::uint32_t levels, cpuPercent;
    double seconds;
    bool slicesSeen;  // a level is written in slices that blanks fall between
  };
  // The levels and shares the estimate gives on a fast machine: the fewest levels at the smallest
  // share, and the unmeasured 14 levels a second at the whole field.
  const Case cases[] = {
      {"cross-fade, 32 levels at 1 %", true, false, 32, 1, 1.25, true},
      {"fade to a colour, 17 levels at 100 %", false, false, 17, 100, 1.25, false},
      {"fade from a colour, 2 levels", false, true, 2, 100, 0.5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = norv::test::fresh_dir("pacing");
    ASSERT_EQ(setenv("NORV_CAPTURE", folder.string().c_str(), 1), 0);
    {
      test::FullScreen screen(16);
      ASSERT_TRUE(screen.ok());
      SetFadeContext(test::FadeContextOf(screen));
      ASSERT_TRUE(screen.Show(0));
      const RECT all{0, 0, 640, 480};
      const int done =
          c.cross ? CrossFade(screen.picture(0), screen.picture(1), all, POINT{0, 0}, POINT{0, 0}, c.levels,
                              c.cpuPercent, nullptr, c.seconds)
                  : ColorFade(screen.picture(1), 0x00336699, c.fromColour, all, POINT{0, 0}, c.levels, c.cpuPercent,
                              nullptr, c.seconds);
      ASSERT_EQ(done, 1);
      SetFadeContext(FadeContext{});
    }
    unsetenv("NORV_CAPTURE");
    FreeAllFadeLuts();
    FreeAllRandomLuts();
    // The flip of picture A, then one frame per level; a level written in slices over several
    // fields is also seen part-written at the blanks that fall between its slices.
    const std::vector<double> times = FrameTimes(folder);
    if (c.slicesSeen) {
      ASSERT_GT(times.size(), c.levels + 1);
    } else {
      ASSERT_EQ(times.size(), c.levels + 1);
    }
    // From the first frame the fade shows to the last whole level.
    EXPECT_NEAR(times.back() - times[1], c.seconds, 2 * kField);
  }
}

// A show's fade-in writes each level into the screen in slices of its share of each field; the
// screen shows what the slices wrote at every blank that falls between them, not only each whole
// level, and the fade is first seen at the blank after its first slice.
TEST(FadePacingTest, AFadeInIsSeenWithinAFieldOfItsFirstSlice) {
  ASSERT_TRUE(g_virtual);
  const fs::path folder = norv::test::fresh_dir("fade-in");
  ASSERT_EQ(setenv("NORV_CAPTURE", folder.string().c_str(), 1), 0);
  FadeStats stats;
  std::int64_t started = 0;
  {
    test::FullScreen screen(16);
    ASSERT_TRUE(screen.ok());
    SetFadeContext(test::FadeContextOf(screen));
    started = norv::clock::now_ns();
    // From black, as a show fades its first picture in: the levels and share of a fast machine.
    ASSERT_EQ(ColorFade(screen.picture(1), 0, true, RECT{0, 0, 640, 480}, POINT{0, 0}, 32, 1, &stats, 1.25), 1);
    SetFadeContext(FadeContext{});
  }
  unsetenv("NORV_CAPTURE");
  FreeAllFadeLuts();
  FreeAllRandomLuts();
  norv::ddraw::wait_for_captured_frames();
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path());
  std::sort(names.begin(), names.end());
  double firstShown = -1;
  for (const fs::path& name : names) {
    norv::desktop::Image image;
    ASSERT_TRUE(norv::desktop::load_png(name, &image));
    if (std::any_of(image.pixels.begin(), image.pixels.end(), [](std::uint32_t pixel) { return pixel != 0; })) {
      const std::string stem = name.stem().string();
      firstShown = std::stod(stem.substr(stem.rfind('-') + 1)) / 1e6;
      break;
    }
  }
  ASSERT_GE(firstShown, 0) << "no frame shows the picture";
  // The levels begin when the set-up is done; the first slice follows the fade's first short
  // sleep (3 ms), and the next blank shows it.
  const double levelsBegin = double(started) / 1e9 + stats.setupSeconds;
  EXPECT_GT(firstShown, levelsBegin);
  EXPECT_LE(firstShown - levelsBegin, 0.003 + kField + 0.001);
  // Levels whose slices straddle a blank are seen part-written there too: more frames than levels.
  EXPECT_GT(names.size(), 32u);
}

}  // namespace
}  // namespace vireo
