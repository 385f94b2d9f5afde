// The scroll animator's thread beside the user-interface thread's redraws, selections and drops,
// and beside a painter composing the display under the display lock as the program's paints do;
// the slot animator's thread beside a drag's moves over the strip, which open, move and close its
// gaps, and beside the drops that end them. Run under ThreadSanitizer as well.
#include "storyboard_fixture.h"
#include "strip_painter.h"
#include "win/timing.h"

namespace tellarion::app::test {
namespace {

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

using StoryboardThreads = StoryboardTest;

TEST_F(StoryboardThreads, GlidesRedrawsSelectionsAndDropsTogether) {
  AddItems(12);
  StripPainter painter(record_.lock, record_.wmx, RECT{48, 5, 592, 103});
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
  painter.Stop();
  // A drop lands past the end or over an item (which takes nothing without a gap): the strip and
  // the show agree either way.
  EXPECT_GE(board_->GetCount(), 12);
  EXPECT_LE(board_->GetCount(), 12 + kRounds);
  EXPECT_EQ(StripItems(*board_), ShowItems());
  EXPECT_FALSE(board_->IsScrollAnimating());
  EXPECT_GE(board_->ScrollOffset(), 0);
  EXPECT_LE(board_->ScrollOffset(), board_->MaxScrollOffset());
}

using SlotAnimationThreads = StoryboardTest;

TEST_F(SlotAnimationThreads, GapsMoveUnderADragWhileTheWindowGoesOn) {
  AddItems(8);
  StripPainter painter(record_.lock, record_.wmx, RECT{48, 5, 592, 103});
  const std::string picture = Content("dragged.bmp");
  constexpr int kDrags = 6;
  for (int drag = 0; drag < kDrags; ++drag) {
    // Across the items and back, over their edges and their middles, now and then out of the
    // band and past the strip's ends, each move while the gap of the one before may still move.
    for (int step = 0; step < 24; ++step) {
      const int x = 48 + ((step * 37 + drag * 13) % 560) - 10;
      const int y = step % 9 == 8 ? 300 : 40;
      board_->DragMove(picture.c_str(), kContentPicture, x, y);
      board_->InvalidateItemSprites(record_.wmx);
      if (step % 5 == 0) Sleep(15);
      if (step % 7 == 0) board_->Redraw();
      const POINT at{x, y};
      EXPECT_LE(board_->IndexAtPoint(&at, true, false), board_->GetCount());
    }
    ContentIconRecord icon{};
    RecordingHost(&record_).GetContentIcon(picture.c_str(), kContentPicture, &icon);
    board_->DropItem(&icon, picture.c_str(), kContentPicture, 48 + (drag * 97) % 500, 40);
    record_.zxr->FreeBuffer(icon.bits);
    EXPECT_FALSE(board_->IsSlotAnimating());
  }
  board_->DragMove(picture.c_str(), kContentPicture, 48 + 150, 40);
  board_->CloseGap(true);
  board_->WaitForSlots();
  board_->StopScrollAnimation();
  board_->WaitForScroll();
  painter.Stop();
  // Every drop put the picture in (or on an item); the strip and the show agree, and nothing is
  // left on its way.
  EXPECT_GE(board_->GetCount(), 8);
  EXPECT_LE(board_->GetCount(), 8 + kDrags);
  EXPECT_EQ(StripItems(*board_), ShowItems());
  EXPECT_FALSE(board_->IsSlotAnimating());
  EXPECT_EQ(board_->gap_state(), kGapClosed);
  for (const auto& [target, current] : board_->ItemOffsets()) EXPECT_EQ(target, current);
  EXPECT_GE(board_->ScrollOffset(), 0);
  EXPECT_LE(board_->ScrollOffset(), board_->MaxScrollOffset());
}

}  // namespace
}  // namespace tellarion::app::test
