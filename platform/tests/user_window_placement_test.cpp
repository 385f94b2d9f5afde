// A window's placement: its show state and the rectangle it has when normal, read back after
// every way of minimising, maximising and restoring it, and set to take it to each state.
#include <gtest/gtest.h>

#include "user_test_support.h"

namespace {

using namespace user_test;

// Drives windows through ShowWindow and SetWindowPlacement and compares what GetWindowPlacement
// reports with the real window rectangle. The rule under test is that the normal rectangle is kept
// apart from the current one: it survives minimising and maximising, and restoring brings the
// window back to it. The first test walks one window through a chain of states, the second makes a
// new window for each case, and the last two cover child coordinates and refused arguments.
RECT window_rect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

bool same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The record goes in zeroed and the call fills in length itself, so the result can be changed and
// handed straight to SetWindowPlacement. A failed read is only noted, because a fatal assertion
// cannot be used in a function that returns a value.
WINDOWPLACEMENT placement_of(HWND hwnd) {
  WINDOWPLACEMENT placement{};
  EXPECT_TRUE(GetWindowPlacement(hwnd, &placement));
  return placement;
}

// The order of the steps matters, as each starts from the state the last one left. SW_RESTORE
// shows it: from a window minimised while maximised it leads back to maximised, and only a second
// one reaches the normal state.
TEST(UserWindowPlacement, ReadsTheShowStateAndKeepsTheNormalRectangle) {
  struct Step {
    const char* name;
    int command;
    UINT show;
    UINT flags;
  };
  // One window taken through the states in turn; the normal rectangle never changes.
  const Step steps[] = {
      {"shown", SW_SHOW, SW_SHOWNORMAL, 0},
      {"minimised", SW_MINIMIZE, SW_SHOWMINIMIZED, 0},
      {"restored", SW_RESTORE, SW_SHOWNORMAL, 0},
      {"maximised", SW_MAXIMIZE, SW_SHOWMAXIMIZED, 0},
      {"minimised from maximised", SW_MINIMIZE, SW_SHOWMINIMIZED, WPF_RESTORETOMAXIMIZED},
      {"back to maximised", SW_RESTORE, SW_SHOWMAXIMIZED, 0},
      {"restored again", SW_RESTORE, SW_SHOWNORMAL, 0},
  };
  HWND top = make_popup(30, 40, 200, 100, WS_POPUP);
  // Position plus size: 30 + 200 = 230 and 40 + 100 = 140.
  const RECT normal{30, 40, 230, 140};
  for (const Step& step : steps) {
    ShowWindow(top, step.command);
    const WINDOWPLACEMENT placement = placement_of(top);
    EXPECT_EQ(placement.length, sizeof(WINDOWPLACEMENT)) << step.name;
    EXPECT_EQ(placement.showCmd, step.show) << step.name;
    EXPECT_EQ(placement.flags, step.flags) << step.name;
    EXPECT_TRUE(same(placement.rcNormalPosition, normal)) << step.name;
    // ptMaxPosition holds the corner only while the window is maximised; in the other states its x
    // reads -1.
    if (step.show == SW_SHOWMAXIMIZED) {
      EXPECT_EQ(placement.ptMaxPosition.x, 0) << step.name;
      EXPECT_EQ(placement.ptMaxPosition.y, 0) << step.name;
      EXPECT_EQ(window_rect(top).right, GetSystemMetrics(SM_CXSCREEN)) << step.name;
    } else {
      EXPECT_EQ(placement.ptMaxPosition.x, -1) << step.name;
    }
  }
  // The last step restored the window, so the real rectangle must now agree with the one reported
  // all along.
  EXPECT_TRUE(same(window_rect(top), normal));
  DestroyWindow(top);
}

TEST(UserWindowPlacement, SetTakesTheWindowToTheStateWithTheNormalRectangleGiven) {
  struct Case {
    const char* name;
    int start;  // the ShowWindow command the window starts from
    UINT show;
    UINT flags;
    // Both can be true at once: a window minimised with WPF_RESTORETOMAXIMIZED still counts as
    // zoomed.
    bool iconic, zoomed;
    // The state read back is not always the command given: SW_MINIMIZE reads as SW_SHOWMINIMIZED
    // and SW_RESTORE as SW_SHOWNORMAL.
    UINT read_back;
  };
  const Case cases[] = {
      {"normal to normal", SW_SHOW, SW_SHOWNORMAL, 0, false, false, SW_SHOWNORMAL},
      {"normal to minimised", SW_SHOW, SW_MINIMIZE, 0, true, false, SW_SHOWMINIMIZED},
      {"normal to maximised", SW_SHOW, SW_SHOWMAXIMIZED, 0, false, true, SW_SHOWMAXIMIZED},
      {"minimised to normal", SW_MINIMIZE, SW_SHOWNORMAL, 0, false, false, SW_SHOWNORMAL},
      {"maximised to normal", SW_MAXIMIZE, SW_RESTORE, 0, false, false, SW_SHOWNORMAL},
      {"maximised to minimised", SW_MAXIMIZE, SW_SHOWMINIMIZED, WPF_RESTORETOMAXIMIZED, true, true, SW_SHOWMINIMIZED},
  };
  // Shares no edge with the window's first rectangle, 5, 5, 45, 35, so a match can only come from
  // the record.
  const RECT normal{50, 60, 170, 150};
  for (const Case& c : cases) {
    HWND top = make_popup(5, 5, 40, 30, WS_POPUP);
    ShowWindow(top, c.start);
    WINDOWPLACEMENT placement{};
    // Without its length the record is refused, as the last test shows.
    placement.length = sizeof placement;
    placement.flags = c.flags;
    placement.showCmd = c.show;
    placement.rcNormalPosition = normal;
    ASSERT_TRUE(SetWindowPlacement(top, &placement)) << c.name;
    EXPECT_TRUE(IsWindowVisible(top)) << c.name;
    EXPECT_EQ(IsIconic(top) != FALSE, c.iconic) << c.name;
    EXPECT_EQ(IsZoomed(top) != FALSE, c.zoomed) << c.name;
    const WINDOWPLACEMENT read = placement_of(top);
    EXPECT_EQ(read.showCmd, c.read_back) << c.name;
    EXPECT_TRUE(same(read.rcNormalPosition, normal)) << c.name;
    // Only in the normal state does the window occupy this rectangle at once; otherwise it is just
    // stored until the restore below.
    if (!c.iconic && !c.zoomed) {
      EXPECT_TRUE(same(window_rect(top), normal)) << c.name;
    }
    // Restoring takes it to the rectangle the record gave, or back to maximised.
    ShowWindow(top, SW_RESTORE);
    EXPECT_EQ(IsZoomed(top) != FALSE, c.flags == WPF_RESTORETOMAXIMIZED) << c.name;
    if (c.flags != WPF_RESTORETOMAXIMIZED) {
      EXPECT_TRUE(same(window_rect(top), normal)) << c.name;
    }
    DestroyWindow(top);
  }
}

TEST(UserWindowPlacement, ChildrenUseTheirParentsCoordinates) {
  HWND top = make_popup(100, 100, 300, 200);
  HWND child = make_child(top, 1, 10, 20, 50, 40);
  WINDOWPLACEMENT placement = placement_of(child);
  // Right and bottom are 10 + 50 and 20 + 40, counted from the parent's corner and not the
  // screen's.
  EXPECT_TRUE(same(placement.rcNormalPosition, RECT{10, 20, 60, 60}));
  placement.rcNormalPosition = RECT{30, 30, 90, 50};
  ASSERT_TRUE(SetWindowPlacement(child, &placement));
  // The parent stands at (100, 100) without a border, so 30, 30, 90, 50 becomes 130, 130, 190, 150
  // on the screen.
  EXPECT_TRUE(same(window_rect(child), RECT{130, 130, 190, 150}));
  DestroyWindow(top);
}

TEST(UserWindowPlacement, BadArgumentsAreRefused) {
  HWND top = make_popup(0, 0, 10, 10);
  WINDOWPLACEMENT placement{};
  SetLastError(0);
  EXPECT_FALSE(SetWindowPlacement(top, &placement)) << "a record without its length";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(GetWindowPlacement(top, nullptr));
  DestroyWindow(top);
  SetLastError(0);
  // The record is the same valid pointer as before, so the error comes from the destroyed window
  // alone.
  EXPECT_FALSE(GetWindowPlacement(top, &placement)) << "a window that is gone";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

}  // namespace
