// Input: mouse and keyboard messages, capture, activation and focus, double clicks, hit testing
// with shapes, and the move and size loop.
#include <gtest/gtest.h>

#include "user/input.h"
#include "display/window_surface.h"
#include "user_test_support.h"
#include "win/timing.h"

namespace {

using namespace user_test;
using namespace norv::desktop;

TEST(UserInput, ClickAndDragWithCapture) {
  HWND top = make_popup(100, 100, 200, 200);
  HWND child = make_child(top, 1, 10, 10, 50, 50);
  // The handler takes the capture on the press and gives it back on the release, and still passes
  // both messages on for their default handling.
  handlers()[child] = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_LBUTTONDOWN) SetCapture(h);
    if (m == WM_LBUTTONUP) ReleaseCapture();
    return DefWindowProcA(h, m, w, l);
  };
  run_until_idle();
  // Drops the messages of creating and showing the windows, so the counts below cover only the
  // simulated input.
  received().clear();
  mouse_down(115, 115);
  mouse_move(400, 420);  // far outside every window: capture keeps it for the child
  mouse_up(400, 420);
  run_until_idle();
  auto down = messages_of(child, WM_LBUTTONDOWN);
  auto move = messages_of(child, WM_MOUSEMOVE);
  auto up = messages_of(child, WM_LBUTTONUP);
  ASSERT_EQ(down.size(), 1u);
  ASSERT_EQ(move.size(), 1u);
  ASSERT_EQ(up.size(), 1u);
  // Mouse messages carry client coordinates. The child's corner is at 110 on the screen, 100 of
  // the parent plus 10, so the press at 115 arrives as 5 and the move to (400, 420) as (290, 310).
  EXPECT_EQ(down[0].lparam, MAKELPARAM(5, 5));
  EXPECT_EQ(down[0].wparam, MK_LBUTTON);
  EXPECT_EQ(move[0].lparam, MAKELPARAM(290, 310));
  EXPECT_EQ(move[0].wparam, MK_LBUTTON);
  // The key state in a release message no longer has the button that was just let go.
  EXPECT_EQ(up[0].wparam, 0u);
  EXPECT_EQ(messages_of(child, WM_CAPTURECHANGED).size(), 1u);
  EXPECT_EQ(GetCapture(), nullptr);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 400);
  // The press activated the window and routed WM_SETCURSOR first.
  EXPECT_EQ(GetActiveWindow(), top);
  EXPECT_FALSE(messages_of(child, WM_SETCURSOR).empty());
}

TEST(UserInput, ClickActivatesAndFocusMoves) {
  HWND first = make_popup(0, 0, 100, 100);
  HWND second = make_popup(200, 0, 100, 100);
  HWND a = make_child(first, 1, 0, 0, 50, 50);
  HWND b = make_child(first, 2, 50, 0, 50, 50);
  // The window created last is the active one, which gives the click below something to change.
  ASSERT_EQ(GetActiveWindow(), second);
  run_until_idle();
  received().clear();
  // The point lies in the child `a`, but activation goes to its top-level window `first`.
  click(10, 10);
  run_until_idle();
  EXPECT_EQ(GetActiveWindow(), first);
  auto activate = messages_of(first, WM_ACTIVATE);
  ASSERT_EQ(activate.size(), 1u);
  EXPECT_EQ(LOWORD(activate[0].wparam), WA_CLICKACTIVE);
  // `at(0)` throws if the message never came, where an index into an empty vector would be
  // undefined.
  EXPECT_EQ(LOWORD(messages_of(second, WM_ACTIVATE).at(0).wparam), WA_INACTIVE);

  SetFocus(a);
  // The focus is put on `a` before the log is cleared, so the sequence checked below is the one
  // change from `a` to `b`.
  received().clear();
  EXPECT_EQ(SetFocus(b), a);
  auto seq = sequence({WM_KILLFOCUS, WM_SETFOCUS});
  EXPECT_EQ(seq, (std::vector<std::pair<HWND, UINT>>{{a, WM_KILLFOCUS}, {b, WM_SETFOCUS}}));
  // WM_KILLFOCUS names the window that is getting the focus.
  EXPECT_EQ(messages_of(a, WM_KILLFOCUS)[0].wparam, reinterpret_cast<WPARAM>(b));
  // Focus in an inactive window's child activates that window.
  SetActiveWindow(second);
  EXPECT_EQ(GetFocus(), second);
  SetFocus(b);
  EXPECT_EQ(GetActiveWindow(), first);
  // Destroying the focus window leaves no stale focus.
  DestroyWindow(b);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST(UserInput, KeyMessagesCarryTheirBits) {
  HWND top = make_popup(0, 0, 100, 100);
  run_until_idle();
  received().clear();
  // No Shift is held, so the characters checked further down are lower case although the virtual
  // key is 'A'.
  key_down('A');
  key_down('A');  // held: a repeat
  key_up('A');
  key_press(VK_UP);
  key_down(VK_MENU);
  key_press('X');
  key_up(VK_MENU);
  run_until_idle();
  struct Expect {
    UINT message;
    WPARAM vk;
    LPARAM lparam;
  };
  // The low word of lParam is the repeat count, 1, and bits 16 to 23 hold the scan code. The
  // repeat bit says that the key was already down, so each release has it too. Keys pressed while
  // Alt is held arrive as the WM_SYS messages with the Alt bit.
  const Expect expected[] = {
      {WM_KEYDOWN, 'A', 1 | (0x1E << 16)},
      {WM_KEYDOWN, 'A', 1 | (0x1E << 16) | KF_REPEAT_BIT},
      {WM_KEYUP, 'A', 1 | (0x1E << 16) | KF_REPEAT_BIT | KF_UP_BIT},
      {WM_KEYDOWN, VK_UP, 1 | (0x48 << 16) | KF_EXTENDED_BIT},
      {WM_KEYUP, VK_UP, 1 | (0x48 << 16) | KF_EXTENDED_BIT | KF_REPEAT_BIT | KF_UP_BIT},
      {WM_SYSKEYDOWN, VK_MENU, 1 | (0x38 << 16) | KF_ALTDOWN_BIT},
      {WM_SYSKEYDOWN, 'X', 1 | (0x2D << 16) | KF_ALTDOWN_BIT},
      {WM_SYSKEYUP, 'X', 1 | (0x2D << 16) | KF_ALTDOWN_BIT | KF_REPEAT_BIT | KF_UP_BIT},
      {WM_SYSKEYUP, VK_MENU, 1 | (0x38 << 16) | KF_ALTDOWN_BIT | KF_REPEAT_BIT | KF_UP_BIT},
  };
  std::vector<Received> keys;
  // WM_CHAR lies numerically between WM_KEYDOWN and WM_SYSKEYUP, so the range alone would let it
  // in.
  for (const Received& r : received())
    if (r.hwnd == top && r.message >= WM_KEYDOWN && r.message <= WM_SYSKEYUP && r.message != WM_CHAR &&
        r.message != WM_SYSCHAR)
      keys.push_back(r);
  // Must be an ASSERT, because the loop below indexes `expected` by the number of messages
  // received.
  ASSERT_EQ(keys.size(), std::size(expected));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].message, expected[i].message) << i;
    EXPECT_EQ(keys[i].wparam, expected[i].vk) << i;
    EXPECT_EQ(keys[i].lparam, expected[i].lparam) << i;
  }
  // TranslateMessage made characters: 'a' twice (down and repeat), then Alt+X as WM_SYSCHAR.
  auto chars = messages_of(top, WM_CHAR);
  ASSERT_EQ(chars.size(), 2u);
  EXPECT_EQ(chars[0].wparam, WPARAM('a'));
  EXPECT_EQ(messages_of(top, WM_SYSCHAR).size(), 1u);
  EXPECT_EQ(GetKeyState(VK_MENU) & 0x8000, 0);
}

TEST(UserInput, DoubleClicksOnlyForClassesThatAskAndInTime) {
  WNDCLASSA wc{};
  // Only a class with this style is sent WM_LBUTTONDBLCLK. The other window's class lacks it and
  // gets a second plain press instead.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = recording_proc;
  wc.lpszClassName = "Doubles";
  RegisterClassA(&wc);
  HWND doubles = CreateWindowExA(0, "Doubles", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND singles = make_popup(200, 0, 100, 100);
  run_until_idle();
  received().clear();
  DWORD t = GetTickCount();
  struct Case {
    HWND hwnd;
    int x;
    DWORD second_after;
    UINT second_message;
  };
  const Case cases[] = {
      {doubles, 10, 100, WM_LBUTTONDBLCLK},
      {doubles, 10, 600, WM_LBUTTONDOWN},  // too late
      {singles, 210, 100, WM_LBUTTONDOWN},  // the class did not ask
  };
  for (const Case& c : cases) {
    received().clear();
    // The clicks carry explicit times, so the test doesn't depend on how fast it runs. Moving the
    // base on by 2000 ms keeps a case's first click from pairing with the previous case's second.
    t += 2000;
    click(c.x, 10, 0, t);
    // One pixel off the first click, which still counts as the same place for a double click.
    click(c.x + 1, 10, 0, t + c.second_after);
    run_until_idle();
    auto seq = sequence({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
    ASSERT_EQ(seq.size(), 2u) << c.x << " " << c.second_after;
    EXPECT_EQ(seq[1].second, c.second_message) << c.x << " " << c.second_after;
  }
}

TEST(UserInput, ShapedWindowsAreHitOnlyInsideTheirShape) {
  HWND below = make_popup(0, 0, 100, 100);
  HWND above = make_popup(0, 0, 100, 100);
  // Keep only the left half of the upper window.
  ASSERT_TRUE(norv::platform::user::set_window_shape(above, std::vector<RECT>{{0, 0, 50, 100}}, TRUE));
  // The two windows cover the same area and the later one is on top. Only the shape decides which
  // is found: x = 25 is inside the kept half, and x = 75 falls through to the window below.
  EXPECT_EQ(WindowFromPoint(POINT{25, 50}), above);
  EXPECT_EQ(WindowFromPoint(POINT{75, 50}), below);
  // The shaped window has to deny the point itself when asked directly, as well as being passed
  // over in the search above.
  EXPECT_EQ(SendMessageA(above, WM_NCHITTEST, 0, MAKELPARAM(75, 50)), HTNOWHERE);
  run_until_idle();
  received().clear();
  click(25, 50);  // the upper window is active already: the click keeps the Z order
  click(75, 50, 0, GetTickCount() + 1000);
  run_until_idle();
  EXPECT_EQ(messages_of(below, WM_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(messages_of(above, WM_LBUTTONDOWN).size(), 1u);
  auto shape = norv::platform::user::window_shape(above);
  ASSERT_TRUE(shape.has_value());
  EXPECT_EQ(shape->size(), 1u);
}

TEST(UserInput, CaptionDragMovesTheWindowInAModalLoop) {
  HWND top = make_popup(100, 100, 200, 100);
  // A borderless window that lets itself be dragged anywhere.
  handlers()[top] = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_NCHITTEST) {
      LRESULT hit = DefWindowProcA(h, m, w, l);
      // Calling the client area a caption makes the press a non-client one, which DefWindowProc
      // answers by starting the move loop. Other hits are left as they are.
      return hit == HTCLIENT ? HTCAPTION : hit;
    }
    return DefWindowProcA(h, m, w, l);
  };
  run_until_idle();
  received().clear();
  mouse_down(110, 110);
  mouse_move(130, 115);
  mouse_move(150, 140);
  // The whole drag, release included, is sent before the messages are run. The modal loop needs
  // that release to end, or run_until_idle would not come back.
  mouse_up(150, 140);
  run_until_idle();
  RECT r;
  GetWindowRect(top, &r);
  // The window moves by as much as the pointer, 40 across and 30 down, from (100, 100) to (140,
  // 130).
  EXPECT_EQ(r.left, 140);
  EXPECT_EQ(r.top, 130);
  EXPECT_EQ(r.right - r.left, 200);
  auto seq = sequence({WM_ENTERSIZEMOVE, WM_MOVING, WM_EXITSIZEMOVE});
  // At least three, because the number of WM_MOVING messages between the first and the last is not
  // part of what is tested.
  ASSERT_GE(seq.size(), 3u);
  EXPECT_EQ(seq.front().second, WM_ENTERSIZEMOVE);
  EXPECT_EQ(seq.back().second, WM_EXITSIZEMOVE);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST(UserInput, SizingFrameResizesAndSetsCursors) {
  HWND top = make_popup(100, 100, 200, 100, WS_POPUP | WS_VISIBLE | WS_THICKFRAME);
  run_until_idle();
  struct Case {
    int x, y;
    LRESULT hit;
    int cursor;
  };
  // The window covers 100 to 299 across and 100 to 199 down, so the points lie one pixel in from
  // the left and top edges and on the last pixel at the right and bottom.
  const Case cases[] = {
      {101, 150, HTLEFT, 32644}, {299, 150, HTRIGHT, 32644},      {200, 101, HTTOP, 32645},
      {200, 199, HTBOTTOM, 32645}, {299, 199, HTBOTTOMRIGHT, 32642}, {200, 150, HTCLIENT, 32512},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SendMessageA(top, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.hit) << c.x << "," << c.y;
    // The cursor is changed by the messages that follow a move, so the queue has to run before
    // GetCursor is asked.
    mouse_move(c.x, c.y);
    run_until_idle();
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, MAKEINTRESOURCEA(c.cursor))) << c.x << "," << c.y;
  }
  received().clear();
  // Grabs the bottom-right corner and drags it by (30, 20), so 200 x 100 becomes 230 x 120 while
  // the top-left corner stays.
  mouse_down(299, 199);
  mouse_move(329, 219);
  mouse_up(329, 219);
  run_until_idle();
  RECT r;
  GetWindowRect(top, &r);
  EXPECT_EQ(r.right - r.left, 230);
  EXPECT_EQ(r.bottom - r.top, 120);
  EXPECT_EQ(messages_of(top, WM_SIZING).back().wparam, 8u);  // WMSZ_BOTTOMRIGHT
}

TEST(UserInput, WheelGoesToTheFocusWindow) {
  HWND top = make_popup(0, 0, 200, 200);
  HWND child = make_child(top, 1, 0, 0, 50, 50);
  SetFocus(child);
  run_until_idle();
  received().clear();
  // The pointer is over the parent, outside the 50 x 50 child, so the child can receive the
  // message only through the focus.
  wheel(150, 150, -WHEEL_DELTA);
  run_until_idle();
  auto w = messages_of(child, WM_MOUSEWHEEL);
  ASSERT_EQ(w.size(), 1u);
  // The distance is a signed value in the high word, and the macro keeps its sign.
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(w[0].wparam), -WHEEL_DELTA);
  EXPECT_EQ(w[0].lparam, MAKELPARAM(150, 150));  // screen coordinates
  // DefWindowProc hands it on to the parent.
  EXPECT_EQ(messages_of(top, WM_MOUSEWHEEL).size(), 1u);
}

// A right click ends in WM_CONTEXTMENU, and F1 (through TranslateMessage) in WM_HELP: both start
// at the window under the pointer or with the focus and go up through DefWindowProc, help from
// a top-level window on to its owner.
TEST(UserInput, RightClickAsksForTheContextMenuAndF1ForHelp) {
  HWND owner = make_popup(300, 0, 50, 50);
  HWND top = CreateWindowExA(0, register_recorder(), "owned", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, owner, nullptr,
                             nullptr, nullptr);
  ASSERT_EQ(GetWindow(top, GW_OWNER), owner);
  HWND child = make_child(top, 7, 20, 30, 50, 50);
  std::vector<HELPINFO> help;
  handlers()[owner] = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    // Copies the structure, because the pointer in lParam is only good while the message is being
    // handled.
    if (m == WM_HELP) help.push_back(*reinterpret_cast<HELPINFO*>(l));
    return DefWindowProcA(h, m, w, l);
  };
  // F1 goes to the focus window, while the right click goes by position. The child has the focus
  // and also contains (40, 50), so both start from it.
  SetFocus(child);
  run_until_idle();
  received().clear();
  click(40, 50, 1);
  key_press(VK_F1);
  run_until_idle();
  // The handler holds a reference to the local `help`, so it must not outlive this test.
  handlers().erase(owner);
  struct Case {
    HWND window;
    UINT message;
  };
  for (const Case& c : {Case{child, WM_CONTEXTMENU}, Case{top, WM_CONTEXTMENU}, Case{child, WM_HELP},
                        Case{top, WM_HELP}, Case{owner, WM_HELP}}) {
    SCOPED_TRACE(testing::Message() << std::hex << c.message << " at " << c.window);
    auto got = messages_of(c.window, c.message);
    ASSERT_EQ(got.size(), 1u);
    if (c.message == WM_CONTEXTMENU) {
      // The message keeps naming the window that was clicked, even when a parent receives it.
      EXPECT_EQ(got[0].wparam, reinterpret_cast<WPARAM>(child));
      EXPECT_EQ(got[0].lparam, MAKELPARAM(40, 50));  // screen coordinates
    }
  }
  EXPECT_TRUE(messages_of(owner, WM_CONTEXTMENU).empty());  // a menu goes to parents only
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0].cbSize, sizeof(HELPINFO));
  EXPECT_EQ(help[0].iContextType, HELPINFO_WINDOW);
  // The help request describes the control it started from, by id and handle, although it is read
  // here at the owner.
  EXPECT_EQ(help[0].iCtrlId, 7);
  EXPECT_EQ(help[0].hItemHandle, child);
  EXPECT_EQ(help[0].MousePos.x, 40);
  DestroyWindow(top);
  DestroyWindow(owner);
}

TEST(UserInput, ClipCursorHoldsThePointerInside) {
  make_popup(0, 0, 300, 300);
  run_until_idle();
  mouse_move(10, 10);
  RECT clip{100, 100, 200, 150};
  ASSERT_TRUE(ClipCursor(&clip));
  POINT p{};
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 100);  // moved inside at once
  EXPECT_EQ(p.y, 100);
  RECT got{};
  ASSERT_TRUE(GetClipCursor(&got));
  EXPECT_TRUE(EqualRect(&got, &clip));
  struct Case {
    POINT to;
    bool set;  // SetCursorPos rather than the mouse
    POINT expected;
  };
  // A rectangle's right and bottom edges are outside it, so (500, 500) stops at (199, 149). Each
  // axis is held on its own: (180, 10) keeps its x and only y moves to 100.
  const Case cases[] = {
      {{150, 120}, false, {150, 120}}, {{500, 500}, false, {199, 149}}, {{-5, 120}, true, {100, 120}},
      {{180, 10}, true, {180, 100}},
  };
  for (const Case& c : cases) {
    if (c.set) SetCursorPos(c.to.x, c.to.y);
    else mouse_move(c.to.x, c.to.y);
    run_until_idle();
    GetCursorPos(&p);
    EXPECT_EQ(p.x, c.expected.x) << c.to.x << "," << c.to.y;
    EXPECT_EQ(p.y, c.expected.y) << c.to.x << "," << c.to.y;
  }
  // Null lifts the limit, and the clip rectangle then reads back as the whole screen.
  ASSERT_TRUE(ClipCursor(nullptr));
  GetClipCursor(&got);
  EXPECT_EQ(got.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(got.bottom, GetSystemMetrics(SM_CYSCREEN));
  mouse_move(500, 500);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 500);
}

// The asynchronous state follows the keyboard at once; GetKeyState follows the messages the
// thread has taken; toggle keys flip the low bit on each press.
TEST(UserInput, AsyncAndThreadKeyStates) {
  make_popup(0, 0, 100, 100);
  run_until_idle();
  key_down(VK_SHIFT);
  // Read before any message is run: the asynchronous state has changed already, while the thread's
  // state below still shows the key as up.
  EXPECT_NE(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);  // not retrieved yet
  run_until_idle();
  // The high bit of the 16-bit result means down, so a held key reads as a negative number.
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  key_up(VK_SHIFT);
  run_until_idle();
  // Compares the whole value, so the low bit must be clear as well as the high one.
  EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  const int capital = 0x14;
  // The toggle may be on or off when the test starts, so the checks are relative to this value.
  // The second press puts it back.
  int before = GetKeyState(capital) & 1;
  key_press(capital);
  run_until_idle();
  EXPECT_EQ(GetKeyState(capital) & 1, before ^ 1);
  key_press(capital);
  run_until_idle();
  EXPECT_EQ(GetKeyState(capital) & 1, before);
}

// The thread's state knows which of the two modifier keys a message came from.
TEST(UserInput, ThreadKeyStateKnowsTheSideOfModifiers) {
  make_popup(0, 0, 100, 100);
  run_until_idle();
  struct Case {
    // The key pressed, the side-specific code that must read as down, the opposite side that must
    // not, and the code that stands for either side.
    int pressed, side, other, generic;
  };
  const Case cases[] = {{VK_RSHIFT, VK_RSHIFT, VK_LSHIFT, VK_SHIFT},
                        {VK_LCONTROL, VK_LCONTROL, VK_RCONTROL, VK_CONTROL},
                        {VK_RCONTROL, VK_RCONTROL, VK_LCONTROL, VK_CONTROL}};
  for (const Case& c : cases) {
    key_down(c.pressed);
    run_until_idle();
    EXPECT_LT(GetKeyState(c.side), 0) << c.pressed;
    EXPECT_GE(GetKeyState(c.other), 0) << c.pressed;
    EXPECT_LT(GetKeyState(c.generic), 0) << c.pressed;
    key_up(c.pressed);
    run_until_idle();
    EXPECT_GE(GetKeyState(c.side), 0) << c.pressed;
    EXPECT_GE(GetKeyState(c.generic), 0) << c.pressed;
  }
}

TEST(UserInput, ShowCursorCountsAndHidesBelowZero) {
  using norv::platform::user::current_cursor_id;
  HWND top = make_popup(0, 0, 100, 100);
  run_until_idle();
  // The pointer has to be over the window, so that the class's cursor is the one being shown and
  // hidden.
  mouse_move(50, 50);
  run_until_idle();
  EXPECT_EQ(current_cursor_id(), 32512);  // the class's arrow
  // The count starts at 0 and the cursor shows while it is 0 or more. After two hides, one show
  // only brings it back to -1, so the cursor stays hidden until the second.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(current_cursor_id(), 0);
  EXPECT_EQ(ShowCursor(FALSE), -2);
  EXPECT_EQ(ShowCursor(TRUE), -1);
  EXPECT_EQ(current_cursor_id(), 0);
  // The shows balance the hides, so the count is back at 0 when the test ends.
  EXPECT_EQ(ShowCursor(TRUE), 0);
  EXPECT_EQ(current_cursor_id(), 32512);
  DestroyWindow(top);
}

}  // namespace
