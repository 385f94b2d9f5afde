// A window's own scroll bars: the room they take from the client area, the WM_SIZE that says so,
// ranges and clamped positions, and hiding.
#include <gtest/gtest.h>

#include <vector>

#include "win/user.h"
#include "win/user_constants.h"

namespace {

std::vector<LPARAM> g_sizes;

LRESULT CALLBACK SizedProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_SIZE) g_sizes.push_back(lparam);
  return DefWindowProcA(window, message, wparam, lparam);
}

SIZE ClientSize(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return SIZE{client.right, client.bottom};
}

TEST(ScrollBars, ShownBarsTakeTheirRoomFromTheClientArea) {
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = &SizedProc;
  window_class.lpszClassName = "ScrollBarsTest";
  RegisterClassA(&window_class);
  HWND window = CreateWindowExA(0, "ScrollBarsTest", "bars", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  const SIZE plain = ClientSize(window);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  g_sizes.clear();

  ASSERT_TRUE(SetScrollRange(window, SB_VERT, 0, 100, TRUE));
  EXPECT_EQ(ClientSize(window).cx, plain.cx - bar);
  EXPECT_EQ(ClientSize(window).cy, plain.cy);
  EXPECT_NE(GetWindowLongA(window, GWL_STYLE) & WS_VSCROLL, 0);
  ASSERT_EQ(g_sizes.size(), 1u);
  EXPECT_EQ(LOWORD(g_sizes[0]), plain.cx - bar);
  ASSERT_TRUE(SetScrollRange(window, SB_HORZ, 0, 50, TRUE));
  EXPECT_EQ(ClientSize(window).cy, plain.cy - bar);

  // Positions stay within the range; the old one is answered.
  EXPECT_EQ(SetScrollPos(window, SB_VERT, 40, TRUE), 0);
  EXPECT_EQ(SetScrollPos(window, SB_VERT, 500, TRUE), 40);
  EXPECT_EQ(GetScrollPos(window, SB_VERT), 100);
  int min = -1, max = -1;
  ASSERT_TRUE(GetScrollRange(window, SB_VERT, &min, &max));
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 100);
  // A narrower range takes the position with it.
  SetScrollRange(window, SB_VERT, 0, 30, TRUE);
  EXPECT_EQ(GetScrollPos(window, SB_VERT), 30);

  // An empty range hides a bar and gives its room back; the same range again changes nothing.
  SetScrollRange(window, SB_VERT, 0, 0, TRUE);
  SetScrollRange(window, SB_HORZ, 0, 0, TRUE);
  EXPECT_EQ(ClientSize(window).cx, plain.cx);
  EXPECT_EQ(ClientSize(window).cy, plain.cy);
  EXPECT_EQ(GetScrollPos(window, SB_VERT), 0);
  const std::size_t told = g_sizes.size();
  SetScrollRange(window, SB_VERT, 0, 0, TRUE);
  EXPECT_EQ(g_sizes.size(), told);
  ASSERT_TRUE(ShowScrollBar(window, SB_BOTH, TRUE));
  EXPECT_EQ(ClientSize(window).cx, plain.cx - bar);
  EXPECT_EQ(ClientSize(window).cy, plain.cy - bar);
  EXPECT_FALSE(SetScrollRange(window, SB_CTL, 0, 10, TRUE));
  DestroyWindow(window);
  EXPECT_EQ(GetScrollPos(window, SB_VERT), 0);
}

}  // namespace
