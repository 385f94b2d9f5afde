// Selection shared by the two strips, the fling, the gap a drag opens, and drops of every kind
// on every zone of the main window against a real show.
#include <algorithm>

#include "norv/desktop_test.h"
#include "storyboard_fixture.h"
#include "win/timing.h"

namespace tellarion::app::test {
namespace {

// Drives the storyboard strip and the show tile through clicks, grabs, key scrolling, drags and
// drops, then reads the result from the strip's items, the show's objects and the calls recorded
// at the host. Strip and show keep separate lists, so tests of drops compare both. Scrolling and
// gaps go on moving after the call that starts them returns, so settled positions are read after
// WaitForScroll or WaitForSlots. Drag and drop tests that loop build new strips and clear the show
// for each round, or a gap or selection would carry over. The initializer here sets the clock mode
// before main, ahead of every test.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

using Offsets = std::vector<std::pair<int, int>>;

class InteractionTest : public StoryboardTest {
 protected:
  // A show file listing the pictures written beside it (each present unless named "missing...").
  std::string ShowFile(const std::string& name, const Lines& pictures) {
    std::string text = "[File ID]\r\nType=Tellarion\r\nVersion=1.1\r\n\r\n[Show Object]\r\nDuration=3.0\r\n";
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // A "missing" picture gets a path in the test folder but no file behind it.
      const std::string path = pictures[i].rfind("missing", 0) == 0
                                   ? tellarion::test::WinPath(folder_ / pictures[i])
                                   : Content(pictures[i]);
      text += "\r\n[Object " + std::to_string(i) + "]\r\nFilename=" + path + "\r\nType=2\r\n";
    }
    norv::test::write_file(folder_ / name, text);
    return tellarion::test::WinPath(folder_ / name);
  }
  // Drops `name` of `kind` at client (x, y) with the icon the program would make.
  void Drop(const std::string& name, int kind, int x, int y) {
    // The icon belongs to this helper: its bits are freed through the same zxr once DropItem has
    // returned. DropItem is expected to return true even where nothing is taken, as for an unknown
    // kind or a point below the band, so callers must check the lists to learn what a drop did.
    ContentIconRecord icon{};
    RecordingHost(&record_).GetContentIcon(name.c_str(), kind, &icon);
    EXPECT_TRUE(board_->DropItem(&icon, name.c_str(), kind, x, y));
    record_.zxr->FreeBuffer(icon.bits);
  }
  // Slots are 102 pixels apart and the first starts at client x 48, so ItemX(2, 51) is 48 + 204 +
  // 51 = 303, the middle of the third slot. This holds only while the strip is not scrolled.
  static int ItemX(int index, int inside) { return 48 + index * 102 + inside; }
};

TEST_F(InteractionTest, SelectionIsOnePairSharedByBothStrips) {
  AddItems(3);
  ASSERT_TRUE(tile_->SetShowTile(nullptr, "show"));
  // Empties the call record, so that the count of CloseFloatingPanels below covers the clicks
  // alone.
  record_.Take();
  // A click on another cell of the same slot moves the selection to that cell.
  EXPECT_TRUE(board_->Select(1, false, false, true));
  EXPECT_TRUE(board_->Select(1, false, true, true));
  EXPECT_TRUE(board_->HasSelection());
  EXPECT_TRUE(board_->IsAudioCellSelected());
  // A second click on the selected cell clears it and closes the floating panels.
  EXPECT_FALSE(board_->Select(1, false, true, true));
  EXPECT_FALSE(board_->HasSelection());
  // One call over four clicks' worth of selecting: moving between cells leaves the panels open,
  // and only the click that clears the selection closes them.
  EXPECT_EQ(std::count(record_.calls.begin(), record_.calls.end(), "CloseFloatingPanels"), 1);
  // Selecting in one strip clears the other.
  EXPECT_TRUE(tile_->Select(0, false, false, true));
  EXPECT_TRUE(board_->Select(2, false, false, true));
  EXPECT_FALSE(tile_->HasSelection());
  EXPECT_TRUE(tile_->Select(0, false, true, true));
  EXPECT_FALSE(board_->HasSelection());
  // Three items make 0 to 2 the valid range, so the count itself is refused as well as -1.
  EXPECT_FALSE(board_->Select(3, false, false, true));
  EXPECT_FALSE(board_->Select(-1, false, false, true));
}

TEST_F(InteractionTest, OpenPropertyPanelFollowsTheSelectionAndKeepsAPendingNarration) {
  AddItems(2);
  record_.property_open = true;
  record_.narration_pending = true;
  EXPECT_TRUE(board_->Select(0, false, false, true));
  EXPECT_TRUE(board_->Select(1, false, true, true));
  const Lines calls = record_.Take();
  Lines wanted;
  // StopAllSounds is left out so the test does not fix how often sounds are stopped. The rest is
  // compared exactly: two selections give a single panel call, for item 1 with its audio cell, and
  // the pending narration is kept before it.
  std::copy_if(calls.begin(), calls.end(), std::back_inserter(wanted),
               [](const std::string& line) { return line != "StopAllSounds"; });
  EXPECT_EQ(wanted, (Lines{"KeepNarration", "OpenPropertyPanel(1,1,0)"}));
  EXPECT_FALSE(record_.narration_pending);
}

TEST_F(InteractionTest, AudioCellBeginsOnePixelBelowTheThreshold) {
  // The row gap is 3 and the division drops the half: 9 / 2 = 4, so the threshold is 81. The
  // comparison is strict, which leaves 81 to the picture cell and makes 82 the first audio row.
  AddItems(2);
  // The threshold is control y + H + (3 x row gap) / 2 = 5 + 72 + 4.
  struct Case {
    int y;
    bool audio;
  } cases[] = {{80, false}, {81, false}, {82, true}, {90, true}};
  for (const Case& c : cases) {
    // Rows 80 and 81 fall on the same cell. Without this the second would count as another click
    // on a selected cell, which clears the selection instead of making it.
    board_->Deselect();
    const POINT point = Screen(ItemX(1, 40), c.y);
    EXPECT_TRUE(board_->SelectAtPoint(&point, false, true)) << c.y;
    EXPECT_EQ(board_->GetSelectedIndex(), 1);
    EXPECT_EQ(board_->IsAudioCellSelected(), c.audio) << c.y;
  }
}

TEST_F(InteractionTest, FlingDistanceGrowsWithTheLastMove) {
  // Each row fits move x (|move| / 5) in whole numbers: 23 / 5 = 4 gives 92, 9 / 5 = 1 gives 9,
  // and 50 / 5 = 10 gives 500. The sign of the move carries over to the glide.
  struct Case {
    int move;
    int glide;
  } cases[] = {{23, 92}, {9, 9}, {-23, -92}, {-9, -9}, {10, 20}, {0, 0}, {50, 500}};
  for (const Case& c : cases) EXPECT_EQ(FlingDistance(c.move), c.glide) << c.move;
}

TEST_F(InteractionTest, RightButtonGrabMovesTheStripAndFlingsIt) {
  AddItems(10);
  norv::desktop::mouse_move(300, 40);
  // The message parameters are all zero, so the grab has to take its position from the desktop
  // cursor, which mouse_move sets beforehand.
  board_->BeginGrabScroll(record_.window, WM_RBUTTONDOWN, 0, 0);
  EXPECT_TRUE(board_->IsGrabScrolling());
  norv::desktop::mouse_move(277, 40);
  board_->GrabScrollMove(record_.window, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(board_->ScrollOffset(), 23);
  board_->EndGrabScroll(record_.window, WM_RBUTTONUP, 0, 0);
  EXPECT_FALSE(board_->IsGrabScrolling());
  board_->WaitForScroll();
  // Pulling the strip 23 pixels left scrolls it forward by 23, and releasing it adds the glide for
  // that last move, 92. The sum, 115, is well short of the end of a ten-item strip, so no limit
  // cuts it.
  EXPECT_EQ(board_->ScrollOffset(), 23 + 92);
}

TEST_F(InteractionTest, KeysScrollToTheEndsAndByPages) {
  AddItems(10);
  // The argument selects the distance: -1 runs to the end of the strip, -2 moves by a page, and
  // the positive 1 used last moves one slot, from 408 back to 306.
  board_->ScrollForward(-1);
  board_->WaitForScroll();
  EXPECT_EQ(board_->ScrollOffset(), 583);
  board_->ScrollBack(-1);
  board_->WaitForScroll();
  EXPECT_EQ(board_->ScrollOffset(), 0);
  board_->ScrollForward(-2);
  board_->WaitForScroll();
  // The page's last slot (first + 2 x visible - 2 = 8) becomes the last visible one.
  EXPECT_EQ(board_->ScrollOffset(), (8 - 5 + 1) * 102);
  board_->ScrollBack(1);
  board_->WaitForScroll();
  EXPECT_EQ(board_->ScrollOffset(), 3 * 102);
}

TEST_F(InteractionTest, DraggingOverAnItemOpensAGapOrAHalfGap) {
  // Near an item's left edge the pointer opens a whole gap: that item and those after it shift by
  // a full slot, 102. Over the middle, item 2 shifts by only 51 and is selected as the one to be
  // replaced, while later items still shift by 102. Each offset pair is target, then current, so
  // equal halves mean the movement has finished.
  struct Case {
    int inside;
    int hit;
    int gap_state;
    Offsets offsets;
    bool selected;
  } cases[] = {
      {20, 2, kGapWhole, {{0, 0}, {0, 0}, {102, 102}, {102, 102}, {102, 102}}, false},
      {51, 1, kGapHalf, {{0, 0}, {0, 0}, {51, 51}, {102, 102}, {102, 102}}, true},
  };
  for (const Case& c : cases) {
    MakeStrips();
    show_->ClearObjects();
    AddItems(5);
    const POINT client{ItemX(2, c.inside), 40};
    EXPECT_EQ(board_->HitTestDrop(&client), c.hit);
    ASSERT_TRUE(board_->DragMove("new.bmp", kContentPicture, client.x, client.y));
    board_->WaitForSlots();
    EXPECT_EQ(board_->gap_state(), c.gap_state) << c.inside;
    EXPECT_EQ(board_->ItemOffsets(), c.offsets) << c.inside;
    EXPECT_EQ(board_->HasSelection(), c.selected);
    if (c.selected) {
      EXPECT_EQ(board_->GetSelectedIndex(), 2);
    }
    // Leaving the band closes the gap again.
    board_->DragMove("new.bmp", kContentPicture, client.x, 300);
    board_->WaitForSlots();
    EXPECT_EQ(board_->gap_state(), kGapClosed);
    EXPECT_EQ(board_->ItemOffsets(), Offsets(5, {0, 0}));
  }
}

// The gap moves on a thread of its own while the mouse goes on: a pointer that leaves the strip
// and comes straight back finds the gap it left open again where it is, not closing under it.
TEST_F(InteractionTest, APointerBackInTheStripBeforeItsGapClosedOpensItAgain) {
  AddItems(4);
  const int x = ItemX(2, 20), y = 40;
  ASSERT_TRUE(board_->DragMove("new.bmp", kContentPicture, x, y));
  board_->WaitForSlots();
  ASSERT_EQ(board_->gap_state(), kGapWhole);
  // Out of the band (the gap starts closing) and at once back to the same place.
  board_->DragMove("new.bmp", kContentPicture, x, 300);
  // There is no wait between the two moves on purpose. A wait would let the gap finish closing,
  // and this would then test only an ordinary opening.
  board_->DragMove("new.bmp", kContentPicture, x, y);
  board_->WaitForSlots();
  EXPECT_EQ(board_->gap_state(), kGapWhole);
  EXPECT_EQ(board_->ItemOffsets(), (Offsets{{0, 0}, {0, 0}, {102, 102}, {102, 102}}));
}

TEST_F(InteractionTest, ASoundOpensNoGap) {
  AddItems(3);
  ASSERT_TRUE(board_->DragMove("voice.wav", kContentSound, ItemX(1, 20), 40));
  EXPECT_EQ(board_->gap_state(), kGapClosed);
  // Targets are compared as well as current offsets, so zero in both shows that no movement was
  // even started, and no wait is needed first.
  EXPECT_EQ(board_->ItemOffsets(), Offsets(3, {0, 0}));
}

// Drops by kind, zone and gap state; the gap comes from dragging to the same point first.
TEST_F(InteractionTest, DropsInsertReplaceLoadOrAttachByKindZoneAndGap) {
  enum Gap { kNone, kDragged };
  // The gap decides what a picture does: a whole gap takes it between items, a half gap lets it
  // replace the item, and with no gap it goes in before the item under the pointer. A show with no
  // gap replaces the item with its own pictures. The last two rows bracket the band: y 152 is
  // still inside, 153 takes nothing.
  struct Case {
    const char* what;
    int kind;
    Gap gap;
    int x;
    int y;
    Lines items;
  } cases[] = {
      {"picture into a whole gap", kContentPicture, kDragged, ItemX(2, 20), 40,
       {"item0.bmp", "item1.bmp", "new.bmp", "item2.bmp", "item3.bmp", "item4.bmp"}},
      {"picture on a half gap", kContentPicture, kDragged, ItemX(2, 51), 40,
       {"item0.bmp", "item1.bmp", "new.bmp", "item3.bmp", "item4.bmp"}},
      {"picture over an item no gap marked goes in before it", kContentPicture, kNone, ItemX(2, 51), 40,
       {"item0.bmp", "item1.bmp", "new.bmp", "item2.bmp", "item3.bmp", "item4.bmp"}},
      {"picture past the end", kContentPicture, kNone, ItemX(5, 30), 40,
       {"item0.bmp", "item1.bmp", "item2.bmp", "item3.bmp", "item4.bmp", "new.bmp"}},
      {"show on an item", kContentShow, kNone, ItemX(1, 50), 40,
       {"item0.bmp", "x.bmp", "y.bmp", "item2.bmp", "item3.bmp", "item4.bmp"}},
      {"show into a gap", kContentShow, kDragged, ItemX(2, 20), 40,
       {"item0.bmp", "item1.bmp", "x.bmp", "y.bmp", "item2.bmp", "item3.bmp", "item4.bmp"}},
      {"unknown file", kContentUnknown, kNone, ItemX(2, 51), 40,
       {"item0.bmp", "item1.bmp", "item2.bmp", "item3.bmp", "item4.bmp"}},
      {"picture at the band's edge", kContentPicture, kNone, ItemX(5, 30), 5 + (3 * 98) / 2,
       {"item0.bmp", "item1.bmp", "item2.bmp", "item3.bmp", "item4.bmp", "new.bmp"}},
      {"picture a pixel below the band", kContentPicture, kNone, ItemX(5, 30), 5 + (3 * 98) / 2 + 1,
       {"item0.bmp", "item1.bmp", "item2.bmp", "item3.bmp", "item4.bmp"}},
  };
  for (const Case& c : cases) {
    MakeStrips();
    show_->ClearObjects();
    AddItems(5);
    const std::string name = c.kind == kContentShow      ? ShowFile("dropped.tlv", {"x.bmp", "y.bmp"})
                             : c.kind == kContentUnknown ? Content("new.xyz")
                                                         : Content("new.bmp");
    // The drop follows without WaitForSlots, so it can meet a gap that is still opening. The
    // outcome must depend on the gap the drag chose, not on whether the items have arrived.
    if (c.gap == kDragged) board_->DragMove(name.c_str(), c.kind, c.x, c.y);
    Drop(name, c.kind, c.x, c.y);
    EXPECT_EQ(ShowItems(), c.items) << c.what;
    EXPECT_EQ(StripItems(*board_), c.items) << c.what;
    EXPECT_EQ(board_->gap_state(), kGapClosed) << c.what;
  }
}

TEST_F(InteractionTest, AnUnreadableShowDroppedOnAnItemLeavesTheItem) {
  AddItems(3);
  const std::string missing = tellarion::test::WinPath(folder_ / "gone.tlv");
  // A readable show dropped at this spot replaces item 1, so the item may be given up only once
  // the load has succeeded.
  Drop(missing, kContentShow, ItemX(1, 50), 40);
  EXPECT_EQ(ShowItems(), (Lines{"item0.bmp", "item1.bmp", "item2.bmp"}));
  EXPECT_EQ(StripItems(*board_), (Lines{"item0.bmp", "item1.bmp", "item2.bmp"}));
}

TEST_F(InteractionTest, ASoundAttachesToTheItemUnderTheCursorOrTheLast) {
  AddItems(3);
  const std::string sound = Content("voice.wav");
  record_.Take();
  Drop(sound, kContentSound, ItemX(1, 50), 40);
  // Slot 4 lies beyond the three items, whose last slot ends at x 354, so this sound goes to the
  // last item, index 2.
  Drop(sound, kContentSound, ItemX(4, 50), 40);
  for (int i : {1, 2}) {
    std::string attached;
    ASSERT_TRUE(show_->GetObject(i)->GetStringProperty(property::kSoundFilename, &attached));
    EXPECT_EQ(attached, sound) << i;
    EXPECT_EQ(show_->GetObject(i)->sound_file_status, kStatusPresent);
  }
  std::string none;
  show_->GetObject(0)->GetStringProperty(property::kSoundFilename, &none);
  EXPECT_EQ(none, "");
  // On the show tile the sound becomes the show's background music.
  Drop(sound, kContentSound, 80, 150);
  EXPECT_EQ(show_->GetShowObject()->sound_file, sound);
  const Lines calls = record_.Take();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "MarkShowModified"), calls.end());
}

TEST_F(InteractionTest, AShowDroppedOnTheShowTileLoadsAndPointsAtItsMissingFile) {
  AddItems(2);
  const std::string dropped = ShowFile("other.tlv", {"x.bmp", "missing.bmp", "y.bmp"});
  record_.Take();
  Drop(dropped, kContentShow, 80, 150);
  EXPECT_EQ(ShowItems(), (Lines{"x.bmp", "missing.bmp", "y.bmp"}));
  EXPECT_EQ(StripItems(*board_), (Lines{"x.bmp", "missing.bmp", "y.bmp"}));
  ASSERT_EQ(tile_->GetCount(), 1);
  EXPECT_EQ(tile_->ItemAt(0)->name, dropped);
  const Lines calls = record_.Take();
  // Every element is a std::string because the type of a braced list in a range-for is deduced
  // only when all its elements agree. The calls are looked up one by one, so their order is left
  // open.
  for (const std::string& wanted : {"SetShowPath(" + dropped + ")", std::string("InitializePackagePanel"),
                                    std::string("ReportError(E8110001,StoryboardCtrl::DropItem)"),
                                    std::string("OpenPropertyPanel(1,0,0)")})
    EXPECT_NE(std::find(calls.begin(), calls.end(), wanted), calls.end()) << wanted;
  EXPECT_TRUE(board_->HasSelection());
  EXPECT_EQ(board_->GetSelectedIndex(), 1);
  EXPECT_FALSE(board_->IsAudioCellSelected());
}

TEST_F(InteractionTest, ItemDraggedFromTheStripGoesIntoTheGapOrBackToItsPlace) {
  for (bool into_gap : {true, false}) {
    MakeStrips();
    show_->ClearObjects();
    AddItems(4);
    // The program cuts the dragged item when the drag begins and leaves its slot open.
    ASSERT_TRUE(board_->Cut(1));
    ASSERT_TRUE(board_->RemoveItem(1, false, false));
    ASSERT_TRUE(board_->OpenGapAt(1));
    record_.drag_from_storyboard = true;
    const std::string name = tellarion::test::WinPath(folder_ / "item1.bmp");
    int x = ItemX(1, 50), y = 40;
    if (into_gap) {
      Drop(name, kContentPicture, x, y);
    } else {
      // Dragged away from the strip: the gap closes, and the drop sends the item back.
      board_->DragMove(name.c_str(), kContentPicture, 300, 400);
      board_->WaitForSlots();
      EXPECT_EQ(board_->gap_state(), kGapClosed);
      // This point is outside the band, yet because the drag began in the storyboard the item
      // returns to index 1, where it was cut. Both rounds must end with the same four items.
      Drop(name, kContentPicture, 300, 400);
    }
    EXPECT_EQ(ShowItems(), (Lines{"item0.bmp", "item1.bmp", "item2.bmp", "item3.bmp"})) << into_gap;
    EXPECT_EQ(StripItems(*board_), ShowItems()) << into_gap;
    EXPECT_EQ(board_->gap_state(), kGapClosed);
    for (int i = 0; i < 4; ++i) {
      WmxSpriteInfoEx info{};
      ASSERT_EQ(record_.wmx->GetSpriteInfoEx(board_->ItemAt(i)->picture_sprite, &info), S_OK);
      // The sprites are checked too, since the lists could be right while a picture still stood
      // shifted by the gap. Item 1, for example, must be at 48 + 102 + 5 = 155.
      EXPECT_EQ(info.left, 48 + i * 102 + 5) << into_gap << " " << i;
    }
    record_.drag_from_storyboard = false;
  }
}

// An item moved along the strip makes room for itself between items wherever it is dragged: over
// the middle of another item it opens a whole gap (no half gap, nothing marked to be replaced)
// and goes in there, and the other item stays.
TEST_F(InteractionTest, AnItemMovedAlongTheStripNeverTakesAnotherItemsPlace) {
  AddItems(4);
  ASSERT_TRUE(board_->Cut(0));
  ASSERT_TRUE(board_->RemoveItem(0, false, false));
  ASSERT_TRUE(board_->OpenGapAt(0));
  record_.drag_from_storyboard = true;
  const std::string name = tellarion::test::WinPath(folder_ / "item0.bmp");
  // With item 0 cut and a gap in its place, slot 2 shows item2.bmp. A picture from outside would
  // open a half gap over its middle; the moved item goes in after it instead.
  const int x = ItemX(2, 51), y = 40;
  ASSERT_TRUE(board_->DragMove(name.c_str(), kContentPicture, x, y));
  board_->WaitForSlots();
  EXPECT_EQ(board_->gap_state(), kGapWhole);
  EXPECT_FALSE(board_->replace_mode());
  EXPECT_FALSE(board_->HasSelection());
  Drop(name, kContentPicture, x, y);
  record_.drag_from_storyboard = false;
  const Lines moved{"item1.bmp", "item2.bmp", "item0.bmp", "item3.bmp"};
  EXPECT_EQ(ShowItems(), moved);
  EXPECT_EQ(StripItems(*board_), moved);
  EXPECT_EQ(board_->gap_state(), kGapClosed);
}

TEST_F(InteractionTest, ShowEditsNeedAShowAndAClipboard) {
  AddItems(3);
  EXPECT_FALSE(board_->Paste(0));
  EXPECT_FALSE(board_->ReplaceWithClipboard(0));
  EXPECT_TRUE(board_->Copy(2));
  EXPECT_TRUE(board_->Paste(0));
  EXPECT_EQ(ShowItems(), (Lines{"item2.bmp", "item0.bmp", "item1.bmp", "item2.bmp"}));
  EXPECT_FALSE(board_->Delete(9));
  // The clipboard now holds item0.bmp in place of the earlier copy, which is why the replacement
  // below puts that picture last. The cut index stays until CopyFile puts something else on the
  // clipboard and resets it to -1.
  EXPECT_TRUE(board_->Cut(1));
  EXPECT_EQ(board_->cut_index(), 1);
  EXPECT_EQ(ShowItems(), (Lines{"item2.bmp", "item1.bmp", "item2.bmp"}));
  EXPECT_TRUE(board_->ReplaceWithClipboard(2));
  EXPECT_EQ(ShowItems(), (Lines{"item2.bmp", "item1.bmp", "item0.bmp"}));
  EXPECT_TRUE(board_->CopyFile(Content("z.bmp").c_str()));
  EXPECT_EQ(board_->cut_index(), -1);
  EXPECT_TRUE(board_->ClearClipboard());
  EXPECT_EQ(board_->clipboard(), nullptr);
  board_->SetShow(nullptr);
  EXPECT_FALSE(board_->Copy(0));
  EXPECT_FALSE(board_->InsertFile(Content("w.bmp").c_str(), 0));
}

TEST_F(InteractionTest, SetObjectStringPropertyMarksTheShowModified) {
  AddItems(2);
  // Adding items may already have marked the show, so the flag is cleared first. The refused
  // indexes, 2 for a show of two and -1, must leave it clear.
  program_->set_show_modified(false);
  EXPECT_FALSE(show_->SetObjectStringProperty(2, property::kSoundFilename, "a.wav"));
  EXPECT_FALSE(show_->SetObjectStringProperty(-1, property::kSoundFilename, "a.wav"));
  EXPECT_FALSE(program_->show_modified());
  EXPECT_TRUE(show_->SetObjectStringProperty(1, property::kSoundFilename, "a.wav"));
  EXPECT_TRUE(program_->show_modified());
}

}  // namespace
}  // namespace tellarion::app::test
