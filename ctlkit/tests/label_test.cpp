// The label: clicks and moves its host leaves go on to the button beneath it; its size with the
// 4n + 1 width rule; its text placed in its text box; ghosted at 40 %; its own picture taken or
// refused; its caption showing the end of a long text wrapped upwards; its one window.
#include <gtest/gtest.h>

#include <cstdint>

#include "button/norv_button.h"
#include "button_fixture.h"
#include "label/norv_label.h"
#include "norv/test_support.h"
#include "win/ole.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

using button_test::ControlPtr;
using button_test::EventSink;
using button_test::MakeControl;
using button_test::OnBlack;
using ctlkit::NorvLabel;
namespace desktop = norv::desktop;
using Events = std::vector<std::string>;

// The first lit pixel's column and row.
POINT FirstLit(const Dib& dib) {
  // The column and row minima are taken separately, so the answer is the top left corner of the
  // box around the lit pixels and need not be lit itself: pixels (5, 2) and (3, 7) give (3, 2). A
  // picture with nothing lit gives (width, rows), a point just outside it.
  POINT first{dib.GetWidth(), dib.Rows()};
  for (int y = 0; y < dib.Rows(); ++y)
    for (int x = 0; x < dib.GetWidth(); ++x)
      if (panel_test::PixelOf(dib, x, y) != 0) {
        first.x = std::min<LONG>(first.x, x);
        first.y = std::min<LONG>(first.y, y);
      }
  return first;
}

TEST(Label, ClicksTheHostLeavesReachTheButtonBeneath) {
  struct Case {
    const char* name;
    std::map<std::string, HRESULT> label_answers;
    Events button_events;
  };
  // With no answers set for the label's host, one click gives the button its full run of four
  // events. S_OK for both press and release leaves the button with none, so its list must stay
  // empty.
  const Case cases[] = {
      {"host leaves the press", {}, {"press", "down", "release", "click"}},
      {"host takes the press and the release", {{"press", S_OK}, {"release", S_OK}}, {}},
  };
  for (const Case& c : cases) {
    control_test::Backdrop backdrop(100, 100, 200, 150);
    EventSink button_sink, label_sink;
    label_sink.answers = c.label_answers;
    ControlPtr button = MakeControl(CLSID_NorvButton);
    button->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>("Underneath"));
    button->SetNotify(&button_sink);
    ASSERT_EQ(button->CreateWindow(backdrop.hwnd, 20, 20), S_OK);
    ControlPtr label = MakeControl(CLSID_NorvLabel);
    label->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>("On top"));
    label->SetNotify(&label_sink);
    // The label's corner is placed two pixels in from the button's, so the two windows overlap and
    // a click on the label is also over the button.
    ASSERT_EQ(label->CreateWindow(backdrop.hwnd, 22, 22), S_OK);
    desktop::run_until_idle();
    RECT r;
    GetWindowRect(button_test::As<NorvLabel>(label)->window(), &r);
    // GetWindowRect answers in screen coordinates, which the desktop calls use as well, so the
    // middle of the label needs no conversion from the backdrop's client area.
    const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    desktop::click(at.x, at.y);
    desktop::run_until_idle();
    EXPECT_EQ(button_sink.events, c.button_events) << c.name;
    // A capture left behind after the release would send later mouse input, including that of the
    // next case, to the wrong window.
    EXPECT_EQ(GetCapture(), nullptr) << c.name;
    // The sinks are locals of this case, so both controls let go of them before the windows are
    // destroyed. The queue is then run empty so that nothing is carried into the next case.
    for (auto* control : {label.get(), button.get()}) {
      control->SetNotify(nullptr);
      control->DestroyWindow();
    }
    desktop::run_until_idle();
  }
}

TEST(Label, MovesGoToTheWindowBeneathAndTheLabelNeverLightsUp) {
  control_test::Backdrop backdrop(100, 100, 200, 150);
  EventSink button_sink, label_sink;
  button_sink.hovers = label_sink.hovers = true;
  ControlPtr button = MakeControl(CLSID_NorvButton);
  button->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>("Underneath"));
  button->SetNotify(&button_sink);
  button->CreateWindow(backdrop.hwnd, 20, 20);
  // A disabled window beneath still gets the moves.
  button->SetState(ctlkit::kStateDisabled | ctlkit::kStateGhosted, ctlkit::kStateDisabled | ctlkit::kStateGhosted);
  // Windows gives no mouse input to a disabled window, so a hover that reaches the button here can
  // have come only by way of the label.
  EnableWindow(button_test::As<ctlkit::NorvButton>(button)->window(), FALSE);
  ControlPtr label = MakeControl(CLSID_NorvLabel);
  label->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>("On top"));
  label->SetNotify(&label_sink);
  label->CreateWindow(backdrop.hwnd, 22, 22);
  desktop::run_until_idle();
  RECT r;
  GetWindowRect(button_test::As<NorvLabel>(label)->window(), &r);
  // Three pixels inside the label's corner is still over the button, whose own corner lies two
  // pixels further up and left.
  desktop::mouse_move(r.left + 3, r.top + 3);
  desktop::run_until_idle();
  EXPECT_EQ(label_sink.events, Events{"hover"});
  EXPECT_EQ(button_sink.events, Events{"hover"});
  // The move was over the label and its host was told of it, yet the excited bit must stay clear.
  EXPECT_FALSE(label->GetState() & ctlkit::kStateExcited);
  // A host that takes the move keeps it.
  label_sink.answers["hover"] = S_OK;
  // The pointer goes one pixel further, so this is a real change of position. The button's list is
  // not emptied in between: still holding one hover means that the second move did not get there.
  desktop::mouse_move(r.left + 4, r.top + 3);
  desktop::run_until_idle();
  EXPECT_EQ(button_sink.events, Events{"hover"});
  for (auto* control : {label.get(), button.get()}) {
    control->SetNotify(nullptr);
    control->DestroyWindow();
  }
  desktop::run_until_idle();
}

TEST(Label, WidthRuleOverTheTextBoxAndPictures) {
  panel_test::Pictures pictures;
  struct Case {
    const char* name;
    LONG box_width, box_height, edge, picture_width;
    SIZE size;
  };
  // The edge is added on both sides before the width rule is applied: picture 33 with edge 1 is 33
  // + 2 = 35, which is not 4n + 1 and stays, whereas growing first would give 36. Box 5 with edge
  // 2 is 9 = 4 x 2 + 1 and becomes 10. Heights have no such rule, as 5 + 4 stays 9 in the same
  // case.
  const Case cases[] = {
      {"no box", -1, -1, 0, 0, {0, 0}},
      {"no box, edge 2", -1, -1, 2, 0, {4, 4}},
      {"box 8", 8, 6, 0, 0, {8, 6}},
      {"box 9 grows to 10", 9, 6, 0, 0, {10, 6}},
      {"box 10", 10, 6, 0, 0, {10, 6}},
      {"box 11", 11, 6, 0, 0, {11, 6}},
      {"box 13 grows to 14", 13, 6, 0, 0, {14, 6}},
      {"box 5 with edge 2 grows to 10", 5, 5, 2, 0, {10, 9}},
      {"picture 33 grows to 34", -1, -1, 0, 33, {34, 12}},
      {"picture 33 with edge 1", -1, -1, 1, 33, {35, 14}},
  };
  for (const Case& c : cases) {
    ControlPtr label = MakeControl(CLSID_NorvLabel);
    const SIZE box{c.box_width, c.box_height};
    label->SetSize(ctlkit::kSizeHandle, &box);
    label->SetAttribute(ctlkit::kAttrEdgeSize, c.edge);
    IUnknown* own[1] = {c.picture_width ? pictures.Make(c.picture_width, 12, [](LONG, LONG) { return RGB(9, 9, 9); })
                                        : nullptr};
    // A null entry in the array would be answered with E_POINTER, so the cases without a picture
    // must skip the call.
    if (own[0] != nullptr) {
      ASSERT_EQ(label->SetPictures(ctlkit::kLabelPicture, 1, own), S_OK);
    }
    SIZE size{};
    ASSERT_EQ(label->GetSize(ctlkit::kSizePreferred, &size), S_OK);
    EXPECT_EQ(size.cx, c.size.cx) << c.name;
    EXPECT_EQ(size.cy, c.size.cy) << c.name;
    // The minimum size is the same and becomes the label's size.
    ASSERT_EQ(label->GetSize(ctlkit::kSizeMinimum, &size), S_OK);
    EXPECT_EQ(button_test::As<NorvLabel>(label)->size().cx, c.size.cx) << c.name;
  }
}

TEST(Label, TextIsPlacedInItsTextBox) {
  ControlPtr probe = MakeControl(CLSID_NorvLabel);
  probe->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>("Ab"));
  // The probe has no text box, so its first lit pixel gives the offset of the glyphs in an
  // unshifted text. The cases below are measured against it, which keeps the font's own bearings
  // out of the numbers.
  const POINT tight = FirstLit(OnBlack(probe.get()));
  SIZE text{};
  ASSERT_EQ(button_test::As<NorvLabel>(probe)->text_renderer()->GetSize(&text), S_OK);
  // The box has 40 pixels to spare across and 20 down. Right alignment therefore shifts the text
  // by 40 and centring by 20; down the box, centring shifts it by 10 and the bottom by 20.
  const SIZE box{text.cx + 40, text.cy + 20};
  struct Case {
    const char* name;
    std::int32_t align;
    POINT shift;
  };
  const Case cases[] = {
      {"left, centred vertically", ctlkit::kLayoutContentLeft, {0, 10}},
      {"right", ctlkit::kLayoutRightAligned, {40, 10}},
      {"centred", 0, {20, 10}},
      {"left, bottom", ctlkit::kLayoutContentLeft | ctlkit::kLayoutContentBelow, {0, 20}},
      {"left, top", ctlkit::kLayoutContentLeft | ctlkit::kLayoutContentAbove, {0, 0}},
  };
  for (const Case& c : cases) {
    ControlPtr label = MakeControl(CLSID_NorvLabel);
    label->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>("Ab"));
    label->SetSize(ctlkit::kSizeHandle, &box);
    label->SetAttribute(ctlkit::kAttrTextAlign, c.align);
    const POINT first = FirstLit(OnBlack(label.get()));
    EXPECT_EQ(first.x, tight.x + c.shift.x) << c.name;
    EXPECT_EQ(first.y, tight.y + c.shift.y) << c.name;
  }
}

TEST(Label, GhostedAtFortyPercentOfItsOpacity) {
  panel_test::Pictures pictures;
  IPixvertImage* white = pictures.Make(8, 8, [](LONG, LONG) { return RGB(255, 255, 255); }, ctlkit::kBitmapAlpha32);
  struct Case {
    long alpha;
    bool ghosted;
    long opacity;
  };
  // Ghosting takes 40 % and drops the fraction: 255 gives 102, 200 gives 80 and 3 gives 1.2, so 1.
  // An alpha of 0x1FF acts as 255, ghosted or not.
  const Case cases[] = {{255, false, 255}, {255, true, 102}, {200, true, 80}, {100, true, 40}, {3, true, 1},
                        {0x1FF, false, 255}, {0x1FF, true, 102}};
  for (const Case& c : cases) {
    ControlPtr label = MakeControl(CLSID_NorvLabel);
    IUnknown* own[1] = {white};
    ASSERT_EQ(label->SetPictures(ctlkit::kLabelPicture, 1, own), S_OK);
    label->SetAttribute(ctlkit::kAttrAlpha, c.alpha);
    label->SetState(c.ghosted ? ctlkit::kStateGhosted : 0, ctlkit::kStateGhosted);
    const Dib face = OnBlack(label.get());
    // Blending white over black at opacity o through full alpha: (255 x ((255 x o) >> 8)) >> 8.
    const long weight = (255 * c.opacity) >> 8;
    const std::uint32_t grey = std::uint32_t((255 * weight) >> 8);
    // The multiplication repeats the grey in the three colour bytes: 100 is 0x64 and gives
    // 0x646464.
    EXPECT_EQ(panel_test::PixelOf(face, 4, 4), grey * 0x010101u) << c.alpha << (c.ghosted ? " ghosted" : "");
  }
}

TEST(Label, OwnPictureTakenOrRefused) {
  panel_test::Pictures pictures;
  IUnknown* alpha = pictures.Make(10, 10, [](LONG, LONG) { return RGB(1, 1, 1); }, ctlkit::kBitmapAlpha32);
  IUnknown* rgb = pictures.Make(10, 10, [](LONG, LONG) { return RGB(1, 1, 1); });
  IUnknown* mask = button_test::Ring(pictures, 10, 10);
  IUnknown* other = pictures.Blank(10, 10, 0x4000);
  // A null picture here would turn the format case into the missing-picture case, which has a
  // different answer.
  ASSERT_NE(other, nullptr);
  struct Case {
    const char* name;
    DWORD flags;
    long count;
    IUnknown* picture;
    bool array;
    HRESULT result;
  };
  // A null entry and a null array are different things: the first is E_POINTER, the second S_OK
  // even with a count of 1. The refused count and the refused flag use pictures that are taken on
  // their own, so the refusal can come only from the count or the flag.
  const Case cases[] = {
      {"32-bit", ctlkit::kLabelPicture, 1, alpha, true, S_OK},
      {"24-bit", ctlkit::kLabelPicture, 1, rgb, true, S_OK},
      {"mask", ctlkit::kLabelPicture, 1, mask, true, S_OK},
      {"format 0x4000", ctlkit::kLabelPicture, 1, other, true, E_INVALIDARG},
      {"two", ctlkit::kLabelPicture, 2, alpha, true, E_INVALIDARG},
      {"missing", ctlkit::kLabelPicture, 1, nullptr, true, E_POINTER},
      {"another flag too", ctlkit::kLabelPicture | 2, 1, mask, true, E_INVALIDARG},
      {"no array clears", ctlkit::kLabelPicture, 1, nullptr, false, S_OK},
  };
  for (const Case& c : cases) {
    ControlPtr label = MakeControl(CLSID_NorvLabel);
    // Both slots are filled, so a count of 2 stays within the array.
    IUnknown* own[2] = {c.picture, c.picture};
    EXPECT_EQ(label->SetPictures(c.flags, c.count, c.array ? own : nullptr), c.result) << c.name;
  }
}

TEST(Label, CaptionShowsTheEndOfALongTextWrappedUpwards) {
  // The golden picture holds drawn glyphs, so it can match only with the same fonts; without them
  // the test stops here instead of reporting a difference in pixels.
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  panel_test::Pictures pictures;
  // The colour changes with the column and the row, so a shifted picture would show. The largest
  // values are 40 + 2 x 63 = 166 and 90 + 51 = 141, both within a byte.
  IUnknown* own[1] = {pictures.Make(64, 52, [](LONG x, LONG y) { return RGB(40 + 2 * x, 90 + y, 160); })};
  ControlPtr label = MakeControl(CLSID_NorvLabel);
  label->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>("Sunset over the harbour wall "));
  ASSERT_EQ(label->SetPictures(ctlkit::kLabelPicture, 1, own), S_OK);
  ASSERT_EQ(label->SetAttribute(ctlkit::kAttrCaption, 1), S_OK);
  std::int32_t caption = 0;
  EXPECT_EQ(label->GetAttribute(ctlkit::kAttrCaption, &caption), S_OK);
  EXPECT_EQ(caption, 1);
  EXPECT_EQ(label->GetAttribute(ctlkit::kAttrCaption, nullptr), E_INVALIDARG);
  const norv::desktop::Image face = button_test::ImageOf(OnBlack(label.get()));
  EXPECT_TRUE(norv::test::matches_golden(face.pixels, face.width, face.height, "ctlkit/tests/data/label/caption.png"));
}

TEST(Label, OneLiveWindowAndAStaleHandleDoesNotCount) {
  control_test::Backdrop backdrop(0, 0, 100, 60);
  ControlPtr label = MakeControl(CLSID_NorvLabel);
  EXPECT_EQ(label->GetType(), ctlkit::kTypeLabel);
  EXPECT_EQ(label->SetAttribute(ctlkit::kAttrToggle, 1), E_NOTIMPL);
  label->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>("Name"));
  ASSERT_EQ(label->CreateWindow(backdrop.hwnd, 4, 4), S_OK);
  // A second window is refused while the first one lives, and the first stays the label's window.
  EXPECT_EQ(label->CreateWindow(backdrop.hwnd, 4, 4), E_FAIL);
  HWND first = button_test::As<NorvLabel>(label)->window();
  char name[32] = {};
  GetWindowTextA(first, name, sizeof name);
  // The window's name is a fixed one and not the text \"Name\" set above.
  EXPECT_STREQ(name, "NORVLABEL");
  // The window goes without telling the label: its handle is stale.
  SetWindowLongPtrA(first, GWL_USERDATA, 0);
  // The drop registration has to be revoked while the handle is still valid. With the user data
  // cleared, the window can no longer find its label as it goes, so the reference it held is given
  // back by hand below.
  RevokeDragDrop(first);
  DestroyWindow(first);
  label->Release();  // the reference the window held
  // The label still has the old handle, but no window stands behind it, so creating a new one must
  // succeed where the second call above failed.
  EXPECT_EQ(label->CreateWindow(backdrop.hwnd, 4, 4), S_OK);
  EXPECT_NE(button_test::As<NorvLabel>(label)->window(), nullptr);
  label->DestroyWindow();
}

}  // namespace
