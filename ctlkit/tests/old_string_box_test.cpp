// The old string box: its start and values, the visible range painting works out (keep start,
// Home and End for one paint), the caret of centred text, typing up to 98 characters, the keys,
// and an edit that SetText ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "button_fixture.h"
#include "ctlkit/classes.h"
#include "stringbox/norv_old_string_box.h"
#include "norv/test_support.h"
#include "text_box_fixture.h"
#include "win/storage.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

using button_test::As;
using button_test::ControlPtr;
using button_test::MakeControl;
using ctlkit::NorvOldStringBox;
using text_box_test::TextOf;
namespace desktop = norv::desktop;
using Events = std::vector<std::string>;

// Runs during static initialization, so NORV_CLOCK is set before any test body starts. The final 1
// overwrites a value inherited from the environment.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

// Places the old string box in the shared text box scene. An area of 0 leaves the box at its
// initial width, while a positive one fixes the width of the text area, so that a test can force
// text not to fit.
struct Scene : text_box_test::Scene {
  explicit Scene(LONG area = 0) : text_box_test::Scene(CLSID_NorvOldStringBox) {
    if (area > 0) {
      const SIZE size{area, -1};
      box->SetSize(ctlkit::kSizeHandle, &size);
      old()->RecalcLayout();
      desktop::run_until_idle();
    }
  }
  NorvOldStringBox* old() { return concrete<NorvOldStringBox>(); }
  // Paints, which works out the visible range.
  void Paint() {
    // RDW_UPDATENOW makes the paint happen before the call returns. Reading the range after a mere
    // invalidation could still give the one from the previous paint.
    RedrawWindow(old()->window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    desktop::run_until_idle();
  }
  // The range is half open: visible_end() is one past the last visible character, so the
  // difference of the two is the length.
  std::string Visible() {
    Paint();
    return std::string(old()->text() + old()->first_visible(), old()->visible_end() - old()->first_visible());
  }
};

TEST(OldStringBoxObject, StartsEmptyWithTwentyEmsOfTextArea) {
  ControlPtr box = MakeControl(CLSID_NorvOldStringBox);
  EXPECT_EQ(box->GetType(), ctlkit::kTypeStringBox);
  // The older class ID has to lead to the same library entry as the class name, so objects stored
  // under either end up with one implementation.
  EXPECT_EQ(ctlkit::FindLibraryClass(CLSID_OlderNorvOldStringBox), ctlkit::FindLibraryClass("NorvOldStringBox"));
  EXPECT_EQ(TextOf(box.get()), "");
  auto* old = As<NorvOldStringBox>(box);
  const SIZE area = old->GetTextAreaSize();
  // Only a lower bound is checked, because the width of twenty ems depends on the font. The exact
  // check follows once 300 is set.
  EXPECT_GT(area.cx, 100);
  const SIZE wide{300, -1};
  box->SetSize(ctlkit::kSizeHandle, &wide);
  EXPECT_EQ(old->GetTextAreaSize().cx, 300);
  EXPECT_EQ(box->SetText(nullptr), E_INVALIDARG);
  // Reading a number stops at the point, so "3.25" gives 3. SetInt goes the other way and writes
  // decimal text.
  EXPECT_EQ(box->SetText("3.25"), S_OK);
  EXPECT_EQ(box->GetInt(), 3);
  EXPECT_EQ(box->SetInt(12), S_OK);
  EXPECT_EQ(TextOf(box.get()), "12");
  std::int32_t value = -1;
  EXPECT_EQ(box->SetAttribute(ctlkit::kAttrBoxSquareEnds, 1), S_OK);
  EXPECT_EQ(box->GetAttribute(ctlkit::kAttrBoxSquareEnds, &value), S_OK);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(box->SetAttribute(ctlkit::kAttrBoxPassRejected, 1), S_OK);
  EXPECT_EQ(box->GetAttribute(ctlkit::kAttrBoxPassRejected, &value), S_OK);
  EXPECT_EQ(value, 1);
}

// The 36 characters do not fit into an area 60 wide, so each paint has to choose which part to
// show. Every prefix or suffix check is paired with a size check, since a box showing all 36
// characters would pass both as prefix and as suffix.
TEST(OldStringBoxEditing, KeepStartAndTheAnchorsOfHomeAndEnd) {
  const std::string text = "abcdefghijklmnopqrstuvwxyz0123456789";
  {
    Scene scene(60);
    scene.box->SetText(text.c_str());
    const std::string start = scene.Visible();
    // rfind with position 0 can match only at the very start, which makes it a prefix test.
    EXPECT_EQ(text.rfind(start, 0), 0u) << "keep start 1 shows the start: " << start;
    EXPECT_LT(start.size(), text.size());
    scene.box->SetAttribute(59, 0);
    const std::string end = scene.Visible();
    EXPECT_EQ(text.substr(text.size() - end.size()), end) << "keep start 0 shows the end";
    EXPECT_LT(end.size(), text.size());
  }
  // A new box is used here because attribute 59 was set to 0 on the one above.
  Scene scene(60);
  scene.box->SetText(text.c_str());
  scene.ClickAt(30);
  scene.Key(VK_END);
  const std::string at_end = scene.Visible();
  EXPECT_EQ(text.substr(text.size() - at_end.size()), at_end) << "End shows the end";
  EXPECT_LT(at_end.size(), text.size());
  // The caret counts the characters before it, so 36 stands behind the last one and 0 before the
  // first.
  EXPECT_EQ(scene.old()->caret(), text.size());
  scene.Key(VK_HOME);
  const std::string at_start = scene.Visible();
  EXPECT_EQ(text.rfind(at_start, 0), 0u) << "Home shows the start";
  EXPECT_LT(at_start.size(), text.size());
  EXPECT_EQ(scene.old()->caret(), 0u);
}

TEST(OldStringBoxEditing, CentredCaretStandsAtTheEndsOfTheVisibleText) {
  Scene scene(200);
  // Alignment comes only from the box's stream.
  ctlkit::TextBoxStyle centred;
  centred.alignment = 2;
  IStorage* storage = nullptr;
  const std::u16string file = (norv::test::fresh_dir("old_string_box") / "centred.stg").u16string();
  ASSERT_EQ(StgCreateDocfile(file.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage), S_OK);
  ASSERT_EQ(ctlkit::SaveTextBoxStream(storage, ctlkit::kTypeStringBox, centred), S_OK);
  scene.box->Load(storage);
  storage->Release();
  // The width is set again after Load because the check at the end counts on a text area of
  // exactly 200.
  const SIZE wide{200, -1};
  scene.box->SetSize(ctlkit::kSizeHandle, &wide);
  scene.old()->RecalcLayout();
  scene.box->SetText("middle");
  scene.ClickAt(100);
  SIZE body{};
  ASSERT_EQ(scene.box->GetSize(ctlkit::kSizeMinimum, &body), S_OK);
  // The left edge of the text area in window coordinates, the same system GetCaretPos answers in:
  // the area's offset plus half the minimum height.
  const LONG area_start = scene.old()->area_offset().x + body.cy / 2;
  POINT first{}, last{};
  scene.Key(VK_HOME);
  ASSERT_TRUE(GetCaretPos(&first));
  scene.Key(VK_END);
  ASSERT_TRUE(GetCaretPos(&last));
  // Without this check a caret that never moved from the middle would pass the next one, with 100
  // on either side. The tolerance of 1 covers an odd remainder: text 41 wide leaves 159, split
  // into 79 and 80.
  EXPECT_GT(last.x, first.x);
  // As much room on either side of the text.
  EXPECT_NEAR(first.x - area_start, area_start + 200 - last.x, 1);
}

TEST(OldStringBoxEditing, NinetyEightCharactersAndTheKeys) {
  Scene scene;
  scene.box->SetText(std::string(97, 'a').c_str());
  scene.ClickAt(30);
  scene.Key(VK_END);
  // The b becomes character 98 and is taken. The c would be the 99th, so it is dropped with a
  // beep.
  scene.Type("bc");
  EXPECT_EQ(TextOf(scene.box.get()), std::string(97, 'a') + "b");
  EXPECT_EQ(desktop::beep_log(), (std::vector<UINT>{0x30}));
  // Backspace takes the b away again (97 left), and Delete at the start removes one a (96 left).
  // Left then has nowhere to go, which adds the second beep to the one from the refused c.
  scene.Key(VK_BACK);
  scene.Key(VK_HOME);
  scene.Key(VK_DELETE);
  scene.Key(VK_LEFT);  // at 0: beep
  EXPECT_EQ(TextOf(scene.box.get()), std::string(96, 'a'));
  EXPECT_EQ(desktop::beep_log().size(), 2u);
  scene.Key(VK_RETURN);
  // Typing and the editing keys send nothing to the sink. Only Return adds the closing click.
  EXPECT_EQ(scene.sink.events, (Events{"press", "down", "click"}));
}

TEST(OldStringBoxEditing, EscapeRestoresAndSetTextEndsTheEdit) {
  Scene scene;
  scene.box->SetText("kept");
  scene.ClickAt(30);
  scene.Type("xyz");
  // Escape drops the typed characters, brings back the text from before the edit and reports
  // "unchanged" where Return reports a click.
  scene.Key(VK_ESCAPE);
  EXPECT_EQ(TextOf(scene.box.get()), "kept");
  EXPECT_EQ(scene.sink.events, (Events{"press", "down", "unchanged"}));
  scene.sink.events.clear();
  scene.ClickAt(30);
  EXPECT_TRUE(scene.box->GetState() & ctlkit::kStateFocused);
  scene.box->SetText("replaced");
  desktop::run_until_idle();
  // The control's state bit and the window focus are checked separately, since either could be
  // left behind when the other is cleared.
  EXPECT_FALSE(scene.box->GetState() & ctlkit::kStateFocused);
  EXPECT_NE(GetFocus(), scene.old()->window());
  EXPECT_EQ(TextOf(scene.box.get()), "replaced");
}

}  // namespace
