// The pause after a show's header, on the virtual clock: it lasts as long as the show's player
// says, to the millisecond, and not the sum of its 10 ms looks at the stop; the first picture is
// loaded during it and fades in when it ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "norv/clock.h"
#include "norv/test_support.h"
#include "play/show_player.h"
#include "recording_engine.h"
#include "test_paths.h"
#include "win/timing.h"

namespace tellarion {
namespace {

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

class QuietHost final : public PlayHost {
 public:
  void QueueReport(HRESULT, const char*, const std::string&) override {}
  void ReportError(HRESULT, const char*, const std::string&) override {}
  bool SelectStoryboardItem(int) override { return true; }
  bool StoryboardIconSize(int* width, int* height) override {
    *width = 80;
    *height = 60;
    return true;
  }
  bool FullSizeIcon() override { return false; }
};

// Plays a show of the one picture at `path`.
bool PlayOnePicture(ShowPlayer& player, const std::filesystem::path& path) {
  std::list<ShowObject> items;
  ShowObject picture(test::WinPath(path).c_str());
  picture.type = kContentPicture;
  items.push_back(picture);
  ShowObject show;
  PlayRequest request;
  request.items = &items;
  request.show_object = &show;
  return player.PlayShowObjects(request);
}

TEST(ShowHeaderPauseTest, LastsWhatThePlayerSays) {
  ASSERT_TRUE(g_virtual && norv::clock::is_virtual());
  const auto folder = norv::test::fresh_dir("header-pause");
  test::WriteBytes(folder / "a.jpg", "x");
  for (int pause : {0, 7, 25, 1000}) {
    SCOPED_TRACE(pause);
    test::RecordingEngine engine;
    QuietHost host;
    ShowPlayer player{&engine, &host};
    player.set_header_pause_ms(pause);
    const std::int64_t before = norv::clock::now_ns();
    ASSERT_TRUE(PlayOnePicture(player, folder / "a.jpg"));
    // The recording engine takes no time: all the play's time is the pause.
    EXPECT_EQ(norv::clock::now_ns() - before, std::int64_t(pause) * 1'000'000);
  }
}

// A picture's load that takes time is made while the header pauses, since the pause shows
// nothing new: the fade-in, the first step the show puts on screen, starts when the pause ends
// (or when a load longer than the pause ends), and the commands keep their order.
TEST(ShowHeaderPauseTest, TheFirstPictureLoadsDuringThePauseAndFadesInWhenItEnds) {
  ASSERT_TRUE(g_virtual && norv::clock::is_virtual());
  const auto folder = norv::test::fresh_dir("header-load");
  test::WriteBytes(folder / "a.jpg", "x");
  struct Case {
    const char* what;
    const char* picture;
    int load_ms;
    const char* shown_by;  // the first command that changes the screen
    int shown_at_ms;       // after the header's first command
    std::vector<std::string> first_commands;
  };
  const Case cases[] = {
      {"a load shorter than the pause", "a.jpg", 40, "cmdEffectsFadeFromColor", 1000,
       {"cmdGraphicsSetBackgroundColor(0,0,0)", "CommandLine(PrintStatus)", "cmdGraphicsLoadFile(a.jpg,0,0.5,0.5,0,->,1)",
        "cmdEffectsFadeFromColor(1,0,0,0,1.25)"}},
      {"a load longer than the pause", "a.jpg", 1500, "cmdEffectsFadeFromColor", 1500,
       {"cmdGraphicsSetBackgroundColor(0,0,0)", "CommandLine(PrintStatus)", "cmdGraphicsLoadFile(a.jpg,0,0.5,0.5,0,->,1)",
        "cmdEffectsFadeFromColor(1,0,0,0,1.25)"}},
      {"a missing picture: nothing to load, black at the pause's end", "gone.jpg", 40, "cmdEffectsCutToColor", 1000,
       {"cmdGraphicsSetBackgroundColor(0,0,0)", "CommandLine(PrintStatus)", "cmdEffectsCutToColor(0,0,0)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::RecordingEngine engine;
    std::map<std::string, std::int64_t> first_at;
    engine.on_command = [&](const std::string& line) {
      const std::string name = line.substr(0, line.find('('));
      first_at.try_emplace(name, norv::clock::now_ns());
      if (name == "cmdGraphicsLoadFile") Sleep(DWORD(c.load_ms));
    };
    QuietHost host;
    ShowPlayer player{&engine, &host};
    player.set_is_player(true);
    ASSERT_TRUE(PlayOnePicture(player, folder / c.picture));
    const std::vector<std::string> lines = engine.lines();
    ASSERT_GE(lines.size(), c.first_commands.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + std::ptrdiff_t(c.first_commands.size())),
              c.first_commands);
    ASSERT_TRUE(first_at.contains(c.shown_by));
    EXPECT_EQ(first_at[c.shown_by] - first_at["cmdGraphicsSetBackgroundColor"],
              std::int64_t(c.shown_at_ms) * 1'000'000);
  }
}

}  // namespace
}  // namespace tellarion
