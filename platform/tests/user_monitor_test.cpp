// Monitors of a virtual desktop of two side-by-side screens (NORV_SCREENS), as the message-box
// tests need it: the desktop is both, each screen a monitor with its own work area.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "norv/desktop_test.h"
#include "win/gdi.h"
#include "win/user.h"

namespace {

// Chosen before the display starts.
const bool g_screens = [] { return setenv("NORV_SCREENS", "1280x768,1280x768", 1) == 0; }();

// Neither helper falls back to a nearby monitor: if the two-screen setting did not take effect,
// second() gives null and the assertions on it fail.
HMONITOR first() { return MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTONULL); }
HMONITOR second() { return MonitorFromPoint(POINT{1280, 0}, MONITOR_DEFAULTTONULL); }

RECT monitor_rect(HMONITOR monitor, bool work = false) {
  // The size must be set before the call, which uses it to tell the structure's form. Should the
  // call fail, the failure is recorded and the zeroed rectangle is returned.
  MONITORINFO info{};
  info.cbSize = sizeof info;
  EXPECT_TRUE(GetMonitorInfoA(monitor, &info));
  return work ? info.rcWork : info.rcMonitor;
}

bool same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(Monitors, TheDesktopIsBothScreens) {
  // The screen metrics span the whole desktop, 1280 + 1280 wide, and not the primary monitor
  // alone. Code that needs one screen's size has to ask its monitor.
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 2560);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 2560);
  EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 768);
  ReleaseDC(nullptr, screen);
  // The desktop window covers it all.
  RECT desktop{};
  EXPECT_TRUE(GetWindowRect(GetDesktopWindow(), &desktop));
  EXPECT_TRUE(same(desktop, RECT{0, 0, 2560, 768}));
  // Cleared so that the window rectangle, which has the same values, cannot pass for the client
  // one.
  desktop = {};
  EXPECT_TRUE(GetClientRect(GetDesktopWindow(), &desktop));
  EXPECT_TRUE(same(desktop, RECT{0, 0, 2560, 768}));
  ASSERT_NE(first(), nullptr);
  ASSERT_NE(second(), nullptr);
  EXPECT_NE(first(), second());
  EXPECT_TRUE(same(monitor_rect(first()), RECT{0, 0, 1280, 768}));
  // Right and bottom edges are exclusive: x = 1280 ends the first monitor and is the first column
  // of the second, so the two neither overlap nor leave a gap.
  EXPECT_TRUE(same(monitor_rect(second()), RECT{1280, 0, 2560, 768}));

  MONITORINFOEXA extended{};
  extended.cbSize = sizeof extended;
  // The larger structure begins with the plain one, so the cast is valid, and cbSize tells the
  // call that there is room for the device name.
  ASSERT_TRUE(GetMonitorInfoA(second(), reinterpret_cast<MONITORINFO*>(&extended)));
  EXPECT_EQ(extended.dwFlags, 0u);
  EXPECT_STREQ(extended.szDevice, "\\\\.\\DISPLAY2");
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetMonitorInfoA(first(), &info));
  EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
  info.cbSize = 20;
  EXPECT_FALSE(GetMonitorInfoA(first(), &info));
  // The right size is put back so that the next two calls can fail only because of their handles.
  info.cbSize = sizeof info;
  EXPECT_FALSE(GetMonitorInfoA(reinterpret_cast<HMONITOR>(std::uintptr_t(3)), &info));
  EXPECT_FALSE(GetMonitorInfoA(nullptr, &info));
}

TEST(Monitors, FromPoints) {
  // The corner cases sit on the exclusive edges: 1279 is the last column of the first screen, 2559
  // that of the second, and 2560 is already outside. The flags matter only for points on no
  // monitor: (3000, 100) gives the first as primary but the second as nearest.
  const struct {
    POINT point;
    DWORD flags;
    int expected;  // 0 none, 1 the first, 2 the second
  } cases[] = {
      {{100, 100}, MONITOR_DEFAULTTONULL, 1},   {{1279, 767}, MONITOR_DEFAULTTONULL, 1},
      {{1280, 0}, MONITOR_DEFAULTTONULL, 2},    {{2559, 767}, MONITOR_DEFAULTTONULL, 2},
      {{2560, 100}, MONITOR_DEFAULTTONULL, 0},  {{3000, 100}, MONITOR_DEFAULTTOPRIMARY, 1},
      {{3000, 100}, MONITOR_DEFAULTTONEAREST, 2}, {{-50, 900}, MONITOR_DEFAULTTONEAREST, 1},
      {{1400, -10}, MONITOR_DEFAULTTONEAREST, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << " flags " << c.flags);
    HMONITOR expected = c.expected == 0 ? nullptr : c.expected == 1 ? first() : second();
    EXPECT_EQ(MonitorFromPoint(c.point, c.flags), expected);
  }
}

TEST(Monitors, AWindowBelongsWhereMostOfItLies) {
  // The larger share decides, not the window's left edge: 1100 to 1300 has 180 columns on the
  // first screen and 20 on the second, so it belongs to the first. From 2700 on, a window touches
  // neither, and the flag decides.
  const struct {
    RECT rect;
    DWORD flags;
    int expected;
  } cases[] = {
      {{100, 100, 300, 300}, MONITOR_DEFAULTTONULL, 1},
      {{1200, 100, 1400, 300}, MONITOR_DEFAULTTONULL, 2},  // 80 pixels on the first, 120 on the second
      {{1100, 100, 1300, 300}, MONITOR_DEFAULTTONULL, 1},
      {{2700, 100, 2800, 200}, MONITOR_DEFAULTTONULL, 0},
      {{2700, 100, 2800, 200}, MONITOR_DEFAULTTONEAREST, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rect.left << ".." << c.rect.right);
    // A popup without a frame or caption, so the window covers exactly the rectangle of the case.
    // The call wants a width and height, hence the differences.
    HWND window = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, c.rect.left, c.rect.top,
                                  c.rect.right - c.rect.left, c.rect.bottom - c.rect.top, nullptr, nullptr, nullptr,
                                  nullptr);
    ASSERT_NE(window, nullptr);
    HMONITOR expected = c.expected == 0 ? nullptr : c.expected == 1 ? first() : second();
    EXPECT_EQ(MonitorFromWindow(window, c.flags), expected);
    DestroyWindow(window);
  }
  // A handle that is no window is treated like a window off every screen: the flag picks the
  // result.
  EXPECT_EQ(MonitorFromWindow(reinterpret_cast<HWND>(std::uintptr_t(0x7777)), MONITOR_DEFAULTTOPRIMARY), first());
}

TEST(Monitors, WorkAreasFollowSystemParameters) {
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_TRUE(same(work, RECT{0, 0, 1280, 768}));
  // A task bar along the bottom of the second screen.
  RECT narrower{1280, 0, 2560, 738};
  // No monitor is named in the call; the rectangle itself selects the one it lies in. Here that is
  // the second, so the first keeps its full area.
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETWORKAREA, 0, &narrower, 0));
  EXPECT_TRUE(same(monitor_rect(second(), true), narrower));
  EXPECT_TRUE(same(monitor_rect(first(), true), RECT{0, 0, 1280, 768}));
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_TRUE(same(work, RECT{0, 0, 1280, 768}));  // the primary's
  // A work area must lie within one monitor.
  RECT across{1000, 0, 1500, 700}, outside{3000, 0, 3100, 100}, empty{100, 100, 100, 200};
  EXPECT_FALSE(SystemParametersInfoA(SPI_SETWORKAREA, 0, &across, 0));
  EXPECT_FALSE(SystemParametersInfoA(SPI_SETWORKAREA, 0, &outside, 0));
  EXPECT_FALSE(SystemParametersInfoA(SPI_SETWORKAREA, 0, &empty, 0));
  RECT top_bar{0, 30, 1280, 768};
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETWORKAREA, 0, &top_bar, 0));
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_TRUE(same(work, top_bar));
  // A null rectangle is a request to reset, not an error: it undoes the 30-pixel top bar set
  // above.
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETWORKAREA, 0, nullptr, 0));  // the primary's whole screen again
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_TRUE(same(work, RECT{0, 0, 1280, 768}));
}

TEST(Monitors, ScreensThatAreNoListStopTheProgram) {
  // The setting is read when the display starts. In this style the child process runs the program
  // afresh, so the display has not yet been started by earlier tests when the bad value is set.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* bad : {"1280", "1280x", "x768", "0x768", "1280x768,", "1280x768;1280x768", "1280 x 768"}) {
    SCOPED_TRACE(bad);
    // The bad value is set inside the statement, so only the child sees it and this process keeps
    // its two screens. The child must die with the variable's name in its error output.
    EXPECT_DEATH(
        {
          setenv("NORV_SCREENS", bad, 1);
          GetSystemMetrics(SM_CXSCREEN);
        },
        "NORV_SCREENS");
  }
}

}  // namespace
