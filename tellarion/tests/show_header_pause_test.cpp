// The pause after a show's header, on the virtual clock: it lasts as long as the show's player
// says, to the millisecond, and not the sum of its 10 ms looks at the stop.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <list>
#include <string>

#include "norv/clock.h"
#include "norv/test_support.h"
#include "play/show_player.h"
#include "recording_engine.h"
#include "test_paths.h"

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
    std::list<ShowObject> items;
    ShowObject picture(test::WinPath(folder / "a.jpg").c_str());
    picture.type = kContentPicture;
    items.push_back(picture);
    ShowObject show;
    PlayRequest request;
    request.items = &items;
    request.show_object = &show;
    const std::int64_t before = norv::clock::now_ns();
    ASSERT_TRUE(player.PlayShowObjects(request));
    // The recording engine takes no time: all the play's time is the pause.
    EXPECT_EQ(norv::clock::now_ns() - before, std::int64_t(pause) * 1'000'000);
  }
}

}  // namespace
}  // namespace tellarion
