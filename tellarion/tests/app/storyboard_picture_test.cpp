// What the strips put on the headless display, against reviewed golden pictures: three items
// (one selected with its glow, one whose sound is missing), then a half gap and a full gap. The
// cells are drawn here, so the pictures depend on the composition alone.
#include "storyboard_fixture.h"

namespace tellarion::app::test {
namespace {

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

class PictureTest : public StoryboardTest {
 protected:
  void SetUp() override {
    StoryboardTest::SetUp();
    if (HasFatalFailure()) return;
    const fs::path program = folder_ / "program";
    fs::create_directories(program / "Config");
    const std::uint32_t audio[6] = {0x5A6A90, 0x3A3A44, 0x40D060, 0xE03030, 0x208040, 0x902020};
    for (bool tile : {false, true}) {
      const int w = tile ? 64 : 96, h = tile ? 48 : 72;
      for (int i = 0; i < kCellPictureCount; ++i) {
        std::string name = CellPictureFile(CellPicture(i), tile);
        name = name.substr(name.find('\\') + 1);
        const bool is_audio = i < kImageEmptyDown;
        const std::uint32_t face = is_audio ? audio[i] : 0x303038 + 0x080808 * std::uint32_t(i - kImageEmptyDown);
        WriteBmp24(program / "Config" / name, w, is_audio ? 11 : h, [face, w](int x, int) {
          return x == 0 || x == w - 1 ? 0x101010u : face;
        });
      }
      // The glow: a yellow rim whose alpha falls off over six pixels.
      WriteTga32(program / "Config" / (tile ? "ShowImageGlow.tga" : "TLImageGlowDown.tga"), w, h,
                 [w, h](int x, int y) {
                   const int edge = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
                   const std::uint32_t alpha = edge >= 6 ? 0u : std::uint32_t(255 - edge * 40);
                   return alpha << 24 | 0xFFD040u;
                 });
    }
    record_.folder = tellarion::test::WinPath(program) + "\\";
    MakeStrips();
  }

  ::testing::AssertionResult Matches(const char* golden) {
    board_->Redraw();
    tile_->Redraw();
    const norv::desktop::Image image = norv::desktop::capture_window(record_.window);
    return norv::test::matches_golden(image.pixels, image.width, image.height,
                                      std::string("tellarion/tests/golden/") + golden);
  }
};

TEST_F(PictureTest, ThreeItemsWithTheGlowAndAMissingSoundThenAHalfAndAFullGap) {
  AddItems(3);
  show_->GetObject(2)->SetStringProperty(property::kSoundFilename,
                                         (tellarion::test::WinPath(folder_) + "\\missing.wav").c_str());
  show_->GetObject(2)->sound_file_status = kStatusUnknown;
  board_->UpdateAudioCell(2);
  ASSERT_TRUE(board_->Select(1, false, false, true));
  ASSERT_TRUE(tile_->SetShowTile(nullptr, "show"));
  EXPECT_TRUE(Matches("storyboard_items.png"));
  board_->Deselect();
  // The gaps move on a thread of their own: each is let arrive before it is pictured.
  board_->DragMove("new.bmp", kContentPicture, 48 + 102 + 51, 40);
  board_->WaitForSlots();
  ASSERT_EQ(board_->gap_state(), kGapHalf);
  EXPECT_TRUE(Matches("storyboard_half_gap.png"));
  board_->DragMove("new.bmp", kContentPicture, 48 + 102 + 40, 40);
  board_->WaitForSlots();
  ASSERT_EQ(board_->gap_state(), kGapWhole);
  EXPECT_TRUE(Matches("storyboard_full_gap.png"));
}

}  // namespace
}  // namespace tellarion::app::test
