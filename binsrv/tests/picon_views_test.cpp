// The picture views: records of exact-size and centred, 24-bit and 32-bit pictures and drives in
// each mode, the frame, tint and shadow of PiconViewA, its free-space bar and index numbers, the
// caption beside or below the picture in PiconViewB, hit tests by caption box and opaque pixels,
// and the editing protocol with the browser's host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "binsrv/shadow_rects.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "win/timing.h"
#include "win/user_constants.h"
#include "draw_support.h"
#include "support/input_support.h"
#include "support/view_support.h"
#include "views/bin_view_base.h"

namespace binsrv {
namespace {

using test::ChildFacts;
using test::FakeFolder;
using test::FakeHost;
using test::FakeItem;
using test::HeldRecord;
using test::TestPicture;
using test::ViewUnderTest;

class PiconViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests pick children by these keys. Child 2 is a drive with 100 of 400 bytes free, child 3
    // reports sizes but is given no figures, and child 5 has a name too long for either caption
    // layout of PiconViewB.
    folder_.children[1] = ChildFacts{"garden.jpg"};
    folder_.children[2] = ChildFacts{"D:\\", BIN_INFO_NAME | BIN_INFO_FLAGS | BIN_INFO_TOTAL_BYTES | BIN_INFO_FREE_BYTES,
                                     BIN_FLAG_FOLDER, 0, 400, 100};
    folder_.children[3] = ChildFacts{"empty drive", BIN_INFO_NAME | BIN_INFO_TOTAL_BYTES | BIN_INFO_FREE_BYTES};
    folder_.children[4] = ChildFacts{"shortcut", BIN_INFO_NAME | BIN_INFO_FLAGS, BIN_FLAG_LINK};
    folder_.children[5] = ChildFacts{"a name far too long to be shown whole beside a small picon.jpg"};
  }

  test::Drawing drawing_;
  FakeFolder folder_;
  FakeHost host_;
  TestPicture link_{1, 16, 16};
  BinViewParams params_{64, 48, &link_.image, 0, 0};
};

TEST_F(PiconViewTest, ViewAPlacesExactAndCentredPicturesByMode) {
  ViewUnderTest view(CLSID_PiconViewA, drawing_.get(), &host_, &params_);
  TestPicture exact(1, 64, 48), narrow(1, 40, 48);
  struct Case {
    const char* what;
    const TestPicture& picture;
    LONG mode;
    LONG x, y;       // the picture's place
    RECT frame;      // colour B, or empty
    LONG cellWidth;  // w + 2p + d
  };
  // A picture narrower than the picon is centred: (64 - 40) / 2 = 12. Selected and drop target
  // modes add 2 pixels on each side, so that x becomes 14 and the cell 64 + 2 * 2 + 4 = 72 wide
  // instead of 68. The RECT holds x, y, width and height here. The narrow picture's frame starts
  // at 32 and is 20 high, so it ends at 52 like the full one but covers just the lower part.
  const Case cases[] = {
      {"exact normal", exact, BIN_MODE_NORMAL, 0, 0, {}, 68},
      {"exact selected", exact, BIN_MODE_SELECTED, 2, 2, {0, 0, 68, 52}, 72},
      {"exact drop target", exact, BIN_MODE_DROP_TARGET, 2, 2, {0, 0, 68, 52}, 72},
      {"narrow normal", narrow, BIN_MODE_NORMAL, 12, 0, {}, 68},
      {"narrow selected", narrow, BIN_MODE_SELECTED, 14, 2, {0, 32, 68, 20}, 72},
  };
  for (const Case& c : cases) {
    FakeItem item(&folder_, 1, c.picture.image);
    HeldRecord record;
    ASSERT_EQ(view->BuildRecord(&item, &record.record, c.mode), S_OK) << c.what;
    // The low byte of viewWord is the index of the picture's element and the next byte that of the
    // caption. A frame or shadow comes first, so the picture's index cannot be taken as 0.
    const std::size_t picture = record.record.viewWord & 0xFF;
    ASSERT_EQ(record.Kind(picture), BIN_ELEMENT_IMAGES) << c.what;
    EXPECT_EQ(record.Element<BinImageRecord>(picture).x, c.x) << c.what;
    EXPECT_EQ(record.Element<BinImageRecord>(picture).y, c.y) << c.what;
    EXPECT_EQ(record.record.width, c.cellWidth) << c.what;
    EXPECT_EQ(record.record.view, view.get());
    if (c.frame.right != 0) {
      ASSERT_EQ(record.Kind(0), BIN_ELEMENT_RECTS) << c.what;
      const auto& frame = record.Element<BinRectRecord>(0);
      EXPECT_EQ(RECT({frame.x, frame.y, frame.width, frame.height}).right, c.frame.right) << c.what;
      EXPECT_EQ(frame.y, c.frame.top) << c.what;
      EXPECT_EQ(frame.height, c.frame.bottom) << c.what;
    } else {
      EXPECT_EQ(record.Kind(0), BIN_ELEMENT_GRADIENTS) << c.what;  // the shadow
    }
  }
}

TEST_F(PiconViewTest, ViewADriveBarDarkensTheFreeShare) {
  ViewUnderTest view(CLSID_PiconViewA, drawing_.get(), &host_, &params_);
  TestPicture picture(1, 48, 48);
  struct Case {
    BinChildId child;
    LONG dark;
  };
  // The bar has 46 rows to share out, its height of 48 less 2. With 100 of 400 bytes free, 46 *
  // 100 / 400 gives 11 dark rows; the drive without figures is dark over all 46.
  for (const Case& c : {Case{2, 11}, Case{3, 46}}) {
    FakeItem item(&folder_, c.child, picture.image);
    HeldRecord record;
    ASSERT_EQ(view->BuildRecord(&item, &record.record, BIN_MODE_NORMAL), S_OK);
    // The bar comes right after the picture, and the last of its three rectangles is the dark
    // part.
    const std::size_t bar = (record.record.viewWord & 0xFF) + 1;
    ASSERT_EQ(record.Kind(bar), BIN_ELEMENT_GRADIENTS);
    ASSERT_EQ(record.record.content.elements[bar].count, 3);
    EXPECT_EQ(record.Element<BinGradientRect>(bar, 0).width, 64 / 6);
    EXPECT_EQ(record.Element<BinGradientRect>(bar, 2).height, c.dark) << c.child;
  }
}

TEST_F(PiconViewTest, ViewAIndexNumbersAndLinkMarks) {
  params_.indexNumbers = 1;
  params_.linkMarks = 1;
  ViewUnderTest view(CLSID_PiconViewA, drawing_.get(), &host_, &params_);
  TestPicture picture(1, 64, 48);
  FakeItem item(&folder_, 4, picture.image, 7);
  HeldRecord record;
  ASSERT_EQ(view->BuildRecord(&item, &record.record, BIN_MODE_NORMAL), S_OK);
  // These elements are found by counting from the end: the index number is last and the link mark
  // two places before it. The mark touches the picon's right edge, 64 - 16 = 48, and the index 7
  // is padded to three digits.
  const BinElementHeader* last = &record.record.content.elements[record.record.content.count - 1];
  ASSERT_EQ(last->kind, BIN_ELEMENT_TEXTS);
  EXPECT_STREQ(static_cast<const BinTextRecord*>(last->records)->text, "007");
  const BinElementHeader& link = record.record.content.elements[record.record.content.count - 3];
  ASSERT_EQ(link.kind, BIN_ELEMENT_IMAGES);
  EXPECT_EQ(static_cast<const BinImageRecord*>(link.records)->x, 64 - 16);
  // The drag picture: translucent, without the index number.
  HeldRecord drag;
  // Index numbers are still switched on for this view, so it is the drag mode that leaves the text
  // out.
  ASSERT_EQ(view->BuildRecord(&item, &drag.record, BIN_MODE_DRAG), S_OK);
  const std::size_t at = drag.record.viewWord & 0xFF;
  EXPECT_EQ(drag.Kind(at), BIN_ELEMENT_IMAGES_WITH_VALUE);
  EXPECT_EQ(drag.Element<BinValueImageRecord>(at).value, 160u);
  EXPECT_NE(drag.Kind(drag.record.content.count - 1), BIN_ELEMENT_TEXTS);
}

TEST_F(PiconViewTest, UnknownModeAndFailingItemsLeaveTheRecord) {
  for (const CLSID* clsid : {&CLSID_PiconViewA, &CLSID_PiconViewB}) {
    ViewUnderTest view(*clsid, drawing_.get(), &host_, &params_);
    TestPicture picture(1, 64, 48);
    FakeItem item(&folder_, 1, picture.image);
    BinCellRecord record{};
    // The 99 is a marker: a failing build that wrote to the record would change it.
    record.width = 99;
    EXPECT_EQ(view->BuildRecord(&item, &record, 4), E_FAIL);
    EXPECT_EQ(record.width, 99);
    // The item goes on failing through the calls below. BuildFirstRecord succeeds all the same and
    // leaves an empty record, with no view and no elements, so there is nothing to free.
    item.fail = true;
    EXPECT_EQ(view->BuildRecord(&item, &record, BIN_MODE_NORMAL), E_FAIL);
    FakeItem unknown(&folder_, 42, picture.image);
    EXPECT_EQ(view->BuildRecord(&unknown, &record, BIN_MODE_NORMAL), E_FAIL);
    EXPECT_EQ(record.width, 99);
    EXPECT_EQ(view->GetTipText(&item, nullptr, 0), E_FAIL);
    ASSERT_EQ(view->BuildFirstRecord(&item, &record, 0), S_OK);
    EXPECT_EQ(record.view, nullptr);
    EXPECT_EQ(record.content.elements, nullptr);
  }
}

TEST_F(PiconViewTest, HitTestsByCaptionBoxAndOpaquePixels) {
  ViewUnderTest view(CLSID_PiconViewA, drawing_.get(), &host_, &params_);
  TestPicture picture(2, 64, 48);
  // A pixel of a 32-bit picture is hit when its value is above 0x80. Both 0 and 0x80 let the point
  // through, while the untouched neighbour at (7, 5) is hit.
  picture.SetPixel32(5, 5, 0);     // transparent
  picture.SetPixel32(6, 5, 0x80);  // not above 0x80
  FakeItem item(&folder_, 1, picture.image);
  HeldRecord record;
  ASSERT_EQ(view->BuildRecord(&item, &record.record, BIN_MODE_NORMAL), S_OK);
  struct Case {
    LONG x, y, part;
  };
  // The point (10, 40) lies over the picture too, but the caption box wins. (63, 47) is the last
  // point inside 64 x 48, and x = 64 is the first column outside.
  const Case cases[] = {{5, 5, BIN_PART_NONE}, {6, 5, BIN_PART_NONE}, {7, 5, BIN_PART_PICTURE},
                        {10, 40, BIN_PART_CAPTION}, {63, 47, BIN_PART_CAPTION}, {64, 20, BIN_PART_NONE}};
  for (const Case& c : cases) {
    LONG part = -1;
    ASSERT_EQ(view->HitTest(&item, &record.record, &part, c.x, c.y), S_OK);
    EXPECT_EQ(part, c.part) << c.x << "," << c.y;
  }
}

TEST_F(PiconViewTest, ViewBCaptionBesideSmallAndBelowLargePicons) {
  struct Case {
    const char* what;
    LONG size;
    BinChildId child;
    SHORT kind;    // of the caption
    LONG x, y;     // the caption's place
    LONG cellWidth;
  };
  LONG shortWidth = 0;
  test::Drawing measure;
  {
    // The expected places depend on the text's width, so it is measured here with the caption's
    // font. If PiconViewB's font changes, this one has to follow.
    BYTE characters[BIN_CHARACTER_CODES] = {};
    measure->GetDefaultCharacterSet(characters);
    BinGlyphFont* font = nullptr;
    ASSERT_EQ(measure->CreateFont(&font, "Verdana", 15, 50, 0, characters), S_OK);
    measure->MeasureText(font, "garden.jpg", &shortWidth);
    measure->FreeFont(font);
  }
  // At size 48 the caption stands beside the picture, at x = 4 + 48 = 52 and y = (48 - 15) / 2 =
  // 16; a long name stops at a cell of 192, which leaves a box of 192 - 4 - 48 = 140. At size 64
  // it goes below, at y = 49, centred in 128 or filling it, in a cell of 132.
  const Case cases[] = {
      {"small short", 48, 1, BIN_ELEMENT_TEXTS, 0 + 4 + 48, (48 - 15) / 2, 4 + 48 + shortWidth},
      {"small long", 48, 5, BIN_ELEMENT_TEXT_BOXES, 4 + 48, (48 - 15) / 2, 192},
      {"large short", 64, 1, BIN_ELEMENT_TEXTS, (128 - shortWidth) / 2, 48 + 1, 128 + 4},
      {"large long", 64, 5, BIN_ELEMENT_TEXT_BOXES, 0, 48 + 1, 128 + 4},
  };
  for (const Case& c : cases) {
    params_.piconWidth = c.size;
    ViewUnderTest view(CLSID_PiconViewB, drawing_.get(), &host_, &params_);
    TestPicture picture(1, c.size, 48);
    FakeItem item(&folder_, c.child, picture.image);
    HeldRecord record;
    ASSERT_EQ(view->BuildRecord(&item, &record.record, BIN_MODE_NORMAL), S_OK) << c.what;
    const std::size_t caption = (record.record.viewWord >> 8) & 0xFF;
    ASSERT_EQ(record.Kind(caption), c.kind) << c.what;
    // Text boxes are read as BinTextRecord here too, which needs both record types to begin with
    // the same place fields.
    EXPECT_EQ(record.Element<BinTextRecord>(caption).x, c.x) << c.what;
    EXPECT_EQ(record.Element<BinTextRecord>(caption).y, c.y) << c.what;
    EXPECT_EQ(record.record.width, c.cellWidth) << c.what;
    if (c.kind == BIN_ELEMENT_TEXT_BOXES) {
      EXPECT_EQ(record.Element<BinTextBoxRecord>(caption).box.right, c.size < 64 ? 192 - 4 - 48 : 128) << c.what;
    }
  }
}

// The browser's part of editing: a caption click opens the editor in a rebuilt record, a second
// click changes nothing, and freeing the edited record ends the editing and the tip suppression.
TEST_F(PiconViewTest, EditingProtocolWithTheHost) {
  test::HostWindow window;
  for (const CLSID* clsid : {&CLSID_PiconViewA, &CLSID_PiconViewB}) {
    ViewUnderTest view(*clsid, drawing_.get(), &host_, &params_);
    TestPicture picture(1, 64, 48);
    FakeItem item(&folder_, 1, picture.image);
    // The item's own record is used, not a HeldRecord, because the click rebuilds the record and
    // the checks below must see the new elements.
    ASSERT_EQ(view->BuildRecord(&item, &item.record, BIN_MODE_SELECTED), S_OK);
    EXPECT_EQ(view->ClickPart(&item, &item.record, BIN_PART_PICTURE, 0, 0), E_FAIL);
    ASSERT_EQ(view->ClickPart(&item, &item.record, BIN_PART_CAPTION, 10, 40), S_OK);
    EXPECT_EQ(host_.suppression, 1);
    // Taken after the click, since opening the editor replaces the elements and an earlier pointer
    // would be stale.
    const BinElementHeader* edited = item.record.content.elements;
    const std::size_t caption = (item.record.viewWord >> 8) & 0xFF;
    ASSERT_EQ(edited[caption].kind, BIN_ELEMENT_CLIPPED_GROUPS);
    const int updates = host_.updates;
    // The same elements pointer and update count show that the record was not rebuilt under the
    // open editor.
    ASSERT_EQ(view->ClickPart(&item, &item.record, BIN_PART_CAPTION, 10, 40), S_OK);
    EXPECT_EQ(host_.updates, updates);
    EXPECT_EQ(item.record.content.elements, edited);
    ASSERT_EQ(view->FreeRecord(&item.record), S_OK);
    EXPECT_EQ(host_.suppression, 0);
    EXPECT_EQ(item.record.view, nullptr);
  }
}

}  // namespace
}  // namespace binsrv

namespace binsrv {
namespace {

using test::FakeHost;
using test::FakeItem;
using test::TestPicture;
using test::ViewUnderTest;

// A rename through the hook on the headless desktop: the caption click opens the editor, keys
// type over the name, the caret blinks on the virtual clock and Enter (also held through
// auto-repeat) renames the file on disk through the folder node.
class RenameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_ = norv::test::fresh_dir("binsrv_rename_d");
    setenv("NORV_DRIVE_D", drive_.c_str(), 1);
    norv::test::write_file(drive_ / "old.txt", "text");
    INamespaceFolder* drives = nullptr;
    ASSERT_EQ(CreateObjectByClsid(CLSID_FolderNode, IID_INamespaceFolder, reinterpret_cast<void**>(&drives)), S_OK);
    ASSERT_EQ(drives->OpenChild(&folder_, "D:\\"), S_OK);
    drives->Release();
    LONG count = 1;
    // The new drive holds a single file, so the first child is old.txt.
    ASSERT_EQ(folder_->EnumChildren(&child_, 0, &count), S_OK);
  }
  void TearDown() override { folder_->Release(); }

  // Runs one rename and checks the view, host and item; the calling tests check the disk. An
  // ASSERT that fails ends this helper, not its caller.
  void Rename(bool holdEnter) {
    ViewUnderTest view(CLSID_PiconViewA, drawing_.get(), &host_, &params_);
    TestPicture picture(1, 64, 48);
    FakeItem item(folder_, child_, picture.image);
    ASSERT_EQ(view->BuildRecord(&item, &item.record, BIN_MODE_SELECTED), S_OK);
    ASSERT_EQ(view->ClickPart(&item, &item.record, BIN_PART_CAPTION, 10, 40), S_OK);
    // The editor's state is not part of the view's interface, so the test reaches it through the
    // implementing class.
    const auto* base = dynamic_cast<BinViewBase*>(view.get());
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(std::string(base->editor().text()), "old.txt");
    // The editor opens with the part before the extension selected, so typing "new" over "old.txt"
    // gives "new.txt".
    norv::desktop::type_text("new");
    norv::desktop::run_until_idle();
    // One wait of 401 ms hides the caret, and the second must bring another update to the host.
    // Messages have to be run after each Sleep, because the blink takes effect while they are
    // handled.
    Sleep(401);
    norv::desktop::run_until_idle();
    EXPECT_EQ(base->editor().caret_colour(), kCaretHidden);
    const int updates = host_.updates;
    Sleep(401);
    norv::desktop::run_until_idle();
    EXPECT_GT(host_.updates, updates);
    norv::desktop::key_down(VK_RETURN);
    // The repeats are queued before any message is handled, so they can arrive after the first
    // Enter has ended the editing. The item must still record exactly one move.
    if (holdEnter) {
      norv::desktop::key_down(VK_RETURN);
      norv::desktop::key_down(VK_RETURN);
    }
    norv::desktop::key_up(VK_RETURN);
    norv::desktop::run_until_idle();
    EXPECT_FALSE(base->editing());
    EXPECT_EQ(host_.suppression, 0);
    EXPECT_EQ(item.moves, std::vector<std::string>{"new.txt"});
    view->FreeRecord(&item.record);
  }

  std::filesystem::path drive_;
  test::HostWindow window_;
  test::Drawing drawing_;
  FakeHost host_;
  BinViewParams params_{64, 48, nullptr, 0, 0};
  INamespaceFolder* folder_ = nullptr;
  BinChildId child_ = BIN_NO_CHILD;
};

TEST_F(RenameTest, EnterRenamesTheFileOnDisk) {
  Rename(false);
  EXPECT_TRUE(std::filesystem::exists(drive_ / "new.txt"));
  EXPECT_FALSE(std::filesystem::exists(drive_ / "old.txt"));
}

TEST_F(RenameTest, EnterHeldThroughAutoRepeatRenamesToo) {
  Rename(true);
  EXPECT_TRUE(std::filesystem::exists(drive_ / "new.txt"));
}

// Characters beyond ASCII come as WM_CHAR code points (the keys of other layouts, dead keys,
// compose sequences) and land in the name as UTF-8; the editing keys take them whole.
struct TypedName {
  const char* what;
  std::vector<std::pair<int, char32_t>> steps;  // a virtual key pressed, or 0 and a WM_CHAR
  const char* expected;                           // the file's name, byte for byte
};

// Each row runs RenameTest's SetUp anew and so starts from a drive holding old.txt.
class TypedRenameTest : public RenameTest, public ::testing::WithParamInterface<TypedName> {};

TEST_P(TypedRenameTest, LandsWithExactlyTheTypedName) {
  const TypedName& typed = GetParam();
  ViewUnderTest view(CLSID_PiconViewA, drawing_.get(), &host_, &params_);
  TestPicture picture(1, 64, 48);
  FakeItem item(folder_, child_, picture.image);
  ASSERT_EQ(view->BuildRecord(&item, &item.record, BIN_MODE_SELECTED), S_OK);
  ASSERT_EQ(view->ClickPart(&item, &item.record, BIN_PART_CAPTION, 10, 40), S_OK);
  for (const auto& [vk, character] : typed.steps) {
    if (vk != 0) {
      norv::desktop::key_press(vk);
    } else {
      PostMessageA(window_.window(), WM_CHAR, WPARAM(character), 1);
    }
    // Keys and posted characters enter by different ways, so each step is handled to its end
    // before the next to keep them in order.
    norv::desktop::run_until_idle();
  }
  norv::desktop::key_press(VK_RETURN);
  norv::desktop::run_until_idle();
  EXPECT_EQ(item.moves, std::vector<std::string>{typed.expected});
  EXPECT_TRUE(std::filesystem::exists(drive_ / typed.expected)) << typed.what;
  EXPECT_FALSE(std::filesystem::exists(drive_ / "old.txt")) << typed.what;
  view->FreeRecord(&item.record);
}

constexpr int kChar = 0;
// Typed text replaces the name before the extension, so each result keeps .txt. Backspace removes
// both bytes of U+00DF and leaves C3 BC. Delete removes U+00F1 and leaves E2 82 AC. Right crosses
// all four bytes of U+1F600, so the x lands after them and not among them. 0x85 and 0x9F are
// control codes and add nothing to the "a".
const TypedName kTypedNames[] = {
    {"a letter over the selection", {{kChar, U'\u00E9'}}, "\xC3\xA9.txt"},
    {"keys, then a letter", {{'C', 0}, {'A', 0}, {'F', 0}, {kChar, U'\u00E9'}}, "caf\xC3\xA9.txt"},
    {"Backspace takes the whole letter", {{kChar, U'\u00FC'}, {kChar, U'\u00DF'}, {VK_BACK, 0}}, "\xC3\xBC.txt"},
    {"Left and Delete step over whole letters",
     {{kChar, U'\u00F1'}, {kChar, U'\u20AC'}, {VK_LEFT, 0}, {VK_LEFT, 0}, {VK_DELETE, 0}},
     "\xE2\x82\xAC.txt"},
    {"Right past a four-byte character", {{kChar, U'\U0001F600'}, {VK_HOME, 0}, {VK_RIGHT, 0}, {'X', 0}},
     "\xF0\x9F\x98\x80x.txt"},
    {"control characters are no text", {{'A', 0}, {kChar, 0x85}, {kChar, 0x9F}}, "a.txt"},
};

INSTANTIATE_TEST_SUITE_P(Names, TypedRenameTest, ::testing::ValuesIn(kTypedNames));

}  // namespace
}  // namespace binsrv
