// The virtual desktop at 4 bits a pixel (NORV_SCREEN_DEPTH=4): sixteen fixed colours, what the
// low-colour warnings look for, and windows that show only those.
#include <gtest/gtest.h>

#include <cstdlib>

#include "norv/desktop_test.h"
#include "win/gdi.h"
#include "win/user.h"

namespace {

// Chosen before the screen is first asked.
const bool g_four_bits = [] { return setenv("NORV_SCREEN_DEPTH", "4", 1) == 0; }();

TEST(FourBitScreen, TheScreenDescribesSixteenColours) {
  HDC screen = GetDC(GetDesktopWindow());
  // The depth is the product of both values, so one plane of four bits and four planes of one bit
  // each pass.
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES), 4);
  EXPECT_EQ(GetDeviceCaps(screen, NUMCOLORS), 16);
  // A clear RC_PALETTE bit says that programs cannot load colours of their own, so the sixteen
  // stay fixed.
  EXPECT_EQ(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE, 0);
  HBITMAP compatible = CreateCompatibleBitmap(screen, 8, 8);
  BITMAP info{};
  ASSERT_EQ(GetObjectA(compatible, sizeof info, &info), int(sizeof info));
  EXPECT_EQ(info.bmBitsPixel, 4);
  DeleteObject(compatible);
  ReleaseDC(GetDesktopWindow(), screen);
}

// Nearness is by distance over the channels: RGB(200, 30, 20) lies 4325 (55² + 30² + 20²) from
// 0xFF0000 but 6484 from 0x800000, so the brighter red wins.
TEST(FourBitScreen, WindowsShowTheNearestOfTheSixteen) {
  HWND window = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 10, nullptr, nullptr, nullptr, nullptr);
  norv::desktop::run_until_idle();
  const struct {
    COLORREF asked;
    // The byte order is the reverse of a COLORREF's: RGB(200, 30, 20) is 0x141EC8, which is also
    // how the trace below prints it.
    std::uint32_t shown;  // 0x00RRGGBB
  } cases[] = {
      {RGB(200, 30, 20), 0xFF0000},   {RGB(100, 10, 0), 0x800000}, {RGB(250, 250, 240), 0xFFFFFF},
      {RGB(150, 150, 150), 0x808080}, {RGB(0, 100, 120), 0x008080}, {RGB(180, 190, 200), 0xC0C0C0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.asked);
    HDC dc = GetDC(window);
    HBRUSH brush = CreateSolidBrush(c.asked);
    RECT all{0, 0, 40, 10};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    // The fill already covers this pixel; setting it again tests SetPixel's own colour mapping at
    // (5, 5), while (20, 5) keeps the brush's result.
    SetPixel(dc, 5, 5, c.asked);
    ReleaseDC(window, dc);
    norv::desktop::Image image = norv::desktop::capture_window(window);
    EXPECT_EQ(image.at(20, 5), c.shown);
    EXPECT_EQ(image.at(5, 5), c.shown);
  }
  DestroyWindow(window);
}

}  // namespace
