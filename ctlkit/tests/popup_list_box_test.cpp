// The popup list box: its item table sorted by first byte then without regard to case, unique
// only when sorted, placed by position when unsorted; values against indices; and tracks on the
// headless desktop: a release over a row or outside, the slider of a long list and the rows it
// allows, the bottom-right corner, and a quit met during the track.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "button_fixture.h"
#include "ctlkit/classes.h"
#include "ctlkit/popup.h"
#include "lists/norv_popup_list_box.h"
#include "norv/test_support.h"
#include "slider/norv_slider.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

using ctlkit::NorvPopupListBox;
namespace desktop = norv::desktop;

// An item's text for its value: "v1", "v-1", ...
std::string Label(long value) {
  std::string label = "v";
  label += std::to_string(value);
  return label;
}
using Action = std::function<void(NorvPopupListBox& box)>;

// Owns the single reference that creation hands out and gives it back at the end of the scope.
// Keep it uncopied: a copy would release that same reference a second time.
struct BoxPtr {
  BoxPtr() {
    INorvPopup* made = nullptr;
    EXPECT_EQ(ctlkit::CreateObjectByClass(CLSID_NorvPopupListBox, IID_INorvPopup, reinterpret_cast<void**>(&made)), S_OK);
    // The tests need members outside the interface, such as items() and top_index(), so the
    // interface pointer is turned back into the class that the class id made.
    box = static_cast<NorvPopupListBox*>(made);
  }
  ~BoxPtr() {
    // A failed creation is only reported by EXPECT_EQ, which lets the test go on, so the pointer
    // may still be null here.
    if (box != nullptr) box->Release();
  }
  NorvPopupListBox* operator->() const { return box; }
  NorvPopupListBox* box;
};

// Joins the item texts in table order with single spaces, so a whole table compares as one string:
// Cello before alpha gives "Cello alpha". The callback returns true for each item, so the walk
// goes on to the end.
std::string Order(NorvPopupListBox& box) {
  std::string order;
  box.items().ForEach([&](ctlkit::PopupListItem& item, long) {
    order += (order.empty() ? "" : " ") + item.text;
    return true;
  });
  return order;
}

// Track keeps control in its own message loop until the popup closes, so the input has to come
// from inside that loop. The idle hook runs one action whenever the loop runs dry; an action
// therefore sees the effects of the input sent by the one before it.
HRESULT TrackWith(NorvPopupListBox* box, POINT at, std::vector<Action> actions, long* result) {
  std::size_t next = 0;
  desktop::set_idle_hook([&](const desktop::IdleLoop&) {
    // The loop can be idle before the window exists or after the last action, and the actions need
    // an open window.
    if (box->window() == nullptr || next >= actions.size()) return;
    // The counter moves on before the action runs, so an idle call made from within an action
    // would go to the next one and not repeat this one.
    actions[next++](*box);
    // An action that only looks leaves the loop nothing to wake for: the next one still comes.
    if (HWND window = box->window()) PostMessageA(window, WM_NULL, 0, 0);
  });
  const HRESULT hr = box->Track(at.x, at.y, result);
  // The hook refers to locals of this function and must be gone before they are.
  desktop::set_idle_hook(nullptr);
  // A track that ended too early shows up here, even when its return value happens to be the
  // expected one.
  EXPECT_EQ(next, actions.size()) << "actions left undone";
  EXPECT_EQ(box->window(), nullptr);
  return hr;
}

// Row rectangles are relative to the popup window, so its screen origin is added: with the window
// at x 250 and a row from 4 to 96, the middle is 250 + 50 = 300. Works only while the popup is
// open.
POINT RowPoint(NorvPopupListBox& box, long index) {
  RECT window{};
  GetWindowRect(box.window(), &window);
  const RECT& row = box.items().At(index)->row;
  return POINT{window.left + (row.left + row.right) / 2, window.top + (row.top + row.bottom) / 2};
}
Action ReleaseOn(long index) {
  // The point is worked out when the action runs, because there is no window to measure when the
  // list of actions is built.
  return [index](NorvPopupListBox& box) {
    const POINT p = RowPoint(box, index);
    desktop::click(p.x, p.y);
  };
}

TEST(PopupListBoxTable, OrderAndRejections) {
  struct Add {
    const char* text;
    long value;
    HRESULT hr;
  };
  struct Case {
    const char* name;
    bool sorted, unique;
    std::vector<Add> adds;
    const char* order;
  };
  // Unsorted, the value doubles as the position: three adds at 0 give "1", then "2 1", then "3 2
  // 1", while 5 and 7 lie past the end and append. Sorted, the first byte decides before any
  // folding of case, so C (0x43) comes before a (0x61).
  const Case cases[] = {
      {"sorted: a capital before small letters", true, false, {{"beta", 0, S_OK}, {"Cello", 0, S_OK}, {"alpha", 0, S_OK}},
       "Cello alpha beta"},
      {"sorted: case-insensitive within the first byte", true, false, {{"aZ", 0, S_OK}, {"ab", 0, S_OK}, {"AC", 0, S_OK}},
       "AC ab aZ"},
      {"sorted and unique: later letters differing in case are rejected", true, true, {{"apple", 0, S_OK}, {"aPPLE", 0, E_FAIL}},
       "apple"},
      {"sorted, not unique: the equal goes directly after", true, false,
       {{"apple", 0, S_OK}, {"aPPLE", 0, S_OK}, {"apricot", 0, S_OK}}, "apple aPPLE apricot"},
      {"sorted and unique: a different first byte is never compared", true, true, {{"apple", 0, S_OK}, {"Apple", 0, S_OK}},
       "Apple apple"},
      {"unsorted: positions 0, 0, 0 reverse", false, false, {{"1", 0, S_OK}, {"2", 0, S_OK}, {"3", 0, S_OK}}, "3 2 1"},
      {"unsorted: 5 and 7 on an empty table append", false, false, {{"x", 5, S_OK}, {"y", 7, S_OK}}, "x y"},
      {"unsorted: uniqueness is not checked", false, true, {{"x", 0, S_OK}, {"x", 1, S_OK}}, "x x"},
  };
  for (const Case& c : cases) {
    BoxPtr box;
    // Both attributes are set while the table is empty, so all the adds of the case run under
    // them.
    box->SetAttribute(ctlkit::kPopupAttrSorted, c.sorted);
    box->SetAttribute(ctlkit::kPopupAttrUnique, c.unique);
    for (const Add& add : c.adds) EXPECT_EQ(box->AddItem(add.text, add.value), add.hr) << c.name << ": " << add.text;
    // Also shows that a rejected add left the table as it was.
    EXPECT_EQ(Order(*box.box), c.order) << c.name;
  }
}

TEST(PopupListBoxTable, TextsByValueOrIndexAndRemovals) {
  BoxPtr box;
  // None of these values is also a valid index, so the lookups below cannot succeed by the wrong
  // key.
  for (long v : {10, 20, 30}) box->AddItem(("item " + std::to_string(v)).c_str(), v);
  char text[32] = {};
  EXPECT_EQ(box->GetItemText(20, text, sizeof text), S_OK);
  EXPECT_STREQ(text, "item 20");
  // Lookup goes by value here and no item has the value 1; once indices are switched on, the same
  // call finds the second item.
  EXPECT_EQ(box->GetItemText(1, text, sizeof text), E_FAIL);
  // Five bytes hold four characters and the terminator, so "item 30" is cut to "item" and the call
  // still succeeds. The popup menu fails in this situation.
  EXPECT_EQ(box->GetItemText(30, text, 5), S_OK);
  EXPECT_STREQ(text, "item");
  EXPECT_EQ(box->SetAttribute(ctlkit::kPopupAttrReportIndex, 1), S_OK);
  EXPECT_EQ(box->GetItemText(1, text, sizeof text), S_OK);
  EXPECT_STREQ(text, "item 20");
  // Three items have the indices 0 to 2, so 3 is just past the end.
  EXPECT_EQ(box->RemoveItem(3), E_FAIL);
  EXPECT_EQ(box->RemoveItem(0), S_OK);
  EXPECT_EQ(Order(*box.box), "item 20 item 30");
  EXPECT_EQ(box->SetAttribute(77, 1), E_NOTIMPL);
  EXPECT_EQ(box->SetCheck(0, 1), E_NOTIMPL);
  void* sink = nullptr;
  EXPECT_EQ(box->QueryInterface(IID_INorvNotify2, &sink), S_OK);
  // A successful QueryInterface added a reference, which is given back here so that the box can
  // still be destroyed.
  static_cast<IUnknown*>(sink)->Release();
}

TEST(PopupListBoxTrack, TheReleaseChoosesByValueOrIndex) {
  struct Case {
    const char* name;
    bool report_index;
    std::vector<long> values;
    Action action;
    HRESULT hr;
    long result;
  };
  // The same release on the second row answers 20 by value and 1 by index. A value of -1 could not
  // be told from "nothing chosen", so that item answers with its index, 2.
  const Case cases[] = {
      {"values: the second", false, {10, 20, 30}, ReleaseOn(1), S_OK, 20},
      {"indices: the second", true, {10, 20, 30}, ReleaseOn(1), S_OK, 1},
      {"a value of -1 reports its index", false, {0, 1, -1}, ReleaseOn(2), S_OK, 2},
      {"released outside", false, {10, 20, 30},
       [](NorvPopupListBox&) {
         desktop::click(5, 5);
       },
       E_FAIL, -1},
  };
  for (const Case& c : cases) {
    BoxPtr box;
    box->SetAttribute(ctlkit::kPopupAttrReportIndex, c.report_index);
    for (long v : c.values) box->AddItem(Label(v).c_str(), v);
    // No case expects -7, so a result left unwritten by Track cannot pass the check.
    long result = -7;
    EXPECT_EQ(TrackWith(box.box, POINT{300, 200}, {c.action}, &result), c.hr) << c.name;
    EXPECT_EQ(result, c.result) << c.name;
  }
  // The item chosen with -1 keeps its index as its value.
  BoxPtr box;
  for (long v : {0, 1, -1}) box->AddItem(Label(v).c_str(), v);
  long result = -7;
  TrackWith(box.box, POINT{300, 200}, {ReleaseOn(2)}, &result);
  char text[8] = {};
  // Indices are not switched on, so 2 is looked up as a value. The items were added with 0, 1 and
  // -1; the call succeeds only because the choice changed the -1 to 2.
  EXPECT_EQ(box->GetItemText(2, text, sizeof text), S_OK);
  EXPECT_STREQ(text, "v-1");
}

TEST(PopupListBoxTrack, AnEmptyListOpensNothing) {
  BoxPtr box;
  long result = -7;
  // Called without the idle hook, since no window opens and there is no loop to feed. The result
  // is still overwritten, with -1.
  EXPECT_EQ(box->Track(10, 10, &result), S_FALSE);
  EXPECT_EQ(result, -1);
}

TEST(PopupListBoxTrack, LongListsGetTheSliderAndRowsStopAtTheirMaximum) {
  struct Case {
    long items;
    long maximum_rows;  // 0: the default
    long rows;
    bool slider;
  };
  // Sixty items exceed the default of 50 rows and get the slider, a maximum of 1 still shows two
  // rows, and three items fit without a slider.
  const Case cases[] = {{60, 0, 50, true}, {60, 1, 2, true}, {3, 0, 3, false}};
  const long screen_rows_cap = GetSystemMetrics(SM_CYSCREEN);
  for (const Case& c : cases) {
    BoxPtr box;
    if (c.maximum_rows != 0) box->SetAttribute(ctlkit::kPopupAttrMaximumRows, c.maximum_rows);
    for (long i = 0; i < c.items; ++i) box->AddItem(("row " + std::to_string(i)).c_str(), i);
    long rows = -1, maximum = -1;
    bool slider = false;
    long result = -7;
    TrackWith(box.box, POINT{300, 0},
              {[&](NorvPopupListBox& b) {
                 rows = b.visible_rows();
                 slider = b.scroll_bar_in_use();
                 std::int32_t value = 0;
                 // Without a slider there is nothing to ask, and the maximum stays -1.
                 if (slider && SUCCEEDED(b.scroll_bar()->GetAttribute(ctlkit::kAttrMaximum, &value))) maximum = value;
                 RECT r{};
                 GetWindowRect(b.window(), &r);
                 EXPECT_LE(r.bottom - r.top, screen_rows_cap);
               },
               [](NorvPopupListBox&) {
                 desktop::click(1, 1);
               }},
              &result);
    // 90 % of the screen height may allow fewer rows than the maximum.
    EXPECT_LE(rows, c.rows) << c.items << "/" << c.maximum_rows;
    EXPECT_GE(rows, 2) << c.items << "/" << c.maximum_rows;
    // Two or three rows fit on the screen in full, so only these counts can be checked exactly.
    if (c.rows <= 3) {
      EXPECT_EQ(rows, c.rows);
    }
    EXPECT_EQ(slider, c.slider);
    if (c.slider) {
      // The slider's value is the index of the top row, so its maximum is the last top that still
      // fills the popup: 60 items in 50 rows give 10.
      EXPECT_EQ(maximum, c.items - rows);
    }
  }
}

TEST(PopupListBoxTrack, DraggingTheSliderScrollsTheRowsAndTheReleaseChoosesAmongThem) {
  BoxPtr box;
  box->SetAttribute(ctlkit::kPopupAttrMaximumRows, 10);
  for (long i = 0; i < 40; ++i) box->AddItem(("row " + std::to_string(i)).c_str(), i);
  long top = -1, result = -7;
  RECT bar{};
  EXPECT_EQ(TrackWith(box.box, POINT{300, 100},
                      {[&](NorvPopupListBox& b) {
                         // A failing ASSERT inside a lambda leaves only that action; the later
                         // ones still run.
                         ASSERT_TRUE(b.scroll_bar_in_use());
                         // The rectangle is kept outside the lambda because the next action drags
                         // by it. It is used as screen coordinates, with no window origin added.
                         b.scroll_bar()->GetRect(&bar);
                         // The knob starts at the top of the slider; it is dragged to the bottom.
                         const LONG x = (bar.left + bar.right) / 2;
                         desktop::mouse_move(x, bar.top + 4);
                         desktop::mouse_down(x, bar.top + 4);
                       },
                       [&](NorvPopupListBox&) {
                         const LONG x = (bar.left + bar.right) / 2;
                         // Forty pixels past the end: the slider keeps following the mouse outside
                         // its rectangle, and the value stops at its maximum.
                         desktop::mouse_move(x, bar.bottom + 40);
                         // This release ends the drag and not the track: two more actions still
                         // find the popup open.
                         desktop::mouse_up(x, bar.bottom + 40);
                       },
                       [&](NorvPopupListBox& b) { top = b.top_index(); },
                       [&](NorvPopupListBox& b) {
                         // The second visible row after the scroll, so the choice depends on the
                         // rows having moved.
                         const POINT p = RowPoint(b, top + 1);
                         desktop::click(p.x, p.y);
                       }},
                      &result),
            S_OK);
  // Forty items in ten rows leave 40 - 10 = 30 as the last top; values equal indices here, so the
  // row below it answers 31.
  EXPECT_EQ(top, 30);
  EXPECT_EQ(result, 31);
}

TEST(PopupListBoxTrack, TheBottomRightCornerKeepsBodyAndShadowOnTheScreen) {
  BoxPtr box;
  box->AddItem("one", 1);
  const LONG cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  RECT r{};
  long result = -7;
  TrackWith(box.box, POINT{cx - 1, cy - 1},
            {[&](NorvPopupListBox& b) { GetWindowRect(b.window(), &r); },
             [](NorvPopupListBox&) {
               desktop::click(1, 1);
             }},
            &result);
  // The window is the body, the shadow and 4 more pixels; body and shadow fit.
  EXPECT_EQ(r.right - 4, cx);
  EXPECT_EQ(r.bottom - 4, cy);
}

TEST(PopupListBoxTrack, AQuitMetDuringTheTrackEndsTheCallersLoopAfterwards) {
  BoxPtr box;
  box->AddItem("one", 1);
  long result = -7;
  // Track treats the quit as a cancel but leaves it for the caller, with its exit code kept.
  EXPECT_EQ(TrackWith(box.box, POINT{200, 200}, {[](NorvPopupListBox&) { PostQuitMessage(3); }}, &result), E_FAIL);
  EXPECT_EQ(result, -1);
  MSG msg{};
  // Taking the message out also keeps it from ending the loop of a later test.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, WPARAM(3));
}

TEST(PopupListBoxLook, RowsHotRowAndSliderOverTheDesktop) {
  // The picture contains text, so it can match only when drawn with the expected fonts.
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  control_test::Backdrop backdrop(0, 0, 1024, 768);
  // Lets the backdrop paint first, since the capture takes in whatever lies around and under the
  // popup.
  desktop::run_until_idle();
  BoxPtr box;
  // Four rows for six items bring the slider into the picture.
  box->SetAttribute(ctlkit::kPopupAttrMaximumRows, 4);
  for (const char* text : {"Sunrise", "Harbour at night", "A title far too long for the popup to show whole", "Meadow",
                           "Snow", "Lanterns"})
    box->AddItem(text, -1);
  desktop::Image seen;
  long result = 0;
  TrackWith(box.box, POINT{300, 200},
            {[](NorvPopupListBox& b) {
               const POINT p = RowPoint(b, 1);
               desktop::mouse_move(p.x, p.y);
             },
             [&](NorvPopupListBox& b) {
               RECT r;
               GetWindowRect(b.window(), &r);
               // The capture is taken in an action of its own, after the mouse move has been
               // handled and the hot row drawn.
               seen = control_test::Crop(desktop::capture_desktop(), r);
             },
             [](NorvPopupListBox&) {
               desktop::click(1, 1);
             }},
            &result);
  EXPECT_TRUE(norv::test::matches_golden(seen.pixels, seen.width, seen.height,
                                         "ctlkit/tests/data/popup_list_box/rows_hot_row_and_slider.png"));
}

}  // namespace
