// The slot and scroll animators on the virtual clock: the steps of a gap, the gap state they
// leave, the ends of the scroll range, stopping a running glide, and frame logs that repeat.
#include "storyboard_fixture.h"
#include "win/timing.h"

namespace tellarion::app::test {
namespace {

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

using AnimationTest = StoryboardTest;

TEST_F(AnimationTest, SlotStepsCoverTwoThirdsOfTheRestAtLeastAPixel) {
  struct Case {
    int distance;
    int step;
  } cases[] = {{102, 68}, {34, 22}, {12, 8}, {4, 2}, {2, 1}, {1, 1}, {-3, -2}, {-1, -1}, {-51, -34}};
  for (const Case& c : cases) EXPECT_EQ(SlotStep(c.distance), c.step) << c.distance;
}

// Opens a gap before item 1 of three and returns the (item, step) of every move, with the time
// the opening took.
std::pair<std::vector<std::pair<int, int>>, DWORD> OpenGap(StoryboardCtrl& board, bool half) {
  std::vector<std::pair<int, int>> moves;
  board.set_frame_observer([&moves](int item, int step) { moves.emplace_back(item, step); });
  const DWORD start = timeGetTime();
  board.OpenGapFrom(1, true, false, half);
  const DWORD took = timeGetTime() - start;
  board.set_frame_observer(nullptr);
  return {moves, took};
}

TEST_F(AnimationTest, AGapOpensInDecreasingStepsInAboutAHundredAndFortyMilliseconds) {
  AddItems(3);
  const auto [moves, took] = OpenGap(*board_, false);
  std::vector<std::pair<int, int>> expected;
  for (int step : {68, 22, 8, 2, 1, 1})
    for (int item : {1, 2}) expected.emplace_back(item, step);
  EXPECT_EQ(moves, expected);
  // Six moving frames and one still one of 20 ms each.
  EXPECT_EQ(took, 140u);
  EXPECT_EQ(board_->gap_state(), kGapWhole);
  for (int i : {1, 2}) {
    WmxSpriteInfoEx info{};
    ASSERT_EQ(record_.wmx->GetSpriteInfoEx(board_->ItemAt(i)->picture_sprite, &info), S_OK);
    EXPECT_EQ(info.left, 48 + i * 102 + 5 + 102);
  }
}

// Asked for a thread, the gap opens on one of its own: the caller has its thread back at once
// (no time of the clock has passed for it) while the items are still on their way, and they
// arrive where they would have without the thread. The drag asks for one on every move.
TEST_F(AnimationTest, AGapAskedToOpenOnAThreadLeavesTheCallerFree) {
  AddItems(3);
  std::vector<std::pair<int, int>> moves;
  board_->set_frame_observer([&moves](int item, int step) { moves.emplace_back(item, step); });
  const DWORD start = timeGetTime();
  ASSERT_TRUE(board_->OpenGapFrom(1, true, true, false));
  EXPECT_EQ(timeGetTime() - start, 0u);
  EXPECT_TRUE(board_->IsSlotAnimating());
  board_->WaitForSlots();
  board_->set_frame_observer(nullptr);
  EXPECT_FALSE(board_->IsSlotAnimating());
  EXPECT_EQ(moves.size(), 12u);
  EXPECT_EQ(board_->gap_state(), kGapWhole);
  EXPECT_EQ(board_->ItemOffsets(), (std::vector<std::pair<int, int>>{{0, 0}, {102, 102}, {102, 102}}));

  // A drag over the last item: the move returns at once, and the half gap opens behind it.
  const DWORD moved_at = timeGetTime();
  ASSERT_TRUE(board_->DragMove("x.bmp", kContentPicture, 48 + 2 * 102 + 51, 40));
  EXPECT_EQ(timeGetTime() - moved_at, 0u);
  board_->WaitForSlots();
  EXPECT_FALSE(board_->IsSlotAnimating());
  EXPECT_TRUE(board_->IsGapOpen());
}

TEST_F(AnimationTest, AHalfGapLeavesStateOneAndClosingItLeavesNone) {
  AddItems(3);
  OpenGap(*board_, true);
  EXPECT_EQ(board_->gap_state(), kGapHalf);
  EXPECT_EQ(board_->ItemOffsets(), (std::vector<std::pair<int, int>>{{0, 0}, {51, 51}, {102, 102}}));
  EXPECT_FALSE(board_->OpenGapFrom(0, true, false, false));
  EXPECT_TRUE(board_->CloseGap(false));
  EXPECT_EQ(board_->gap_state(), kGapClosed);
  EXPECT_EQ(board_->ItemOffsets(), (std::vector<std::pair<int, int>>(3, {0, 0})));
}

TEST_F(AnimationTest, AGapAtTheEndMovesNothing) {
  AddItems(3);
  const auto [moves, took] = [&] {
    std::vector<std::pair<int, int>> seen;
    board_->set_frame_observer([&seen](int item, int step) { seen.emplace_back(item, step); });
    const DWORD start = timeGetTime();
    board_->OpenGapFrom(3, true, false, false);
    return std::make_pair(seen, timeGetTime() - start);
  }();
  EXPECT_TRUE(moves.empty());
  EXPECT_EQ(took, 0u);
  EXPECT_EQ(board_->gap_state(), kGapWhole);
  EXPECT_EQ(board_->gap_index(), 3);
}

TEST_F(AnimationTest, GlidesStopAtBothEndsOfTheScrollRange) {
  AddItems(10);
  board_->set_scroll_distance(10000);
  board_->AnimateScroll(false);
  EXPECT_EQ(board_->ScrollOffset(), 583);
  board_->set_scroll_distance(-10000);
  board_->AnimateScroll(true);
  board_->WaitForScroll();
  EXPECT_EQ(board_->ScrollOffset(), 0);
  EXPECT_FALSE(board_->IsScrollAnimating());
  EXPECT_FALSE(board_->IsBusy());
}

TEST_F(AnimationTest, AnItemInViewDoesNotScroll) {
  AddItems(10);
  EXPECT_TRUE(board_->ScrollIntoView(3, false));
  EXPECT_EQ(board_->ScrollOffset(), 0);
  EXPECT_TRUE(board_->ScrollIntoView(7, false));
  EXPECT_EQ(board_->ScrollOffset(), 3 * 102);
  EXPECT_TRUE(board_->ScrollIntoView(1, false));
  EXPECT_EQ(board_->ScrollOffset(), 102);
}

TEST_F(AnimationTest, ASecondGlideStopsTheFirstWithinAQuarterSecond) {
  AddItems(30);
  // A constant crawl towards the end, a tenth of a pitch per frame.
  EXPECT_FALSE(board_->StartAutoScroll(0.1, 1.0, true));
  Sleep(200);
  ASSERT_TRUE(board_->IsScrollAnimating());
  const int crawled = board_->ScrollOffset();
  EXPECT_GT(crawled, 0);
  EXPECT_EQ(crawled % 10, 0);
  const DWORD start = timeGetTime();
  board_->ScrollIntoView(0, true);
  EXPECT_LE(timeGetTime() - start, 250u);
  board_->WaitForScroll();
  EXPECT_EQ(board_->ScrollOffset(), 0);
  EXPECT_FALSE(board_->IsScrollAnimating());
}

TEST_F(AnimationTest, AutoScrollAcceleratesUpToTheEnd) {
  AddItems(30);
  std::vector<int> offsets;
  EXPECT_FALSE(board_->StartAutoScroll(0.1, 1.1, true));
  // Sampled between the glide's frames.
  Sleep(25);
  while (board_->IsScrollAnimating()) {
    offsets.push_back(board_->ScrollOffset());
    Sleep(50);
  }
  board_->WaitForScroll();
  EXPECT_EQ(board_->ScrollOffset(), board_->MaxScrollOffset());
  ASSERT_GT(offsets.size(), 4u);
  // Each frame's step is at least the one before.
  for (std::size_t i = 2; i < offsets.size() && offsets[i] < board_->MaxScrollOffset(); ++i)
    EXPECT_GE(offsets[i] - offsets[i - 1], offsets[i - 1] - offsets[i - 2]) << i;
}

TEST_F(AnimationTest, FrameLogsRepeatExactly) {
  auto run = [this] {
    MakeStrips();
    show_->ClearObjects();
    AddItems(6);
    std::vector<std::pair<int, int>> log;
    board_->set_frame_observer([&log](int item, int step) { log.emplace_back(item, step); });
    const POINT over{48 + 2 * 102 + 51, 40};
    // Each gap motion runs on its own thread: it is let finish before the next move.
    for (const POINT at : {over, POINT{over.x + 102, over.y}, POINT{over.x - 30, over.y}, POINT{over.x, 400}}) {
      board_->DragMove("x.bmp", kContentPicture, at.x, at.y);
      board_->WaitForSlots();
    }
    board_->set_frame_observer(nullptr);
    log.emplace_back(board_->ScrollOffset(), board_->gap_state());
    return log;
  };
  const auto first = run();
  EXPECT_GT(first.size(), 10u);
  EXPECT_EQ(run(), first);
}

}  // namespace
}  // namespace tellarion::app::test
