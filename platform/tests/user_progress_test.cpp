// The progress bar: its range, position and step as the installers drive them, and what it
// shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "user_test_support.h"
#include "win/commctrl.h"

namespace {

struct Call {
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
  LRESULT answer;
  int position;  // afterwards
};

class Progress : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
    ASSERT_TRUE(InitCommonControlsEx(&init));
    parent_ = user_test::make_popup(100, 100, 300, 100);
    norv::desktop::run_until_idle();
  }
  void TearDown() override { DestroyWindow(parent_); }

  HWND make(DWORD style, int width = 200, int height = 20, int y = 10) {
    HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE | style, 10, y, width, height, parent_,
                               reinterpret_cast<HMENU>(INT_PTR(7)), nullptr, nullptr);
    norv::desktop::run_until_idle();
    return bar;
  }

  // Which pixels of the bar's inside (one row across its middle) show the bar colour.
  std::string lit_row(HWND bar) {
    norv::desktop::run_until_idle();
    norv::desktop::Image image = norv::desktop::capture_window(parent_);
    RECT r{};
    GetWindowRect(bar, &r);
    RECT top{};
    GetWindowRect(parent_, &top);
    COLORREF lit = GetSysColor(COLOR_HIGHLIGHT);
    std::uint32_t lit_rgb = (GetRValue(lit) << 16) | (GetGValue(lit) << 8) | GetBValue(lit);
    std::string row;
    int y = (r.top + r.bottom) / 2 - top.top;
    for (int x = r.left + 1 - top.left; x < r.right - 1 - top.left; ++x) row += image.at(x, y) == lit_rgb ? '#' : '.';
    return row;
  }

  HWND parent_ = nullptr;
};

TEST_F(Progress, RangePositionAndStep) {
  HWND bar = make(0);
  const std::vector<Call> calls = {
      // A new bar: 0 to 100, at 0, steps of 10.
      {PBM_GETPOS, 0, 0, 0, 0},
      {PBM_STEPIT, 0, 0, 0, 10},
      {PBM_SETRANGE, 0, MAKELPARAM(0, 4), MAKELONG(0, 100), 4},  // the position is kept within the range
      {PBM_GETRANGE, TRUE, 0, 0, 4},
      {PBM_GETRANGE, FALSE, 0, 4, 4},
      {PBM_SETSTEP, 1, 0, 10, 4},
      {PBM_SETPOS, 0, 0, 4, 0},
      {PBM_STEPIT, 0, 0, 0, 1},
      {PBM_STEPIT, 0, 0, 1, 2},
      {PBM_STEPIT, 0, 0, 2, 3},
      {PBM_STEPIT, 0, 0, 3, 4},
      {PBM_STEPIT, 0, 0, 4, 1},  // past the top it starts over
      {PBM_DELTAPOS, 2, 0, 1, 3},
      {PBM_DELTAPOS, WPARAM(-10), 0, 3, 0},
      {PBM_SETPOS, 99, 0, 0, 4},
      {PBM_SETRANGE32, WPARAM(-50), 1000, MAKELONG(0, 4), 4},
      {PBM_GETRANGE, TRUE, 0, -50, 4},
      {PBM_SETPOS, WPARAM(-70), 0, 4, -50},
      {PBM_SETSTEP, WPARAM(-20), 0, 1, -50},
      {PBM_STEPIT, 0, 0, -50, 980},  // below the bottom it starts over from the top
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(testing::Message() << "message " << (c.message - WM_USER) << " wparam " << LONG_PTR(c.wparam));
    EXPECT_EQ(SendMessageA(bar, c.message, c.wparam, c.lparam), c.answer);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), c.position);
  }
  PBRANGE range{};
  SendMessageA(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(range.iLow, -50);
  EXPECT_EQ(range.iHigh, 1000);
}

TEST_F(Progress, ShowsBlocksOrASmoothBarUpToThePosition) {
  HWND blocks = make(0, 62, 20);
  HWND smooth = make(PBS_SMOOTH, 62, 20, 40);
  for (HWND bar : {blocks, smooth}) SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 60));
  EXPECT_EQ(lit_row(blocks), std::string(60, '.'));
  for (HWND bar : {blocks, smooth}) SendMessageA(bar, PBM_SETPOS, 20, 0);
  // Blocks of 12 (two thirds of the inside's 18 rows) with gaps of 2: every block the position
  // reaches into is whole.
  EXPECT_EQ(lit_row(blocks), std::string(12, '#') + ".." + std::string(12, '#') + std::string(34, '.'));
  EXPECT_EQ(lit_row(smooth), std::string(20, '#') + std::string(40, '.'));
  for (HWND bar : {blocks, smooth}) SendMessageA(bar, PBM_SETPOS, 60, 0);
  EXPECT_EQ(lit_row(blocks), std::string(12, '#') + ".." + std::string(12, '#') + ".." + std::string(12, '#') + ".." +
                                 std::string(12, '#') + ".." + std::string(4, '#'));
  EXPECT_EQ(lit_row(smooth), std::string(60, '#'));
}

}  // namespace
