// A fade asked to take a given time takes it on the virtual clock, even though the machine could
// write every level in a fraction of it: the captured frames of its levels span the time asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/ddraw_test.h"
#include "fades/fade_context.h"
#include "fades/fade_tables.h"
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
  };
  // The levels and shares the estimate gives on a fast machine: the fewest levels at the smallest
  // share, and the unmeasured 14 levels a second at the whole field.
  const Case cases[] = {
      {"cross-fade, 32 levels at 1 %", true, false, 32, 1, 1.25},
      {"fade to a colour, 17 levels at 100 %", false, false, 17, 100, 1.25},
      {"fade from a colour, 2 levels", false, true, 2, 100, 0.5},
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
    // The flip of picture A, then one frame per level.
    const std::vector<double> times = FrameTimes(folder);
    ASSERT_EQ(times.size(), c.levels + 1);
    EXPECT_NEAR(times.back() - times[1], c.seconds, 2 * kField);
  }
}

}  // namespace
}  // namespace vireo
