// The strips' layouts, scroll range, slot lookup, item operations, pictures and shading on the
// real raster object, display and picture library.
#include <cstring>
#include <thread>

#include "mainwindow/main_commands.h"
#include "storyboard_fixture.h"

namespace tellarion::app::test {
namespace {

// Drives both strips of the fixture through their public calls, then reads the result back from
// three places: the control's own state, the positions and sources of its sprites in the display,
// and the bytes of its pictures. AddItems puts each file into the show and the storyboard alike,
// which keeps their indexes equal where a test uses both. SetUp gives each test empty strips, and
// a test that needs a new pair, or another Config folder, calls MakeStrips again. The clock
// variable is set during static initialisation, before a test body can start a slide.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

using GeometryTest = StoryboardTest;

TEST_F(GeometryTest, LayoutsGiveTheirConstantsAndVisibleCounts) {
  // The fixture's rectangles hold left, top, width and height. The storyboard is 544 wide, which
  // takes five whole pitches of 102, and the tile's 72 take one of 66.
  EXPECT_EQ(board_->visible_count(), 5);
  EXPECT_EQ(tile_->visible_count(), 1);
  EXPECT_EQ(board_->layout().pitch, 102);
  EXPECT_EQ(tile_->layout().pitch, 66);
  EXPECT_EQ(board_->GetPictureWidth(), 96);
  EXPECT_EQ(board_->GetPictureHeight(), 72);
  EXPECT_EQ(tile_->GetPictureWidth(), 64);
  EXPECT_EQ(tile_->GetPictureHeight(), 48);
  EXPECT_EQ(tile_->GetGap(), 2);
  EXPECT_EQ(board_->GetRowGap(), 3);
  EXPECT_EQ(board_->GetReserved1(), 0);
  // The width is rounded up to a multiple of 4, also in the caller's record.
  RECT rect{59, 130, 71, 68};
  // The rectangle goes in by pointer and is written back: 71 comes out as 72, so a caller must
  // keep using its own record after the call rather than the constant it started from.
  tile_->SetWindowRect(&rect);
  EXPECT_EQ(rect.right, 72);
  EXPECT_EQ(tile_->rect().right, 72);
}

TEST_F(GeometryTest, ScrollRangeFollowsTheItems) {
  AddItems(3);
  EXPECT_EQ(board_->MaxScrollOffset(), 0);
  EXPECT_EQ(board_->ScrollOffset(), 0);
  AddItems(7);
  ASSERT_EQ(board_->GetCount(), 10);
  // Ten pitches of 102 take 1020 pixels, 476 more than the strip's width of 544, so a range of 583
  // lets the strip scroll 107 pixels past the last slot. Three items take 306 and leave nothing to
  // scroll.
  EXPECT_EQ(board_->MaxScrollOffset(), 583);
  board_->SetScrollFraction(1.0, false);
  EXPECT_EQ(board_->ScrollOffset(), 583);
  // 583 / 102 is 5.7: an item partly scrolled out on the left still counts as the first visible
  // one.
  EXPECT_EQ(board_->first_visible(), 5);
  board_->SetScrollFraction(0.5, false);
  // Half of 583 is 291.5, and the fraction is cut off, not rounded up.
  EXPECT_EQ(board_->ScrollOffset(), 291);
}

TEST_F(GeometryTest, IndexAtPointWithAndWithoutOffsets) {
  AddItems(3);
  struct Case {
    int client_x;
    bool offsets;
    int index;
  } cases[] = {
      {48 + 250, false, 2}, {10, false, 0}, {48 + 2000, false, 3}, {48 + 250, true, 2},
      {10, true, 0},        {48 + 2000, true, 3}, {48 + 101, true, 0}, {48 + 103, true, 1},
  };
  // The strip starts at client x 48, so 48 + 250 is content x 250 and falls in slot 2, while 101
  // and 103 lie on either side of the border at 102. A point left of the strip gives 0, and one
  // past the items gives the count, 3, which is an insertion place and not an item.
  for (const Case& c : cases) {
    const POINT client{c.client_x, 40};
    EXPECT_EQ(board_->IndexAtPoint(&client, c.offsets, false), c.index) << c.client_x << " " << c.offsets;
    // The last argument tells that the point is in screen coordinates, so the same place given
    // either way has to find the same index.
    const POINT screen = Screen(c.client_x, 40);
    EXPECT_EQ(board_->IndexAtPoint(&screen, c.offsets, true), c.index) << c.client_x;
  }
  EXPECT_EQ(board_->IndexAtPoint(nullptr, true, true), 0);
  // An item that stands displaced by a gap is found where it stands.
  board_->OpenGapFrom(1, false, false, false);
  // The gap moves item 1 from content x 102 to 204. The point is at content x 254: with offsets it
  // hits the displaced item 1, without them it is plain slot 254 / 102 = 2.
  const POINT over_second{48 + 102 + 102 + 50, 40};
  EXPECT_EQ(board_->IndexAtPoint(&over_second, true, false), 1);
  EXPECT_EQ(board_->IndexAtPoint(&over_second, false, false), 2);
}

TEST_F(GeometryTest, InsertPastTheEndAppendsAndRefusesBadArguments) {
  AddItems(3);
  ContentIconRecord icon{};
  RecordingHost(&record_).GetContentIcon("x", 2, &icon);
  EXPECT_TRUE(board_->InsertItem(&icon, "late", 1000));
  EXPECT_EQ(board_->ItemAt(3)->name, "late");
  // A missing name and a negative index are refused, and so is index 4 for replacing and removing,
  // because with four items it is one past the last. Only insertion takes an index beyond the end.
  EXPECT_FALSE(board_->InsertItem(&icon, nullptr, 0));
  EXPECT_FALSE(board_->InsertItem(&icon, "negative", -1));
  EXPECT_FALSE(board_->ReplaceItem(&icon, "none", 4));
  EXPECT_FALSE(board_->RemoveItem(4, false, true));
  EXPECT_EQ(board_->GetCount(), 4);
  // Inserting in the middle slides the later items, which end in their own slots at rest.
  EXPECT_TRUE(board_->InsertItem(&icon, "middle", 1));
  EXPECT_EQ(StripItems(*board_), (Lines{"item0.bmp", "middle", "item1.bmp", "item2.bmp", "late"}));
  for (int i = 0; i < board_->GetCount(); ++i) {
    WmxSpriteInfoEx info{};
    // The display's sprite position and the item's own offset are kept apart, so both are checked.
    // Item 2, for example, rests at 48 + 2 * 102 + 5 = 257 with offset 0.
    ASSERT_EQ(record_.wmx->GetSpriteInfoEx(board_->ItemAt(i)->picture_sprite, &info), S_OK);
    EXPECT_EQ(info.left, 48 + i * 102 + 5) << i;
    EXPECT_EQ(board_->ItemAt(i)->current_offset, 0);
  }
  EXPECT_EQ(board_->gap_state(), kGapClosed);
  // The icon's buffer stays with the caller: one buffer served both insertions and is freed once,
  // while the items made from it are still in the strip.
  record_.zxr->FreeBuffer(icon.bits);
}

TEST_F(GeometryTest, ShowTileTakesOneItemOnlyAtTheStartAndNeverReplaces) {
  ContentIconRecord icon{};
  RecordingHost(&record_).GetContentIcon("show", 1, &icon);
  // Any index on the empty tile means its one slot; a second item finds it taken.
  EXPECT_TRUE(tile_->InsertItem(&icon, "first", 1));
  EXPECT_EQ(tile_->ItemAt(0)->name, "first");
  EXPECT_FALSE(tile_->InsertItem(&icon, "again", 0));
  EXPECT_FALSE(tile_->InsertItem(&icon, "again", 1));
  EXPECT_FALSE(tile_->ReplaceItem(&icon, "other", 0));
  // The call is made on the storyboard but changes the tile, which it can reach through the host's
  // record. Unlike InsertItem and ReplaceItem, it puts a new item in the place of the one already
  // there.
  EXPECT_TRUE(board_->SetShowTile(&icon, "fresh"));
  ASSERT_EQ(tile_->GetCount(), 1);
  EXPECT_EQ(tile_->ItemAt(0)->name, "fresh");
  // Without a picture the default show icon stands for the show.
  EXPECT_TRUE(tile_->SetShowTile(nullptr, "plain"));
  ASSERT_EQ(tile_->GetCount(), 1);
  EXPECT_NE(tile_->ItemAt(0)->normal.bits, nullptr);
  record_.zxr->FreeBuffer(icon.bits);
}

// A picture whose pixel (x, y) is distinct, as 24-bit rows of `width` x 3 bytes.
std::vector<BYTE> Pattern(int width, int height) {
  std::vector<BYTE> pixels(std::size_t(width) * std::size_t(height) * 3u);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      BYTE* p = &pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3u];
      // At 96 x 72 the largest values are 190, 213 and 166, so nothing wraps, and the first two
      // bytes alone tell x and y. A shifted row, a wrong stride or swapped channels would
      // therefore show in a comparison.
      p[0] = BYTE(x * 2), p[1] = BYTE(y * 3), p[2] = BYTE(x + y);
    }
  return pixels;
}

// Walks the rows by the picture's stride and takes width * 3 bytes of each, leaving out row
// padding, so that the result compares directly with tightly packed pixels.
std::vector<BYTE> Bytes(const ContentIconRecord& picture) {
  std::vector<BYTE> bytes;
  for (int y = 0; y < picture.height; ++y)
    bytes.insert(bytes.end(), picture.bits + std::ptrdiff_t(y) * picture.stride,
                 picture.bits + std::ptrdiff_t(y) * picture.stride + picture.width * 3);
  return bytes;
}

TEST_F(GeometryTest, PicturesAreCopiedAtTheirSizeAndResizedOtherwise) {
  struct Case {
    bool tile;
    int width;
    int height;
    bool resized;
  } cases[] = {{false, 96, 72, false}, {false, 64, 48, true}, {true, 96, 72, true}, {true, 64, 48, false}};
  for (const Case& c : cases) {
    // New strips for each case: the tile holds a single item, so its second case would otherwise
    // be refused.
    MakeStrips();
    StoryboardCtrl& strip = c.tile ? *tile_ : *board_;
    std::vector<BYTE> pixels = Pattern(c.width, c.height);
    const ContentIconRecord picture{pixels.data(), 1, c.width * 3, c.width, c.height};
    ASSERT_TRUE(strip.InsertItem(&picture, "p", 0));
    const ContentIconRecord& normal = strip.ItemAt(0)->normal;
    const int w = strip.GetPictureWidth(), h = strip.GetPictureHeight();
    ASSERT_EQ(normal.width, w);
    ASSERT_EQ(normal.height, h);
    EXPECT_EQ(normal.stride, w * 3);
    std::vector<BYTE> expected;
    if (!c.resized) {
      expected = pixels;
    } else {
      BYTE* resized = nullptr;
      // The expected bytes come from the raster object's own resize with the same sizes, so the
      // test holds the strip to that call's result and not to a stored picture.
      ASSERT_EQ(record_.zxr->ResizeImage24(pixels.data(), &resized, c.width * 3, c.width, c.height, w, h, 0), S_OK);
      expected.assign(resized, resized + std::size_t(w) * std::size_t(h) * 3u);
      record_.zxr->FreeBuffer(resized);
    }
    EXPECT_EQ(Bytes(normal), expected) << c.tile << " " << c.width;
  }
}

TEST_F(GeometryTest, ShadingChangesExactlyTheListedRowsAndColumns) {
  const std::vector<BYTE> flat(96u * 72u * 3u, 128);
  for (bool raised : {false, true}) {
    std::vector<BYTE> bits = flat;
    if (raised)
      board_->ShadeRaised(bits.data(), 288, 0, 0, 96, 72);
    else
      board_->ShadeSunken(bits.data(), 288, 0, 0, 96, 72);
    for (int y = 0; y < 72; ++y)
      for (int x = 0; x < 96; ++x) {
        // Each step is clamped on its own, so the expectation applies them in the same order.
        int value = 128;
        // The index is the distance from the edge: the outermost row or column changes by 72, the
        // fifth by 8. Sunken darkens top and left; raised lightens those and darkens bottom and
        // right. The raised top-left pixel goes 128, 200, then 272 held at 255, while the
        // top-right one goes up to 200 and back to 128.
        const int steps[5] = {72, 48, 32, 16, 8};
        if (!raised) {
          if (y < 5) value = std::clamp(value - steps[y], 0, 255);
          if (x < 5) value = std::clamp(value - steps[x], 0, 255);
        } else {
          if (y < 5) value = std::clamp(value + steps[y], 0, 255);
          if (y >= 67) value = std::clamp(value - steps[71 - y], 0, 255);
          if (x >= 91) value = std::clamp(value - steps[95 - x], 0, 255);
          if (x < 5) value = std::clamp(value + steps[x], 0, 255);
        }
        ASSERT_EQ(bits[(std::size_t(y) * 96 + std::size_t(x)) * 3], value) << raised << " " << x << "," << y;
        ASSERT_EQ(bits[(std::size_t(y) * 96 + std::size_t(x)) * 3 + 2], value);
      }
  }
  // The top-left pixel of a sunken picture is darkened by 72 twice.
  std::vector<BYTE> bright(96u * 72u * 3u, 200);
  board_->ShadeSunken(bright.data(), 288, 0, 0, 96, 72);
  EXPECT_EQ(bright[0], 200 - 72 - 72);
  // Only rows and columns 0 to 4 are shaded, so pixel (5, 5) is the first on the diagonal to keep
  // its 200.
  EXPECT_EQ(bright[(5u * 96u + 5u) * 3u], 200);
}

TEST_F(GeometryTest, CellPicturesComeFromConfigAtTheirSizes) {
  for (StoryboardCtrl* strip : {board_.get(), tile_.get()}) {
    for (int i = 0; i < kCellPictureCount; ++i) {
      const ContentIconRecord& cell = strip->cell_picture(CellPicture(i));
      ASSERT_NE(cell.bits, nullptr) << CellPictureFile(CellPicture(i), strip->show_tile_layout());
      EXPECT_EQ(cell.width, strip->GetPictureWidth());
      // Relies on the order of the enumeration: the values before kImageEmptyDown are audio cells,
      // 11 pixels high in both layouts, and the rest have the height of a picture.
      EXPECT_EQ(cell.height, i < kImageEmptyDown ? 11 : strip->GetPictureHeight());
    }
  }
}

TEST_F(GeometryTest, AudioCellShowsNoSoundPresentOrMissingAndChecksTheStatusOnce) {
  const std::string sound = Content("voice.wav");
  AddItems(4);
  show_->GetObject(1)->SetStringProperty(property::kSoundFilename, sound.c_str());
  const std::string folder = tellarion::test::WinPath(folder_);
  show_->GetObject(2)->SetStringProperty(property::kSoundFilename, (folder + "\\gone.wav").c_str());
  // A path that ends in a backslash names no file, so item 3 has to look like item 0, which has no
  // sound at all, and not like a missing one.
  show_->GetObject(3)->SetStringProperty(property::kSoundFilename, (folder + "\\").c_str());
  // Puts the kept status back to unknown, so that the first UpdateAudioCell below has to look for
  // the file.
  for (int i = 0; i < 4; ++i) show_->GetObject(i)->sound_file_status = kStatusUnknown;
  // Finds which cell picture a sprite shows by comparing buffer addresses, not pixels. This works
  // because the audio sprite's source is the strip's own cell buffer; -1 means it is none of them.
  auto shown = [&](int index) {
    WmxSpriteInfoEx info{};
    record_.wmx->GetSpriteInfoEx(board_->ItemAt(index)->audio_sprite, &info);
    for (int i = 0; i < kCellPictureCount; ++i)
      if (board_->cell_picture(CellPicture(i)).bits == info.source.bits) return i;
    return -1;
  };
  for (int i = 0; i < 4; ++i) board_->UpdateAudioCell(i);
  EXPECT_EQ(shown(0), kAudioEmptyUp);
  EXPECT_EQ(shown(1), kAudioFullUp);
  EXPECT_EQ(shown(2), kAudioMissingUp);
  EXPECT_EQ(shown(3), kAudioEmptyUp);
  // The status checked once is kept: the file arriving later changes nothing.
  Content("gone.wav");
  board_->UpdateAudioCell(2);
  EXPECT_EQ(shown(2), kAudioMissingUp);
  // Selection changes only the up or down half of the choice; full or missing still follows the
  // kept status. Selecting item 2 afterwards lets item 1's cell up again.
  board_->Select(1, false, true, true);
  EXPECT_EQ(shown(1), kAudioFullDown);
  board_->Select(2, false, true, true);
  EXPECT_EQ(shown(2), kAudioMissingDown);
  EXPECT_EQ(shown(1), kAudioFullUp);
}

// A cell picture of the wrong size (with rows that need padding) and a glow of the wrong size do
// not reach the raster's size-less copies: the cell is resized, the glow left out.
TEST_F(GeometryTest, OddSizedCellPictureIsResizedAndOddGlowIsLeftOut) {
  // A private program folder, so that the odd pictures never touch the build's Config, which the
  // other tests read.
  const fs::path program = folder_ / "program";
  fs::create_directories(program / "Config");
  for (bool tile : {false, true})
    for (int i = 0; i < kCellPictureCount; ++i) {
      std::string name = CellPictureFile(CellPicture(i), tile);
      name = name.substr(name.find('\\') + 1);
      fs::copy_file(norv::test::bin_dir() / "Config" / name, program / "Config" / name,
                    fs::copy_options::overwrite_existing);
    }
  auto colour = [](int x, int y) { return std::uint32_t((x * 2) << 16 | (y * 3) << 8 | ((x + y) & 0xFF)); };
  // A row of 97 pixels is 291 bytes, padded to 292 in the file, and both dimensions differ from
  // the storyboard's 96 x 72 by one.
  WriteBmp24(program / "Config" / "SlotImageEmptyUp.bmp", 97, 71, colour);
  WriteTga32(program / "Config" / "TLImageGlowDown.tga", 10, 10, [](int, int) { return 0xFFFF0000u; });
  // The folder must be changed before the strips are made again, as those from SetUp already hold
  // the pictures of the build's Config.
  record_.folder = tellarion::test::WinPath(program) + "\\";
  MakeStrips();

  std::vector<BYTE> top_down(97u * 71u * 3u);
  for (int y = 0; y < 71; ++y)
    for (int x = 0; x < 97; ++x) {
      const std::uint32_t c = colour(x, y);
      BYTE* p = &top_down[(std::size_t(y) * 97u + std::size_t(x)) * 3u];
      // The reference is packed top row first without padding, lowest colour byte first, while the
      // file stores its rows bottom-up and padded. Equal results thus also show that loading
      // turned the rows over and dropped the padding.
      p[0] = BYTE(c), p[1] = BYTE(c >> 8), p[2] = BYTE(c >> 16);
    }
  BYTE* reference = nullptr;
  ASSERT_EQ(record_.zxr->ResizeImage24(top_down.data(), &reference, 97 * 3, 97, 71, 96, 72, 0), S_OK);
  const ContentIconRecord& cell = board_->cell_picture(kImageEmptyUp);
  ASSERT_NE(cell.bits, nullptr);
  EXPECT_EQ(Bytes(cell), std::vector<BYTE>(reference, reference + 96u * 72u * 3u));
  record_.zxr->FreeBuffer(reference);

  AddItems(1);
  ASSERT_TRUE(board_->Select(0, false, false, true));
  // The expected picture is the unshaded one with the sunken edge alone. The odd glow is opaque
  // red, so compositing even a part of it would change bytes here.
  std::vector<BYTE> plain = Bytes(board_->ItemAt(0)->normal);
  board_->ShadeSunken(plain.data(), 288, 0, 0, 96, 72);
  EXPECT_EQ(Bytes(board_->ItemAt(0)->shown), plain);
}

TEST_F(GeometryTest, GlowIsCompositedOverTheSelectedPictureAndGoesWithTheSelection) {
  AddItems(2);
  const std::vector<BYTE> plain = Bytes(board_->ItemAt(0)->shown);
  ASSERT_TRUE(board_->Select(0, false, false, true));
  EXPECT_NE(Bytes(board_->ItemAt(0)->shown), plain);
  ASSERT_TRUE(board_->Deselect());
  // An exact match means that neither shading nor glow stays behind in the shown picture, however
  // often an item is selected.
  EXPECT_EQ(Bytes(board_->ItemAt(0)->shown), plain);
}

TEST_F(GeometryTest, RemovingAndEmptyingReleaseItemsAndReset) {
  AddItems(4);
  ASSERT_TRUE(board_->RemoveItem(1, true, true));
  EXPECT_EQ(StripItems(*board_), (Lines{"item0.bmp", "item2.bmp", "item3.bmp"}));
  for (int i = 0; i < 3; ++i) {
    WmxSpriteInfoEx info{};
    ASSERT_EQ(record_.wmx->GetSpriteInfoEx(board_->ItemAt(i)->picture_sprite, &info), S_OK);
    // Each later item has moved up one slot: item2.bmp, which stood at 48 + 204 + 5 = 257, ends at
    // 155.
    EXPECT_EQ(info.left, 48 + i * 102 + 5) << i;
  }
  EXPECT_EQ(board_->gap_state(), kGapClosed);
  // Without the animated close the later items keep their places, leaving the gap.
  ASSERT_TRUE(board_->RemoveItem(0, false, true));
  EXPECT_EQ(board_->gap_state(), kGapWhole);
  // The two items left are now indexes 0 and 1 but still stand in slots 1 and 2, one pitch of 102
  // to the right of their places at rest.
  EXPECT_EQ(board_->ItemOffsets(), (std::vector<std::pair<int, int>>{{102, 102}, {102, 102}}));
  // Gives RemoveAllItems a selection to clear.
  board_->Select(1, false, false, true);
  ASSERT_TRUE(board_->RemoveAllItems());
  EXPECT_EQ(board_->GetCount(), 0);
  EXPECT_FALSE(board_->HasSelection());
  EXPECT_EQ(board_->ScrollOffset(), 0);
}

TEST_F(GeometryTest, RebuildMakesAnItemPerShowObjectWithItsIcon) {
  // The files go into the show only, so the strip stays empty until Rebuild reads the show.
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) show_->AppendFile(Content(name).c_str());
  ASSERT_TRUE(board_->Rebuild());
  EXPECT_EQ(StripItems(*board_), (Lines{"a.bmp", "b.bmp", "c.bmp"}));
  const ContentIconRecord& normal = board_->ItemAt(1)->normal;
  // The host's icon takes its colour from the file name, not from the picture in the file, so a
  // match shows that item 1 got the icon asked for under its own name.
  const std::uint32_t rgb = ColourOf(show_->GetObject(1)->main_file());
  EXPECT_EQ(normal.bits[0], BYTE(rgb));
  EXPECT_EQ(normal.bits[2], BYTE(rgb >> 16));
}

TEST_F(GeometryTest, TheShowCoreSelectsThePlayingItemOnTheInterfaceThread) {
  AddItems(3);
  StoryboardView& view = *board_;
  EXPECT_EQ(view.PiconWidth(), 96);
  EXPECT_EQ(view.PiconHeight(), 72);
  EXPECT_EQ(static_cast<StoryboardView&>(*tile_).PiconWidth(), 64);
  // With three items, index 7 is ignored and leaves nothing selected.
  view.SelectItem(7);
  EXPECT_FALSE(board_->HasSelection());
  view.SelectItem(2);
  EXPECT_TRUE(board_->HasSelection());
  EXPECT_EQ(board_->GetSelectedIndex(), 2);
  EXPECT_FALSE(board_->IsAudioCellSelected());
  // From the show-playing thread the selection is posted to the main window.
  board_->Deselect();
  std::thread player([&view] { view.SelectItem(1); });
  // Joining first makes sure the call has ended before the checks. The strip is still unselected
  // then, because the request waits in the queue of the thread that owns the window.
  player.join();
  EXPECT_FALSE(board_->HasSelection());
  MSG message{};
  // The message is taken out without being dispatched, so only the request and its index in wParam
  // are checked, not the selection it would lead to.
  ASSERT_TRUE(PeekMessageA(&message, record_.window, kMessageSelectStoryboardItem, kMessageSelectStoryboardItem,
                           PM_REMOVE));
  EXPECT_EQ(message.wParam, 1u);
}

}  // namespace
}  // namespace tellarion::app::test
