// The number box: its start, range and values, the steps of the arrow keys (with the decimals of
// the text and at the 32-bit limits), drags up and down past the box's edge, and the clamping
// that ends an edit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "button_fixture.h"
#include "ctlkit/classes.h"
#include "stringbox/norv_number_box.h"
#include "text_box_fixture.h"
#include "win/user_constants.h"

namespace {

using button_test::As;
using button_test::ControlPtr;
using button_test::MakeControl;
using ctlkit::NorvNumberBox;
using text_box_test::TextOf;
namespace desktop = norv::desktop;
using Events = std::vector<std::string>;

// The initialiser of this namespace-scope constant runs before main starts the tests, so they find
// the virtual clock already selected. The last argument of setenv replaces a value set from
// outside.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

std::int32_t Get(INorvControl* box, long id) {
  // A value of -99 in a failure message means that GetAttribute wrote nothing.
  std::int32_t value = -99;
  EXPECT_EQ(box->GetAttribute(id, &value), S_OK) << id;
  return value;
}

struct Scene : text_box_test::Scene {
  Scene() : text_box_test::Scene(CLSID_NorvNumberBox) {}
  NorvNumberBox* number() { return concrete<NorvNumberBox>(); }
};

TEST(NumberBoxObject, StartsAtZeroRightAlignedOverTheWhole32BitRange) {
  ControlPtr box = MakeControl(CLSID_NorvNumberBox);
  EXPECT_EQ(box->GetType(), ctlkit::kTypeNumberBox);
  // The older class identifier must lead to the very same class entry as the name, so objects
  // asked for by either are of one kind.
  EXPECT_EQ(ctlkit::FindLibraryClass(CLSID_OlderNorvNumberBox), ctlkit::FindLibraryClass("NorvNumberBox"));
  EXPECT_EQ(TextOf(box.get()), "0");
  EXPECT_EQ(Get(box.get(), 15), INT32_MAX);
  EXPECT_EQ(Get(box.get(), 16), INT32_MIN);
  EXPECT_EQ(Get(box.get(), ctlkit::kAttrReportSteps), 0);
  EXPECT_EQ(box->GetAttribute(15, nullptr), E_INVALIDARG);
  // Room for twelve "0".
  auto* number = As<NorvNumberBox>(box);
  number->SetText("000000000000");
  // The visible part is worked out by this call, so it must come between setting the text and
  // reading what fits.
  number->UpdateVisibleText();
  EXPECT_EQ(std::string(number->visible_text()), "000000000000");
}

TEST(NumberBoxObject, RangeAndValues) {
  ControlPtr box = MakeControl(CLSID_NorvNumberBox);
  box->SetAttribute(15, 10);
  // Attribute 15 is the maximum and 16 the minimum. Setting a minimum of 20 over a maximum of 10
  // exchanges them, and the range becomes 10 to 20.
  box->SetAttribute(16, 20);  // above the maximum: the two swap
  EXPECT_EQ(Get(box.get(), 15), 20);
  EXPECT_EQ(Get(box.get(), 16), 10);
  struct Case {
    const char* name;
    long value;
    HRESULT result;
    const char* text;
  };
  // The cases share one box, so the refused values must leave the "15" of the first row in place.
  const Case cases[] = {
      {"inside", 15, S_OK, "15"},
      {"below the range", 9, E_INVALIDARG, "15"},
      {"above the range", 21, E_INVALIDARG, "15"},
      {"the maximum", 20, S_OK, "20"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(box->SetInt(c.value), c.result) << c.name;
    EXPECT_EQ(TextOf(box.get()), c.text) << c.name;
  }
  // SetDouble knows no range.
  EXPECT_EQ(box->SetDouble(99.5), S_OK);
  EXPECT_EQ(TextOf(box.get()), "99.500000");
  EXPECT_EQ(box->GetInt(), 99);
}

TEST(NumberBoxObject, ValueSteps) {
  struct Case {
    const char* name;
    const char* text;
    int direction;
    long minimum, maximum;
    const char* after;
  };
  // The step follows the text: with decimals it is 0.01, without them 1. The result is written
  // with as many decimals as before, so 1.5 becomes 1.51 and is cut back to "1.5". At the 32-bit
  // limits the value stays put and does not wrap to the other end.
  const Case cases[] = {
      {"two decimals step by 0.01", "1.25", 1, INT32_MIN, INT32_MAX, "1.26"},
      {"one decimal loses the 0.01", "1.5", 1, INT32_MIN, INT32_MAX, "1.5"},
      {"a whole number steps by one", "41", 1, INT32_MIN, INT32_MAX, "42"},
      {"down by one", "41", -1, INT32_MIN, INT32_MAX, "40"},
      {"at the 32-bit maximum", "2147483647", 1, INT32_MIN, INT32_MAX, "2147483647"},
      {"at the 32-bit minimum", "-2147483648", -1, INT32_MIN, INT32_MAX, "-2147483648"},
      {"held at the range's top", "10", 1, 0, 10, "10"},
      {"a decimal held at the bottom", "0.00", -1, 0, 10, "0.00"},
  };
  for (const Case& c : cases) {
    ControlPtr box = MakeControl(CLSID_NorvNumberBox);
    box->SetAttribute(15, c.maximum);
    box->SetAttribute(16, c.minimum);
    box->SetText(c.text);
    As<NorvNumberBox>(box)->StepValue(c.direction);
    EXPECT_EQ(TextOf(box.get()), c.after) << c.name;
  }
}

TEST(NumberBoxEditing, TheEndOfAnEditClampsAndReformats) {
  struct Case {
    const char* name;
    const char* typed;
    const char* after;
  };
  // The number is read up to the first character that does not belong to it, then held within 0 to
  // 10 and written with the decimals typed. So "12a" reads as 12 and becomes "10", and "12.5"
  // becomes "10.0".
  const Case cases[] = {
      {"a letter ends the number", "12a", "10"},
      {"inside the range", "7", "7"},
      {"above the range", "15", "10"},
      {"below the range", "-3", "0"},
      {"decimals kept", "2.50", "2.50"},
      {"decimals clamped", "12.5", "10.0"},
  };
  for (const Case& c : cases) {
    Scene scene;
    scene.box->SetAttribute(15, 10);
    scene.box->SetAttribute(16, 0);
    // The box starts with "0", which would otherwise mix with the typed text.
    scene.box->SetText("");
    scene.ClickAt(50);
    scene.Type(c.typed);
    // Typing itself clamps nothing: until Enter, the text stays as typed, even outside the range.
    EXPECT_EQ(TextOf(scene.box.get()), c.typed) << c.name;
    scene.Key(VK_RETURN);
    EXPECT_EQ(TextOf(scene.box.get()), c.after) << c.name;
    EXPECT_EQ(scene.sink.events, (Events{"press", "down", "release", "click"})) << c.name;
  }
}

TEST(NumberBoxEditing, TypingStopsAtTwelveCharactersAndALetterIsReadAway) {
  Scene scene;
  scene.box->SetText("");
  scene.ClickAt(50);
  scene.Type("12a");
  EXPECT_EQ(TextOf(scene.box.get()), "12a");
  scene.Key(VK_RETURN);
  // The full range applies here, so the 12 read from "12a" stays 12.
  EXPECT_EQ(TextOf(scene.box.get()), "12");
  scene.box->SetText("");
  scene.ClickAt(50);
  scene.Type("1234567890123");
  // The thirteenth character is refused with a single beep, and the twelve before it stay.
  EXPECT_EQ(TextOf(scene.box.get()), "123456789012");
  EXPECT_EQ(desktop::beep_log().size(), 1u);
}

TEST(NumberBoxEditing, ArrowKeysStepAndReportWhenAsked) {
  Scene scene;
  scene.box->SetAttribute(ctlkit::kAttrReportSteps, 1);
  scene.box->SetText("5");
  scene.ClickAt(50);
  // The click that starts the edit reports events too; dropping them leaves only those from the
  // arrow keys. Two steps up and one down take 5 to 6, with one report for each step.
  scene.sink.events.clear();
  scene.Key(VK_UP);
  scene.Key(VK_UP);
  scene.Key(VK_DOWN);
  EXPECT_EQ(TextOf(scene.box.get()), "6");
  EXPECT_EQ(scene.sink.events, (Events{"track", "track", "track"}));
}

TEST(NumberBoxEditing, DragsStepOncePerMessageFivePixelsPastTheLastStep) {
  Scene scene;
  scene.box->SetText("0");
  const POINT press = Scene::At(50);
  desktop::mouse_down(press.x, press.y);
  desktop::run_until_idle();
  // Client y of each move (the press is at 10): 7 is too little, 4 steps, -30 (above the box)
  // is one step however far, -33 too little, -40 steps, then back down.
  struct Move {
    int y;
    const char* text;
  };
  // Distance is measured from where the last step happened, not from the press: -33 is only 3
  // pixels from -30, so nothing changes, while -40 is 10 away and steps. Going back to -30 is
  // again 10 pixels, this time downwards, and takes one off.
  for (const Move& move : {Move{7, "0"}, Move{4, "1"}, Move{-30, "2"}, Move{-33, "2"}, Move{-40, "3"}, Move{-30, "2"}}) {
    desktop::mouse_move(press.x, Scene::At(50, move.y).y);
    // Each move is handled before the next is sent. Pending mouse moves can merge into one, which
    // would lose steps, as a message gives one step at most.
    desktop::run_until_idle();
    EXPECT_EQ(TextOf(scene.box.get()), move.text) << "y " << move.y;
  }
  desktop::mouse_up(press.x, Scene::At(50, -30).y);
  desktop::run_until_idle();
}

}  // namespace
