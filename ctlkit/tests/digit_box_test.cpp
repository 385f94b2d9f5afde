// The digit box: values clamped into its range with its decimals, the edit text sized to the
// range, steps by the arrow keys and by a press dragged past the box's top edge, and the end of an
// edit bringing the typed value into the range.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "button_fixture.h"
#include "ctlkit/classes.h"
#include "edit/norv_digit_box.h"
#include "edit/norv_edit_text.h"
#include "text_box_fixture.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

using button_test::ControlPtr;
using button_test::MakeControl;
using ctlkit::NorvDigitBox;
namespace desktop = norv::desktop;

// Runs during static initialisation, before main and so before any test can start the clock. The
// variable exists only to make the setenv call happen.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

NorvDigitBox* Concrete(const ControlPtr& box) { return button_test::As<NorvDigitBox>(box); }

// Reads the inner edit text, because the box itself answers GetText with E_NOTIMPL.
std::string Shown(const ControlPtr& box) {
  char text[64] = {};
  Concrete(box)->edit()->GetText(text, sizeof text);
  return text;
}

struct Scene : text_box_test::Scene {
  Scene() : text_box_test::Scene(CLSID_NorvDigitBox) {}
  std::string Text() { return Shown(box); }
  // The window rectangle is in screen coordinates, the same ones the desktop's mouse calls take.
  POINT Middle() {
    RECT rect{};
    GetWindowRect(concrete<NorvDigitBox>()->window(), &rect);
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  }
  // Runs the queue until idle, so the edit has begun by the time the next key is sent.
  void ClickMiddle() {
    desktop::click(Middle().x, Middle().y);
    desktop::run_until_idle();
  }
};

TEST(DigitBoxObject, ValuesStayInTheRangeWithTheDecimals) {
  ControlPtr box = MakeControl(CLSID_NorvDigitBox);
  EXPECT_EQ(box->GetType(), ctlkit::kTypeDigitBox);
  EXPECT_EQ(Shown(box), "0");
  char text[8];
  EXPECT_EQ(box->GetText(text, sizeof text), E_NOTIMPL);
  EXPECT_EQ(box->SetText("5"), E_NOTIMPL);
  box->SetAttribute(ctlkit::kAttrDigitMinimum, 0);
  box->SetAttribute(ctlkit::kAttrDigitMaximum, 100);
  // Values outside the range are moved to its nearer end: 250 becomes 100, and -3 becomes 0.
  box->SetInt(250);
  EXPECT_EQ(box->GetInt(), 100);
  box->SetInt(-3);
  EXPECT_EQ(box->GetInt(), 0);
  box->SetAttribute(ctlkit::kAttrDecimals, 2);
  box->SetDouble(12.345);
  EXPECT_EQ(Shown(box), "12.35");
  double value = 0;
  EXPECT_EQ(box->GetDouble(&value), S_OK);
  // The rounded value is what the box keeps: 12.345 reads back as 12.35, the same as the text
  // shows.
  EXPECT_DOUBLE_EQ(value, 12.35);
  EXPECT_EQ(box->GetDouble(nullptr), E_INVALIDARG);
  // Forty decimals and more are refused; a range given upside down is put right.
  box->SetAttribute(ctlkit::kAttrDecimals, 40);
  std::int32_t read = -1;
  box->GetAttribute(ctlkit::kAttrDecimals, &read);
  EXPECT_EQ(read, 2);
  // The maximum is still 100, so a minimum of 500 turns the range upside down; the box swaps the
  // ends and the range becomes 100 to 500.
  box->SetAttribute(ctlkit::kAttrDigitMinimum, 500);
  box->GetAttribute(ctlkit::kAttrDigitMinimum, &read);
  EXPECT_EQ(read, 100);
  box->GetAttribute(ctlkit::kAttrDigitMaximum, &read);
  EXPECT_EQ(read, 500);
}

TEST(DigitBoxObject, TheEditTextIsAsWideAsTheLongerEndOfTheRange) {
  ctlkit::ComRef<INorvTextRenderer> ruler;
  ASSERT_EQ(ctlkit::CreateObjectByClass(CLSID_NorvTextRenderer, IID_INorvTextRenderer, ruler.put_void()), S_OK);
  ruler->SetFont("Arial", 18, 0);
  // Gives the width of that many letters M in the ruler's font. The edit text is sized by
  // character count in this way, not by the digits it shows.
  auto chars = [&](std::size_t count) {
    ruler->SetText(std::string(count, 'M').c_str());
    SIZE size{};
    ruler->GetSize(&size);
    return size.cx;
  };
  ControlPtr box = MakeControl(CLSID_NorvDigitBox);
  box->SetAttribute(ctlkit::kAttrDigitMinimum, 0);
  box->SetAttribute(ctlkit::kAttrDigitMaximum, 100);
  SIZE size{};
  Concrete(box)->edit()->GetSize(&size);
  // "100" is the longer end with three characters; two decimals make it "100.00", which needs six.
  EXPECT_EQ(size.cx, chars(3));
  box->SetAttribute(ctlkit::kAttrDecimals, 2);
  Concrete(box)->edit()->GetSize(&size);
  EXPECT_EQ(size.cx, chars(6));
}

TEST(DigitBoxEditing, ArrowKeysStepWithinTheLimits) {
  struct Case {
    long decimals;
    double start;
    int key;
    const char* shown;
  };
  // A step is one unit of the last decimal: 0.01 with two decimals, 0.1 with one. The first two
  // cases already stand at the limits of int and must stay there instead of wrapping round.
  const Case cases[] = {
      {0, double(INT_MAX), VK_UP, "2147483647"},
      {0, double(INT_MIN), VK_DOWN, "-2147483648"},
      {2, 1.25, VK_UP, "1.26"},
      {1, 0.0, VK_DOWN, "-0.1"},
  };
  for (const Case& c : cases) {
    Scene scene;
    // Set before the value, which is rounded to the decimals in force; 1.25 needs its two.
    scene.box->SetAttribute(ctlkit::kAttrDecimals, c.decimals);
    if (c.decimals == 0)
      scene.box->SetInt(long(c.start));
    else
      scene.box->SetDouble(c.start);
    scene.ClickMiddle();
    // Drops the events of the click, so that only those of the arrow key are compared. One "track"
    // is expected even where the value could not move.
    scene.sink.events.clear();
    scene.Key(c.key);
    EXPECT_EQ(scene.Text(), c.shown) << c.shown;
    EXPECT_EQ(scene.sink.events, (std::vector<std::string>{"track"})) << c.shown;
    // Ends the edit before the scene is torn down.
    scene.Key(VK_RETURN);
  }
}

TEST(DigitBoxEditing, ADragPastTheTopEdgeRaisesTheValueByTheDistance) {
  for (const long decimals : {0L, 1L}) {
    Scene scene;
    scene.box->SetAttribute(ctlkit::kAttrDecimals, decimals);
    scene.box->SetInt(0);
    const POINT press = scene.Middle();
    desktop::mouse_down(press.x, press.y);
    desktop::run_until_idle();
    // The distance counts from the press, one step for each pixel: 30 pixels give 30, or 3.0 when
    // a step is 0.1.
    desktop::mouse_move(press.x, press.y - 30);
    desktop::run_until_idle();
    EXPECT_EQ(scene.Text(), decimals == 0 ? "30" : "3.0") << decimals;
    // The pointer went back to the press height.
    POINT now{};
    GetCursorPos(&now);
    EXPECT_EQ(now.y, press.y) << decimals;
    // Released where the pointer now is, since the box has moved it back and the old drag position
    // no longer holds.
    desktop::mouse_up(now.x, now.y);
    desktop::run_until_idle();
    scene.Key(VK_RETURN);
  }
}

TEST(DigitBoxEditing, TheEndOfAnEditBringsTheTypedValueIntoTheRange) {
  Scene scene;
  scene.box->SetAttribute(ctlkit::kAttrDigitMinimum, 0);
  scene.box->SetAttribute(ctlkit::kAttrDigitMaximum, 100);
  scene.box->SetInt(0);
  scene.ClickMiddle();
  // Moves behind the "0" and deletes it, so that the typed text is "250" alone.
  scene.Key(VK_END);
  scene.Key(VK_BACK);
  scene.Type("250");
  // While the edit lasts, the text may lie outside the range; Return is what clamps it to 100 and
  // takes the focus away.
  EXPECT_EQ(scene.Text(), "250");
  scene.Key(VK_RETURN);
  EXPECT_EQ(scene.Text(), "100");
  EXPECT_EQ(scene.box->GetInt(), 100);
  EXPECT_FALSE(scene.box->GetState() & ctlkit::kStateFocused);
}

}  // namespace
