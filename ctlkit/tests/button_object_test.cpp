// The button as an object: its class start, its own attributes and their null-pointer answers,
// its window, the face pictures it takes or refuses, and its sizes.
#include <gtest/gtest.h>

#include <cstdint>

#include "button/norv_button.h"
#include "button_fixture.h"
#include "ctlkit/classes.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

using button_test::ControlPtr;
using button_test::MakeControl;

// Starts from -99 so that a call which succeeds without writing a value shows up in the caller's
// comparison.
std::int32_t Get(INorvControl* control, long id) {
  std::int32_t value = -99;
  EXPECT_EQ(control->GetAttribute(id, &value), S_OK) << id;
  return value;
}

// Making a button first starts the library's classes, so the window class is already there when
// GetClassInfoA asks for it.
TEST(ButtonObject, ClassStartRegistersTheControlsWindowClassOnce) {
  ControlPtr button = MakeControl(CLSID_NorvButton);
  WNDCLASSA wc{};
  ASSERT_TRUE(GetClassInfoA(ComUtilsGetModuleInstance(), kNorvControlClass, &wc));
  EXPECT_EQ(wc.style, 0x3280u);
  EXPECT_EQ(wc.lpfnWndProc, &ctlkit::ControlWindowProc);
  // Another class of the library registering it again is refused; the first stands.
  EXPECT_FALSE(ctlkit::RegisterControlWindowClass(ComUtilsGetModuleInstance()));
  // Has to follow the refused registration directly, since another call in between could replace
  // the error code.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
  EXPECT_EQ(button->GetType(), ctlkit::kTypePushButton);
  EXPECT_EQ(Get(button.get(), ctlkit::kAttrEdgeSize), 3);
}

// The steps run in order on one button, each starting from what the last one left. Radio implies
// toggle, setting toggle clears radio, and clearing either one leaves a push button.
TEST(ButtonObject, ToggleRadioAndOwnAttributes) {
  struct Step {
    const char* name;
    long id;
    LONG_PTR value;
    long type;
    std::int32_t toggle, radio;
  };
  // The value 5 shows that toggle is kept as a yes or no: it reads back as 1.
  const Step steps[] = {
      {"toggle on", ctlkit::kAttrToggle, 1, ctlkit::kTypeToggleButton, 1, 0},
      {"radio on", ctlkit::kAttrRadio, 1, ctlkit::kTypeToggleButton, 1, 1},
      {"toggle on clears radio", ctlkit::kAttrToggle, 5, ctlkit::kTypeToggleButton, 1, 0},
      {"radio off makes a push button", ctlkit::kAttrRadio, 0, ctlkit::kTypePushButton, 0, 0},
      {"radio again", ctlkit::kAttrRadio, 1, ctlkit::kTypeToggleButton, 1, 1},
      {"toggle off", ctlkit::kAttrToggle, 0, ctlkit::kTypePushButton, 0, 0},
  };
  ControlPtr button = MakeControl(CLSID_NorvButton);
  for (const Step& s : steps) {
    EXPECT_EQ(button->SetAttribute(s.id, s.value), S_OK) << s.name;
    EXPECT_EQ(button->GetType(), s.type) << s.name;
    EXPECT_EQ(Get(button.get(), ctlkit::kAttrToggle), s.toggle) << s.name;
    EXPECT_EQ(Get(button.get(), ctlkit::kAttrRadio), s.radio) << s.name;
  }
  // A toggle that is on comes up when it becomes a push button.
  button->SetAttribute(ctlkit::kAttrToggle, 1);
  button->SetState(ctlkit::kStateOn, ctlkit::kStateOn);
  button->SetAttribute(ctlkit::kAttrToggle, 0);
  EXPECT_FALSE(button->GetState() & ctlkit::kStateOn);

  // Unlike toggle and radio, these keep the whole number, so 0x51 comes back unchanged.
  for (long id : {ctlkit::kAttrTextOverPictures, ctlkit::kAttrButton68, ctlkit::kAttrStyleFlags}) {
    EXPECT_EQ(button->SetAttribute(id, 0x51), S_OK) << id;
    EXPECT_EQ(Get(button.get(), id), 0x51) << id;
  }
  // The style flags live in the attribute block, at its last word.
  EXPECT_EQ(button_test::As<ctlkit::NorvControl>(button)->look().reserved1, 0x51u);

  struct Null {
    long id;
    HRESULT result;
  };
  // The codes differ by attribute: toggle and radio answer a null pointer with E_FAIL, the others
  // here with E_INVALIDARG.
  for (const Null& n : {Null{ctlkit::kAttrToggle, E_FAIL}, Null{ctlkit::kAttrRadio, E_FAIL},
                        Null{ctlkit::kAttrTextOverPictures, E_INVALIDARG}, Null{ctlkit::kAttrButton68, E_INVALIDARG},
                        Null{ctlkit::kAttrStyleFlags, E_INVALIDARG}, Null{ctlkit::kAttrText, E_INVALIDARG}})
    EXPECT_EQ(button->GetAttribute(n.id, nullptr), n.result) << n.id;
}

TEST(ButtonObject, OneWindowNamedForTheButton) {
  control_test::Backdrop backdrop(0, 0, 100, 60);
  ControlPtr button = MakeControl(CLSID_NorvButton);
  button->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>("OK"));
  // An assertion that stops the test, because the checks below need a real window.
  ASSERT_EQ(button->CreateWindow(backdrop.hwnd, 5, 5), S_OK);
  // A button has at most one window: the second call fails and leaves the first one in place for
  // the checks that follow.
  EXPECT_EQ(button->CreateWindow(backdrop.hwnd, 5, 5), E_FAIL);
  HWND hwnd = button_test::As<ctlkit::NorvControl>(button)->window();
  char name[32] = {};
  GetWindowTextA(hwnd, name, sizeof name);
  EXPECT_STREQ(name, "NORVBUTTON");
  EXPECT_EQ(GetWindowLongA(hwnd, GWL_EXSTYLE) & LONG(WS_EX_TRANSPARENT), LONG(WS_EX_TRANSPARENT));
  // Compared with the full mask, so both styles must be set; a plain non-zero test would pass with
  // just one.
  EXPECT_EQ(GetWindowLongA(hwnd, GWL_STYLE) & LONG(WS_CHILD | WS_TABSTOP), LONG(WS_CHILD | WS_TABSTOP));
  button->DestroyWindow();
}

// Face pictures must come as two or three of the same size with 32-bit alpha, where the third may
// be an 8-bit mask. A null entry is answered with E_POINTER, other misfits with E_INVALIDARG, and
// a refused set leaves the button as it was, with its edge of 3.
TEST(ButtonObject, FacePicturesTakenOrRefused) {
  // Owns the pictures made below and is declared first, so it outlives the buttons that use them.
  panel_test::Pictures pictures;
  IUnknown* a = button_test::Disc(pictures, 30, 20, RGB(200, 0, 0));
  IUnknown* b = button_test::Disc(pictures, 30, 20, RGB(0, 200, 0));
  IUnknown* c = button_test::Disc(pictures, 30, 20, RGB(0, 0, 200));
  IUnknown* d = button_test::Disc(pictures, 30, 20, RGB(9, 9, 9));
  IUnknown* smaller = button_test::Disc(pictures, 20, 20, RGB(0, 0, 200));
  IUnknown* rgb = pictures.Make(30, 20, [](LONG, LONG) { return RGB(1, 2, 3); });
  IUnknown* mask = button_test::Ring(pictures, 30, 20);
  struct Case {
    const char* name;
    DWORD flags;
    long count;
    std::vector<IUnknown*> given;
    HRESULT result;
  };
  const Case cases[] = {
      {"one picture", ctlkit::kFacePictures, 1, {a}, E_INVALIDARG},
      {"four pictures", ctlkit::kFacePictures, 4, {a, b, c, d}, E_INVALIDARG},
      {"sizes differ", ctlkit::kFacePictures, 2, {a, smaller}, E_INVALIDARG},
      {"a missing picture", ctlkit::kFacePictures, 3, {a, nullptr, c}, E_POINTER},
      {"a 24-bit picture", ctlkit::kFacePictures, 2, {a, rgb}, E_INVALIDARG},
      {"another flag too", ctlkit::kFacePictures | 2, 2, {a, b}, E_INVALIDARG},
      {"two", ctlkit::kFacePictures, 2, {a, b}, S_OK},
      {"three with a mask", ctlkit::kFacePictures, 3, {a, b, mask}, S_OK},
  };
  for (const Case& k : cases) {
    ControlPtr button = MakeControl(CLSID_NorvButton);
    // SetPictures wants a writable array and the table is const, so each row passes a copy.
    std::vector<IUnknown*> array = k.given;
    EXPECT_EQ(button->SetPictures(k.flags, k.count, array.data()), k.result) << k.name;
    // Taken pictures leave no bevel round them; the size is the pictures'.
    EXPECT_EQ(Get(button.get(), ctlkit::kAttrEdgeSize), k.result == S_OK ? 0 : 3) << k.name;
    if (k.result == S_OK) {
      SIZE size{};
      // With the edge gone, the preferred size is exactly the 30 x 20 of the pictures, with
      // nothing added round them.
      button->GetSize(ctlkit::kSizePreferred, &size);
      EXPECT_EQ(size.cx, 30) << k.name;
      EXPECT_EQ(size.cy, 20) << k.name;
      // A count of 0 is a valid call in which the array may be null, not a null-pointer error.
      EXPECT_EQ(button->SetPictures(ctlkit::kFacePictures, 0, nullptr), S_OK) << k.name;
    }
  }
  // Content pictures go to the base.
  ControlPtr button = MakeControl(CLSID_NorvButton);
  IUnknown* content[1] = {mask};
  // With flag 2 a single picture is enough, and the mask is accepted on its own; as a face picture
  // a lone one is refused. Flag 1 with the same array fails.
  EXPECT_EQ(button->SetPictures(2, 1, content), S_OK);
  EXPECT_EQ(button->SetPictures(1, 1, content), E_FAIL);
}

// The expected minimum is the text plus, on both sides, the edge of 3, the border and the spill.
// Border 5 by 2 adds 2 * (3 + 5) = 16 across and 2 * (3 + 2) = 10 down; a spill of 3 adds 2 * (3 +
// 3) = 12 each way.
TEST(ButtonObject, SizesFollowTheContentTheBorderAndTheGlowSpill) {
  ControlPtr button = MakeControl(CLSID_NorvButton);
  auto* base = button_test::As<ctlkit::NorvControl>(button);
  button->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>("Search"));
  base->RecalcLayout();
  // The text is measured rather than assumed, so the expected sizes hold whatever font is in use.
  const SIZE text = base->content_size();
  ASSERT_GT(text.cx, 0);
  struct Case {
    const char* name;
    long border_x, border_y, spill, align;
    SIZE minimum;
  };
  const Case cases[] = {
      {"plain", 0, 0, 0, 0, {text.cx + 6, text.cy + 6}},
      {"border", 5, 2, 0, 0, {text.cx + 16, text.cy + 10}},
      {"glow spill", 0, 0, 3, 0, {text.cx + 12, text.cy + 12}},
  };
  for (const Case& c : cases) {
    // Each row sets all three attributes, so nothing is left over from the row before.
    button->SetAttribute(ctlkit::kAttrBorderX, c.border_x);
    button->SetAttribute(ctlkit::kAttrBorderY, c.border_y);
    button->SetAttribute(ctlkit::kAttrGlowSpill, c.spill);
    SIZE minimum{}, preferred{};
    // The minimum is asked for before the new layout and must already follow the changed
    // attributes; the preferred size is read after it.
    button->GetSize(ctlkit::kSizeMinimum, &minimum);
    base->RecalcLayout();
    button->GetSize(ctlkit::kSizePreferred, &preferred);
    EXPECT_EQ(minimum.cx, c.minimum.cx) << c.name;
    EXPECT_EQ(minimum.cy, c.minimum.cy) << c.name;
    // The face is the whole button while the content lies inside it.
    EXPECT_EQ(preferred.cx, c.minimum.cx) << c.name;
    EXPECT_EQ(preferred.cy, c.minimum.cy) << c.name;
  }
  // Left- and right-aligned text moves in from the face's edge by border, spill and 3.
  button->SetAttribute(ctlkit::kAttrBorderX, 4);
  button->SetAttribute(ctlkit::kAttrGlowSpill, 1);
  button->SetAttribute(ctlkit::kAttrTextAlign, ctlkit::kLayoutContentLeft);
  base->RecalcLayout();
  EXPECT_EQ(base->content_offset().x, 0 + 4 + 1 + 3);
  button->SetAttribute(ctlkit::kAttrTextAlign, ctlkit::kLayoutRightAligned);
  base->RecalcLayout();
  SIZE minimum{};
  button->GetSize(ctlkit::kSizeMinimum, &minimum);
  // The same 8 pixels, now counted from the right: the text starts at the button's width less its
  // own width less 8.
  EXPECT_EQ(base->content_offset().x, minimum.cx - text.cx - (4 + 1 + 3));
}

}  // namespace
