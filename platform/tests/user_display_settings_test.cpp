// The primary screen's display modes on the headless desktop: its own size, the other listed
// screens' sizes and 640 x 480; switching to one moves the screens, takes maximised windows with
// it and tells every top-level window; a null record switches back; what is not listed is refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "user_test_support.h"
#include "win/user.h"

namespace {

using namespace user_test;

// Two screens side by side, chosen before the display starts.
const bool g_screens = [] { return setenv("NORV_SCREENS", "1280x1024,800x600", 1) == 0; }();

// Holds only the size of a listed mode; depth and refresh rate are dropped because the tests
// compare sizes alone.
struct Mode {
  DWORD width, height;
};

// Asks for mode 0, 1, 2 and so on until the call returns false, so an entry's place in the vector
// is its mode number.
std::vector<Mode> listed_modes() {
  std::vector<Mode> modes;
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &mode); ++i) modes.push_back({mode.dmPelsWidth, mode.dmPelsHeight});
  return modes;
}

// The point has to lie on a screen: with MONITOR_DEFAULTTONULL a point on none gives a null
// monitor, not the nearest one.
RECT monitor_rect(POINT point) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoA(MonitorFromPoint(point, MONITOR_DEFAULTTONULL), &info);
  return info.rcMonitor;
}

// dmFields names the members that count. Depth and refresh rate are not named here, so a caller
// that wants one of them must add its flag as well as its value.
DEVMODEA asking(DWORD width, DWORD height) {
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  mode.dmPelsWidth = width;
  mode.dmPelsHeight = height;
  return mode;
}

TEST(UserDisplaySettings, TheListedScreensSizesAnd640x480AreOffered) {
  const std::vector<Mode> modes = listed_modes();
  ASSERT_EQ(modes.size(), 3u);
  EXPECT_EQ(modes[0].width, 1280u) << "the screen's own size first";
  EXPECT_EQ(modes[1].width, 800u);
  EXPECT_EQ(modes[2].width, 640u);
  EXPECT_EQ(modes[2].height, 480u);
  DEVMODEA current{};
  current.dmSize = sizeof current;
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current));
  EXPECT_EQ(current.dmPelsWidth, 1280u);
  EXPECT_EQ(current.dmBitsPerPel, 32u);
  EXPECT_EQ(current.dmFields & (DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL), DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL);
  // Three modes take the numbers 0 to 2, so 3 is the first one past the end.
  EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 3, &current));
  EXPECT_FALSE(EnumDisplaySettingsA("\\\\.\\DISPLAY9", 0, &current));
}

TEST(UserDisplaySettings, SwitchingMovesTheScreensTellsTheWindowsAndComesBack) {
  HWND plain = make_popup(100, 100, 300, 200);
  HWND maximised = make_popup(0, 0, 100, 100);
  ShowWindow(maximised, SW_MAXIMIZE);
  // Drops what creating and maximising the windows recorded, so the counts below belong to the
  // mode switch.
  received().clear();

  DEVMODEA small = asking(640, 480);
  EXPECT_EQ(ChangeDisplaySettingsA(&small, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024) << "a test changes nothing";
  ASSERT_EQ(ChangeDisplaySettingsA(&small, 0), DISP_CHANGE_SUCCESSFUL);
  RECT primary = monitor_rect(POINT{0, 0});
  EXPECT_EQ(primary.right, 640);
  EXPECT_EQ(primary.bottom, 480);
  // The second screen keeps its place to the right of the primary one.
  RECT second = monitor_rect(POINT{700, 10});
  EXPECT_EQ(second.left, 640);
  // 640 + 800 = 1440: the second screen moves left with the primary one's right edge and keeps its
  // own width of 800.
  EXPECT_EQ(second.right, 1440);
  RECT place{};
  GetWindowRect(maximised, &place);
  EXPECT_EQ(place.right, 640);
  EXPECT_EQ(place.bottom, 480);
  GetWindowRect(plain, &place);
  EXPECT_EQ(place.left, 100) << "other windows stay where they are";
  DEVMODEA current{};
  current.dmSize = sizeof current;
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current));
  EXPECT_EQ(current.dmPelsWidth, 640u);
  // The windows' records are read only after the queue has been served. WM_DISPLAYCHANGE carries
  // the depth in wparam and the size in lparam, width in the low word and height in the high one.
  norv::desktop::run_until_idle();
  for (HWND window : {plain, maximised}) {
    const auto heard = messages_of(window, WM_DISPLAYCHANGE);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard.back().lparam, MAKELPARAM(640, 480));
    EXPECT_EQ(heard.back().wparam, 32u);
  }

  // The same mode again changes nothing; the screen's own mode, or none, switches back.
  EXPECT_EQ(ChangeDisplaySettingsA(&small, 0), DISP_CHANGE_SUCCESSFUL);
  norv::desktop::run_until_idle();
  // The count is still the one message from the first switch.
  EXPECT_EQ(messages_of(plain, WM_DISPLAYCHANGE).size(), 1u);
  ASSERT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(monitor_rect(POINT{0, 0}).right, 1280);
  GetWindowRect(maximised, &place);
  EXPECT_EQ(place.right, 1280);
  norv::desktop::run_until_idle();
  // The log was not cleared after the first switch, so the last entry is the one that tells of the
  // way back.
  EXPECT_EQ(messages_of(plain, WM_DISPLAYCHANGE).back().lparam, MAKELPARAM(1280, 1024));
  DestroyWindow(plain);
  DestroyWindow(maximised);
}

TEST(UserDisplaySettings, ModesThatAreNotListedAreRefused) {
  struct Case {
    const char* name;
    DEVMODEA mode;
  };
  // This record and the next ask for 640 x 480, a listed size, so only the added depth or refresh
  // rate can get them refused.
  DEVMODEA deep = asking(640, 480);
  deep.dmFields |= DM_BITSPERPEL;
  deep.dmBitsPerPel = 16;
  DEVMODEA fast = asking(640, 480);
  fast.dmFields |= DM_DISPLAYFREQUENCY;
  fast.dmDisplayFrequency = 144;
  // 32 bits is the depth the current mode reports, so what is wrong here is that no size is named.
  DEVMODEA sizeless{};
  sizeless.dmSize = sizeof sizeless;
  sizeless.dmFields = DM_BITSPERPEL;
  sizeless.dmBitsPerPel = 32;
  const Case cases[] = {{"an unlisted size", asking(1024, 768)},
                        {"another depth", deep},
                        {"another refresh rate", fast},
                        {"no size", sizeless}};
  // Each case is copied because the call takes a pointer to a record it may write, while the table
  // is const.
  for (Case c : cases) EXPECT_EQ(ChangeDisplaySettingsA(&c.mode, 0), DISP_CHANGE_BADMODE) << c.name;
  // A refusal leaves the screen at its own height.
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
}

}  // namespace
