// A window's own scroll bars: the room they take from the client area, the WM_SIZE that says so,
// ranges and clamped positions, and hiding; and the mouse on them: arrows and the track beside
// the thumb scroll (repeating while held), the thumb follows a drag, and the window hears it all
// as WM_VSCROLL and WM_HSCROLL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "norv/desktop_test.h"
#include "win/timing.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

// Held buttons repeat on the virtual clock, chosen before anything reads it.
const bool g_virtual_clock = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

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

namespace {

// What a scrolled window hears from its bars: the bar, the request and the position it carries.
struct Heard {
  int bar;
  int request;
  int pos;
  bool operator==(const Heard&) const = default;
};
std::vector<Heard> g_heard;

// A window that moves its bars as asked: a line is 1, a page 10.
LRESULT CALLBACK ScrolledProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_VSCROLL && message != WM_HSCROLL) return DefWindowProcA(window, message, wparam, lparam);
  const int bar = message == WM_VSCROLL ? SB_VERT : SB_HORZ;
  const int request = LOWORD(wparam);
  g_heard.push_back(Heard{bar, request, request == SB_THUMBTRACK || request == SB_THUMBPOSITION ? HIWORD(wparam) : 0});
  int pos = GetScrollPos(window, bar);
  switch (request) {
    case SB_LINEUP: pos -= 1; break;
    case SB_LINEDOWN: pos += 1; break;
    case SB_PAGEUP: pos -= 10; break;
    case SB_PAGEDOWN: pos += 10; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = HIWORD(wparam); break;
    default: return 0;
  }
  SetScrollPos(window, bar, pos, TRUE);
  return 0;
}

constexpr int kBar = 16;  // SM_CXVSCROLL

class ScrollBarMouse : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool registered = [] {
      WNDCLASSA window_class{};
      window_class.lpfnWndProc = &ScrolledProc;
      window_class.lpszClassName = "ScrolledTest";
      return RegisterClassA(&window_class) != 0;
    }();
    ASSERT_TRUE(registered);
    window_ = CreateWindowExA(0, "ScrolledTest", "scrolled", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 250,
                              nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    SetScrollRange(window_, SB_VERT, 0, 100, TRUE);
    SetScrollRange(window_, SB_HORZ, 0, 100, TRUE);
    norv::desktop::run_until_idle();
    RECT client{};
    GetClientRect(window_, &client);
    POINT origin{0, 0};
    ClientToScreen(window_, &origin);
    client_ = RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    g_heard.clear();
  }
  void TearDown() override {
    norv::desktop::set_idle_hook({});
    DestroyWindow(window_);
  }
  // A point on the vertical bar `offset` pixels below its top (negative: above its bottom).
  POINT OnVertical(int offset) const {
    return POINT{client_.right + kBar / 2, offset >= 0 ? client_.top + offset : client_.bottom + offset};
  }
  POINT OnHorizontal(int offset) const {
    return POINT{offset >= 0 ? client_.left + offset : client_.right + offset, client_.bottom + kBar / 2};
  }
  // Where the vertical thumb's middle is now.
  POINT VerticalThumb() const {
    const int travel = int(client_.bottom - client_.top) - 3 * kBar;
    return OnVertical(kBar + travel * GetScrollPos(window_, SB_VERT) / 100 + kBar / 2);
  }
  // Presses at `at` and lets go where the pointer is once `done` says so (asked each time the
  // bar's loop waits).
  void Hold(POINT at, const std::function<bool()>& done) {
    norv::desktop::set_idle_hook([&](const norv::desktop::IdleLoop& loop) {
      if (loop.depth == 0 || !done()) return;
      POINT pointer{};
      GetCursorPos(&pointer);
      norv::desktop::mouse_up(pointer.x, pointer.y);
    });
    norv::desktop::mouse_down(at.x, at.y);
    norv::desktop::run_until_idle();
    norv::desktop::set_idle_hook({});
  }
  int Count(int request) const {
    int n = 0;
    for (const Heard& heard : g_heard) n += heard.request == request ? 1 : 0;
    return n;
  }

  HWND window_ = nullptr;
  RECT client_{};
};

TEST_F(ScrollBarMouse, AClickOnAPartScrollsOnceAndEnds) {
  struct Case {
    const char* what;
    int start;
    bool vertical;
    int offset;
    int request;
    int pos_after;
  };
  const Case cases[] = {
      {"down arrow", 50, true, -kBar / 2, SB_LINEDOWN, 51},
      {"up arrow", 50, true, kBar / 2, SB_LINEUP, 49},
      {"right arrow", 50, false, -kBar / 2, SB_LINERIGHT, 51},
      {"left arrow", 50, false, kBar / 2, SB_LINELEFT, 49},
      {"track below the thumb", 0, true, -kBar - 4, SB_PAGEDOWN, 10},
      {"track above the thumb", 100, true, kBar + 4, SB_PAGEUP, 90},
      {"track right of the thumb", 0, false, -kBar - 4, SB_PAGERIGHT, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int bar = c.vertical ? SB_VERT : SB_HORZ;
    SetScrollPos(window_, bar, c.start, TRUE);
    g_heard.clear();
    const POINT at = c.vertical ? OnVertical(c.offset) : OnHorizontal(c.offset);
    EXPECT_EQ(SendMessageA(window_, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)), c.vertical ? HTVSCROLL : HTHSCROLL);
    norv::desktop::click(at.x, at.y);
    norv::desktop::run_until_idle();
    EXPECT_EQ(g_heard, (std::vector<Heard>{{bar, c.request, 0}, {bar, SB_ENDSCROLL, 0}}));
    EXPECT_EQ(GetScrollPos(window_, bar), c.pos_after);
    EXPECT_EQ(GetCapture(), nullptr);
  }
  // A quick second click on an arrow scrolls once more.
  SetScrollPos(window_, SB_VERT, 50, TRUE);
  g_heard.clear();
  const POINT arrow = OnVertical(-kBar / 2);
  norv::desktop::click(arrow.x, arrow.y);
  norv::desktop::click(arrow.x, arrow.y);
  norv::desktop::run_until_idle();
  EXPECT_EQ(Count(SB_LINEDOWN), 2);
  EXPECT_EQ(GetScrollPos(window_, SB_VERT), 52);
}

TEST_F(ScrollBarMouse, AHeldArrowRepeatsUntilTheButtonComesUp) {
  SetScrollPos(window_, SB_VERT, 20, TRUE);
  const DWORD pressed_at = GetTickCount();
  Hold(OnVertical(-kBar / 2), [&] { return Count(SB_LINEDOWN) == 5; });
  EXPECT_EQ(Count(SB_LINEDOWN), 5);
  EXPECT_EQ(g_heard.back(), (Heard{SB_VERT, SB_ENDSCROLL, 0}));
  EXPECT_EQ(GetScrollPos(window_, SB_VERT), 25);
  // The repeats waited for the clock rather than coming all at once.
  EXPECT_GT(GetTickCount() - pressed_at, 200u);
}

TEST_F(ScrollBarMouse, AHeldTrackPagesUntilTheThumbReachesThePointer) {
  SetScrollPos(window_, SB_VERT, 0, TRUE);
  // Two-thirds down the track, and held long after the thumb got there.
  const POINT at = OnVertical(kBar + (client_.bottom - client_.top - 2 * kBar) * 2 / 3);
  const DWORD pressed_at = GetTickCount();
  Hold(at, [&] { return GetTickCount() - pressed_at > 3000; });
  const int pages = Count(SB_PAGEDOWN);
  EXPECT_GE(pages, 2);
  EXPECT_LT(GetScrollPos(window_, SB_VERT), 100);
  // The thumb stopped under the pointer.
  const POINT thumb = VerticalThumb();
  EXPECT_LE(std::abs(thumb.y - at.y), kBar / 2 + 1) << "thumb at " << thumb.y << ", pointer at " << at.y;
  EXPECT_EQ(g_heard.back().request, SB_ENDSCROLL);
}

TEST_F(ScrollBarMouse, TheThumbFollowsADragAndEndsWhereItWasLeft) {
  SetScrollPos(window_, SB_VERT, 0, TRUE);
  const POINT grab = VerticalThumb();
  const POINT halfway{grab.x, grab.y + (client_.bottom - client_.top - 3 * kBar) / 2};
  // Well past the end of the track, and off to the side.
  const POINT beyond{grab.x + 40, client_.bottom + 50};
  int step = 0;
  Hold(grab, [&] {
    if (step == 0) norv::desktop::mouse_move(halfway.x, halfway.y);
    if (step == 1) norv::desktop::mouse_move(beyond.x, beyond.y);
    return ++step > 2;
  });
  ASSERT_GE(g_heard.size(), 4u);
  EXPECT_EQ(g_heard[0], (Heard{SB_VERT, SB_THUMBTRACK, 50}));
  EXPECT_EQ(g_heard[g_heard.size() - 3], (Heard{SB_VERT, SB_THUMBTRACK, 100}));
  EXPECT_EQ(g_heard[g_heard.size() - 2], (Heard{SB_VERT, SB_THUMBPOSITION, 100}));
  EXPECT_EQ(g_heard.back(), (Heard{SB_VERT, SB_ENDSCROLL, 0}));
  EXPECT_EQ(GetScrollPos(window_, SB_VERT), 100);

  // The horizontal thumb dragged back to its start.
  SetScrollPos(window_, SB_HORZ, 100, TRUE);
  g_heard.clear();
  const POINT right_end = OnHorizontal(-kBar - kBar / 2);
  int moves = 0;
  Hold(right_end, [&] {
    if (moves++ == 0) norv::desktop::mouse_move(client_.left - 30, right_end.y);
    return moves > 1;
  });
  EXPECT_EQ(g_heard.back(), (Heard{SB_HORZ, SB_ENDSCROLL, 0}));
  EXPECT_EQ(g_heard[g_heard.size() - 2], (Heard{SB_HORZ, SB_THUMBPOSITION, 0}));
  EXPECT_EQ(GetScrollPos(window_, SB_HORZ), 0);
}

}  // namespace
