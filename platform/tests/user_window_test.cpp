#include <gtest/gtest.h>

#include "norv/desktop_test.h"
#include "win/user.h"

namespace {

TEST(UserWindow, Smoke) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Smoke";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND h = CreateWindowExA(0, "Smoke", "x", WS_POPUP | WS_VISIBLE, 10, 10, 100, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  norv::desktop::run_until_idle();
  EXPECT_TRUE(DestroyWindow(h));
}

}  // namespace
