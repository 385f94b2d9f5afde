// The player in chooser mode with the real engine, headless on the virtual clock, in this
// process: the chooser is answered with a show of two flat pictures, the show plays, the chooser
// comes back and is cancelled. Every item's picture is held on the screen in turn, the first
// included.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "program/player_program.h"
#include "support/chooser_run.h"
#include "support/played_show.h"
#include "win/user.h"

namespace tellarionplayer {
namespace {

namespace fs = std::filesystem;

const bool g_headless = [] {
  return setenv("NORV_DISPLAY", "headless", 1) == 0 && setenv("NORV_CLOCK", "virtual", 1) == 0 &&
         setenv("NORV_AUDIO", "null", 1) == 0;
}();

TEST(RealEngineChooserTest, AShowChosenInTheChooserShowsEveryPictureFromTheFirst) {
  ASSERT_TRUE(g_headless);
  const fs::path folder = norv::test::fresh_dir("real-engine-chooser");
  const fs::path player = folder / "Player";
  fs::create_directories(player);
  ASSERT_TRUE(test::InstallPlayer(player));
  const fs::path content = folder / "Content";
  const std::vector<test::FlatPicture> items{{0xc03020, 1.0, nullptr}, {0x20a040, 1.0, nullptr}};
  const fs::path show = test::WriteFlatShow(content / "Shows", items, nullptr);

  ASSERT_TRUE(test::SetContentFolder(content));

  const fs::path frames = folder / "frames";
  ASSERT_EQ(setenv("NORV_CAPTURE", frames.string().c_str(), 1), 0);
  // The show first; the chooser that comes back after it is cancelled.
  const test::ChooserRun run = test::RunChooserMode(player, {show.filename().string()});
  unsetenv("NORV_CAPTURE");
  EXPECT_FALSE(run.run) << "the chooser was cancelled";
  EXPECT_EQ(run.choosers, 2);
  for (const std::string& other : run.others) ADD_FAILURE() << "unexpected dialog or message: " << other;

  const std::vector<test::Hold> holds = test::Holds(test::CapturedFrames(frames));
  // One hold per picture, then the black of the end of play.
  ASSERT_GE(holds.size(), items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_TRUE(test::FrameIsFlatColour(holds[i].file, items[i].rgb, 12)) << "item " << i;
    EXPECT_GE(holds[i].seconds(), items[i].duration - 0.02) << "item " << i;
  }
}

}  // namespace
}  // namespace tellarionplayer
