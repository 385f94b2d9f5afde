// SetCursorPos moves the pointer as the mouse would: the window under the new point (or the one
// holding the capture) gets WM_MOUSEMOVE there, with the buttons held, and GetCursorPos follows.
#include <gtest/gtest.h>

#include <vector>

#include "user_test_support.h"

namespace {

using namespace user_test;

TEST(SetCursorPos, TheWindowThereHearsTheMove) {
  HWND left = make_popup(0, 0, 200, 200);
  HWND right = make_popup(300, 0, 200, 200);
  norv::desktop::run_until_idle();
  struct Case {
    POINT to;
    HWND capture;  // holds the mouse while the pointer moves, or null
    bool button;   // the left button is held
    HWND told;     // the window that gets WM_MOUSEMOVE, or null for none
    POINT at;      // in its client coordinates
  };
  const Case cases[] = {
      {{50, 60}, nullptr, false, left, {50, 60}},
      {{350, 20}, nullptr, false, right, {50, 20}},
      {{600, 500}, nullptr, false, nullptr, {}},  // over no window
      {{360, 30}, left, false, left, {360, 30}},  // the capture hears it, in its own coordinates
      {{10, 10}, nullptr, true, left, {10, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.to.x << "," << c.to.y);
    if (c.button) norv::desktop::mouse_down(c.to.x, c.to.y);
    norv::desktop::run_until_idle();
    if (c.capture) SetCapture(c.capture);
    received().clear();
    ASSERT_TRUE(SetCursorPos(c.to.x, c.to.y));
    norv::desktop::run_until_idle();
    POINT now{};
    GetCursorPos(&now);
    EXPECT_EQ(now.x, c.to.x);
    EXPECT_EQ(now.y, c.to.y);
    std::vector<Received> moves;
    for (const Received& r : received())
      if (r.message == WM_MOUSEMOVE) moves.push_back(r);
    if (!c.told) {
      EXPECT_TRUE(moves.empty());
    } else {
      ASSERT_EQ(moves.size(), 1u);
      EXPECT_EQ(moves[0].hwnd, c.told);
      EXPECT_EQ(GET_X_LPARAM(moves[0].lparam), c.at.x);
      EXPECT_EQ(GET_Y_LPARAM(moves[0].lparam), c.at.y);
      EXPECT_EQ((moves[0].wparam & MK_LBUTTON) != 0, c.button);
    }
    if (c.capture) ReleaseCapture();
    if (c.button) norv::desktop::mouse_up(c.to.x, c.to.y);
    norv::desktop::run_until_idle();
  }
  DestroyWindow(left);
  DestroyWindow(right);
}

}  // namespace
