// What the layer paints outside the client area (frames, borders, captions) and the caret.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "user_test_support.h"
#include "win/gdi.h"

namespace {

using namespace user_test;

std::uint32_t pixel_of(int colour) {
  COLORREF c = GetSysColor(colour);
  return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

// A caption bar follows the activation; frames and borders take their colours.
TEST(UserFrame, CaptionAndFramesArePaintedAndFollowTheActivation) {
  HWND first = make_popup(10, 10, 200, 120, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU);
  paints_solid(first, 0x00FF00);
  HWND child = make_child(first, 1, 20, 20, 60, 30, WS_CHILD | WS_VISIBLE | WS_BORDER);
  paints_solid(child, 0x0000FF);
  norv::desktop::run_until_idle();
  ASSERT_EQ(GetActiveWindow(), first);
  auto image = norv::desktop::capture_window(first);
  EXPECT_EQ(image.at(120, 10), pixel_of(COLOR_ACTIVECAPTION));  // the caption bar
  EXPECT_EQ(image.at(0, 60), pixel_of(COLOR_BTNHIGHLIGHT));    // the dialog frame's light edge
  EXPECT_EQ(image.at(199, 60), pixel_of(COLOR_3DDKSHADOW));    // and its dark edge
  RECT client;
  GetClientRect(first, &client);
  POINT c{0, 0};
  ClientToScreen(child, &c);
  RECT frame;
  GetWindowRect(first, &frame);
  EXPECT_EQ(image.at(c.x - frame.left - 1, c.y - frame.top + 5), pixel_of(COLOR_WINDOWFRAME));  // the child's border
  EXPECT_EQ(image.at(c.x - frame.left + 5, c.y - frame.top + 5), 0x0000FFu);                     // its client
  // The close box sits at the caption's right end: its face is not the caption's colour.
  EXPECT_EQ(image.at(182, 8), pixel_of(COLOR_BTNFACE));

  HWND second = make_popup(300, 10, 100, 100, WS_POPUP | WS_VISIBLE | WS_CAPTION);
  norv::desktop::run_until_idle();
  EXPECT_EQ(GetActiveWindow(), second);
  EXPECT_EQ(norv::desktop::capture_window(first).at(120, 10), pixel_of(COLOR_INACTIVECAPTION));
  DestroyWindow(second);
  DestroyWindow(first);
}

// A window that paints its own frame gets WM_NCPAINT when it is shown, and after a new title.
TEST(UserFrame, WindowsThatPaintTheirFrameGetNcPaint) {
  HWND top = make_popup(10, 10, 100, 80, WS_POPUP | WS_CAPTION);
  int frames = 0;
  handlers()[top] = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_NCPAINT) {
      ++frames;
      return 0;
    }
    return DefWindowProcA(h, m, w, l);
  };
  norv::desktop::run_until_idle();
  EXPECT_EQ(frames, 0);  // hidden
  ShowWindow(top, SW_SHOW);
  norv::desktop::run_until_idle();
  EXPECT_EQ(frames, 1);
  SetWindowTextA(top, "New title");
  norv::desktop::run_until_idle();
  EXPECT_EQ(frames, 2);
  norv::desktop::run_until_idle();
  EXPECT_EQ(frames, 2);
  DestroyWindow(top);
}

// The caret shows over what its window painted, where it was put, while shown.
TEST(UserFrame, CaretInvertsWhereItStandsWhileShown) {
  HWND top = make_popup(10, 10, 100, 80);
  paints_solid(top, 0xFFFFFF);
  norv::desktop::run_until_idle();
  ASSERT_TRUE(CreateCaret(top, nullptr, 2, 10));
  ASSERT_TRUE(SetCaretPos(30, 20));
  auto at = [&](int x, int y) { return norv::desktop::capture_window(top).at(x, y); };
  EXPECT_EQ(at(30, 20), 0xFFFFFFu);  // a new caret is hidden
  ShowCaret(top);
  EXPECT_EQ(at(30, 20), 0u);
  EXPECT_EQ(at(31, 29), 0u);
  EXPECT_EQ(at(32, 20), 0xFFFFFFu);
  EXPECT_EQ(at(30, 30), 0xFFFFFFu);
  EXPECT_EQ(norv::desktop::capture_desktop().at(10 + 30, 10 + 20), 0u);
  SetCaretPos(50, 20);
  EXPECT_EQ(at(30, 20), 0xFFFFFFu);
  EXPECT_EQ(at(50, 20), 0u);
  HideCaret(top);
  EXPECT_EQ(at(50, 20), 0xFFFFFFu);
  ShowCaret(top);
  DestroyCaret();
  EXPECT_EQ(at(50, 20), 0xFFFFFFu);
  DestroyWindow(top);
}

// The three caret shapes over a white window, as rows of the window from the caret's corner:
// '#' inverted (black), '.' left white.
TEST(UserFrame, CaretShapesSolidGreyAndBitmap) {
  HWND top = make_popup(10, 10, 100, 80);
  paints_solid(top, 0xFFFFFF);
  norv::desktop::run_until_idle();
  // A 4 x 3 monochrome bitmap: rows (top first) 1001, 0110, 1111; a set bit is white.
  const BYTE rows[3][2] = {{0x90, 0}, {0x60, 0}, {0xF0, 0}};
  HBITMAP mono = CreateBitmap(4, 3, 1, 1, rows);
  ASSERT_NE(mono, nullptr);
  const struct {
    const char* name;
    HBITMAP bitmap;
    int width, height;
    std::vector<std::string> shown;  // 5 x 4 pixels from the caret's corner
  } cases[] = {
      {"solid", nullptr, 3, 2, {"###..", "###..", ".....", "....."}},
      {"grey", reinterpret_cast<HBITMAP>(1), 3, 3, {"#.#..", ".#...", "#.#..", "....."}},
      {"bitmap (its own size)", mono, 9, 9, {"#..#.", ".##..", "####.", "....."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(CreateCaret(top, c.bitmap, c.width, c.height));
    ASSERT_TRUE(SetCaretPos(40, 30));
    ShowCaret(top);
    norv::desktop::Image image = norv::desktop::capture_window(top);
    std::vector<std::string> shown;
    for (int y = 30; y < 34; ++y) {
      std::string row;
      for (int x = 40; x < 45; ++x) row += image.at(x, y) == 0u ? '#' : image.at(x, y) == 0xFFFFFFu ? '.' : '?';
      shown.push_back(row);
    }
    EXPECT_EQ(shown, c.shown);
    DestroyCaret();
  }
  // A handle that is no bitmap makes no caret.
  EXPECT_FALSE(CreateCaret(top, reinterpret_cast<HBITMAP>(0x7777), 2, 2));
  DeleteObject(mono);
  DestroyWindow(top);
}

}  // namespace
