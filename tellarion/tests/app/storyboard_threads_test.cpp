// The scroll animator's thread beside the user-interface thread's redraws, selections and drops,
// and beside a painter composing the display under the display lock as the program's paints do.
// Run under ThreadSanitizer as well.
#include <atomic>
#include <thread>

#include "storyboard_fixture.h"
#include "win/timing.h"

namespace tellarion::app::test {
namespace {

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

using StoryboardThreads = StoryboardTest;

TEST_F(StoryboardThreads, GlidesRedrawsSelectionsAndDropsTogether) {
  AddItems(12);
  std::atomic<bool> painting{true};
  std::thread painter([this, &painting] {
    const RECT strip{48, 5, 592, 103};
    while (painting) {
      std::lock_guard lock(record_.lock);
      record_.wmx->InvalidateRect(&strip);
      record_.wmx->Compose();
      record_.wmx->Present();
    }
  });
  const std::string picture = Content("late.bmp");
  constexpr int kRounds = 12;
  for (int round = 0; round < kRounds; ++round) {
    if (round % 2 == 0) {
      board_->StartAutoScroll(round % 4 == 0 ? 0.1 : -0.1, 1.1, true);
    } else {
      board_->set_scroll_distance(round % 3 == 0 ? -400 : 400);
      board_->AnimateScroll(true);
    }
    Sleep(35);
    board_->Redraw();
    tile_->Redraw();
    board_->InvalidateItemSprites(record_.wmx);
    Sleep(35);
    board_->Select(round % board_->GetCount(), false, round % 2 == 1, true);
    ContentIconRecord icon{};
    RecordingHost(&record_).GetContentIcon(picture.c_str(), kContentPicture, &icon);
    board_->DropItem(&icon, picture.c_str(), kContentPicture, 48 + 540, 40);
    record_.zxr->FreeBuffer(icon.bits);
  }
  board_->StopScrollAnimation();
  board_->WaitForScroll();
  painting = false;
  painter.join();
  // A drop lands past the end or over an item (which takes nothing without a gap): the strip and
  // the show agree either way.
  EXPECT_GE(board_->GetCount(), 12);
  EXPECT_LE(board_->GetCount(), 12 + kRounds);
  EXPECT_EQ(StripItems(*board_), ShowItems());
  EXPECT_FALSE(board_->IsScrollAnimating());
  EXPECT_GE(board_->ScrollOffset(), 0);
  EXPECT_LE(board_->ScrollOffset(), board_->MaxScrollOffset());
}

}  // namespace
}  // namespace tellarion::app::test
