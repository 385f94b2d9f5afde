// The cues of a delayed snap's countdown, played into a file: the audio device is chosen once per
// process, so these tests have one of their own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>

#include "control_snap_support.h"

namespace fotrix::test {
namespace {

// Chosen before the clock is first read.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

using ControlCountdownCues = SnapFixture;

TEST_F(ControlCountdownCues, TheCountdownsCuesEndWithTheLastStepsOwn) {
  ASSERT_TRUE(norv::test::have_tool("sox"));
  const std::filesystem::path folder = norv::test::fresh_dir("cues");
  const std::string count = (folder / "count.wav").string(), down = (folder / "down.wav").string();
  const std::string played = (folder / "played.wav").string();
  // A twentieth of a second for each step, a fifth for the last: 8820 and 35280 bytes of 16-bit
  // stereo at 44100 Hz.
  for (const auto& [file, length, tone] : {std::tuple{count, "0.05", "440"}, std::tuple{down, "0.2", "880"}})
    ASSERT_EQ(norv::test::run_tool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", file, "synth", length, "sine", tone}), 0);
  for (const auto& [cue, file] : {std::pair{"DelayCnt", count}, std::pair{"DelayDn", down}}) {
    const std::string key = std::string("AppEvents\\Schemes\\Apps\\Fotrix\\") + cue + "\\.Current";
    ASSERT_EQ(RegSetValueA(HKEY_CURRENT_USER, key.c_str(), REG_SZ, WindowsPath(file).c_str(), 0), ERROR_SUCCESS);
  }
  ASSERT_EQ(setenv("NORV_AUDIO", ("file:" + played).c_str(), 1), 0);
  CreateActive();
  ASSERT_EQ(site_.put("AutomaticSnapMode", SHORT(2)), S_OK);
  ASSERT_EQ(site_.put("DelaySnapTime", SHORT(5)), S_OK);
  ASSERT_TRUE(site_.call("Snap").as_bool());
  ASSERT_EQ(TimesOf("SnapInto", 4000).size(), 1u);
  site_.close();
  unsetenv("NORV_AUDIO");

  // "DelayCnt" at the start and with three steps, "DelayDn" with the fourth, before the picture.
  ASSERT_TRUE(std::filesystem::exists(played));
  EXPECT_EQ(std::filesystem::file_size(played), 44u + 4u * 8820u + 35280u);
}

}  // namespace
}  // namespace fotrix::test
