// The window tree: classes, creation and destruction, relations, geometry, longs and properties.
#include <gtest/gtest.h>

#include <cstring>

#include "user_test_support.h"

namespace {

using namespace user_test;

// Exercises window classes and the window tree through Win32 calls, checking return values,
// last-error codes and the messages window procedures receive. Tests build small trees with
// make_popup, make_child or CreateWindowExA, act on them, then read relations, geometry and state
// back through other calls. Messages land in one shared log behind received(), which sequence()
// reads as an ordered list across windows and messages_of() reads for one window. A test that
// cares only about later messages must clear that log first, and SetLastError(0) comes before a
// checked error code so that a stale one cannot pass.
TEST(UserClass, RegisterTwiceAndUnknownClassFail) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Twice";
  // Eight extra class bytes give room for two 4-byte values, at offsets 0 and 4. The test uses the
  // second one below.
  wc.cbClsExtra = 8;
  ATOM atom = RegisterClassA(&wc);
  ASSERT_NE(atom, 0);
  SetLastError(0);
  EXPECT_EQ(RegisterClassA(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

  SetLastError(0);
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);

  // By atom and case-insensitively by name.
  HWND h = CreateWindowExA(0, MAKEINTRESOURCEA(atom), "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  char name[32];
  // The result counts the copied characters without the terminator, so "Twice" gives 5.
  EXPECT_EQ(GetClassNameA(h, name, sizeof name), 5);
  EXPECT_STREQ(name, "Twice");
  // SetClassLongA returns the previous value, which is 0 because extra class bytes start zeroed.
  // Offset 4 is the last one where a 4-byte value still fits in the 8 bytes.
  EXPECT_EQ(SetClassLongA(h, 4, 0x1234), 0u);
  EXPECT_EQ(GetClassLongA(h, 4), 0x1234u);
  EXPECT_FALSE(UnregisterClassA("twice", nullptr));  // a window still uses it
  DestroyWindow(h);
  EXPECT_TRUE(UnregisterClassA("twice", nullptr));
}

TEST(UserWindow, CreationSendsMessagesInOrder) {
  HWND h = make_popup(10, 20, 100, 50);
  ASSERT_NE(h, nullptr);
  // Only the listed messages are compared, so other messages sent during creation do not disturb
  // the expected order.
  auto seq = sequence({WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS});
  std::vector<std::pair<HWND, UINT>> expected{{h, WM_NCCREATE}, {h, WM_CREATE},   {h, WM_SIZE},    {h, WM_MOVE},
                                              {h, WM_SHOWWINDOW}, {h, WM_ACTIVATE}, {h, WM_SETFOCUS}};
  EXPECT_EQ(seq, expected);
  auto size = messages_of(h, WM_SIZE);
  ASSERT_FALSE(size.empty());
  // WM_SIZE carries the client width in the low word and the height in the high word. This popup
  // has no frame, so 100 by 50 is both its window and its client size.
  EXPECT_EQ(size[0].lparam, MAKELPARAM(100, 50));
  EXPECT_EQ(GetActiveWindow(), h);
  EXPECT_EQ(GetFocus(), h);
}

TEST(UserWindow, CreateFailsWhenProcedureRefuses) {
  WNDCLASSA wc{};
  // The lambda captures nothing, so it converts to a plain window procedure. It logs before it
  // answers, which keeps the handle of the refused window available after CreateWindowExA has
  // returned null.
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    received().push_back({h, m, w, l});
    // Answering -1 to WM_CREATE makes the creation fail. WM_NCCREATE still goes to DefWindowProcA,
    // so the refusal comes at the second step, when the window already has a handle.
    return m == WM_CREATE ? -1 : DefWindowProcA(h, m, w, l);
  };
  wc.lpszClassName = "Refuses";
  RegisterClassA(&wc);
  HWND h = CreateWindowExA(0, "Refuses", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(h, nullptr);
  ASSERT_FALSE(received().empty());
  // The half-made window is torn down before the call returns: its last message is WM_NCDESTROY
  // and its logged handle is dead.
  EXPECT_EQ(received().back().message, WM_NCDESTROY);
  EXPECT_FALSE(IsWindow(received().back().hwnd));
}

TEST(UserWindow, ChildWithoutParentIsRefused) {
  SetLastError(0);
  EXPECT_EQ(CreateWindowExA(0, register_recorder(), "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_TLW_WITH_WSCHILD);
}

TEST(UserWindow, DestroyOrderIsParentThenChildrenThenNcDestroyBottomUp) {
  HWND top = make_popup(0, 0, 200, 200);
  HWND a = make_child(top, 1, 0, 0, 50, 50);
  HWND a1 = make_child(a, 11, 0, 0, 10, 10);
  HWND b = make_child(top, 2, 60, 0, 50, 50);
  // For a WS_POPUP window the parent argument names an owner. This window therefore belongs to top
  // without being one of its children, and it is destroyed in a separate step.
  HWND owned = CreateWindowExA(0, register_recorder(), "owned", WS_POPUP, 0, 0, 5, 5, top, nullptr, nullptr, nullptr);
  // Drops the messages of creation, so the sequence below starts with DestroyWindow.
  received().clear();
  ASSERT_TRUE(DestroyWindow(top));
  auto seq = sequence({WM_DESTROY, WM_NCDESTROY});
  // Owned windows go first; then WM_DESTROY top-down and WM_NCDESTROY bottom-up. Children are
  // visited in Z order (the newest child is on top).
  std::vector<std::pair<HWND, UINT>> expected{
      {owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {top, WM_DESTROY},  {b, WM_DESTROY},   {b, WM_NCDESTROY},
      {a, WM_DESTROY},     {a1, WM_DESTROY},      {a1, WM_NCDESTROY}, {a, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  EXPECT_EQ(seq, expected);
  for (HWND h : {top, a, a1, b, owned}) EXPECT_FALSE(IsWindow(h));
  SetLastError(0);
  EXPECT_FALSE(DestroyWindow(top));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// The tree is top with children c1 and c2, and g inside c1. Each new child goes to the top of its
// siblings, so c2 comes before c1 in every walk.
TEST(UserWindow, TreeRelationsAndEnumeration) {
  HWND top = make_popup(0, 0, 300, 300);
  HWND c1 = make_child(top, 101, 0, 0, 10, 10);
  HWND c2 = make_child(top, 102, 20, 0, 10, 10);
  HWND g = make_child(c1, 103, 0, 0, 5, 5);
  EXPECT_EQ(GetParent(c1), top);
  // An unowned popup has no parent by GetParent, although GetAncestor with GA_PARENT reports the
  // desktop for the same window.
  EXPECT_EQ(GetParent(top), nullptr);
  EXPECT_TRUE(IsChild(top, g));
  EXPECT_FALSE(IsChild(c2, g));
  EXPECT_EQ(GetAncestor(g, GA_ROOT), top);
  EXPECT_EQ(GetAncestor(top, GA_PARENT), GetDesktopWindow());
  EXPECT_EQ(GetDlgItem(top, 102), c2);
  EXPECT_EQ(GetDlgCtrlID(c2), 102);
  EXPECT_EQ(GetWindow(top, GW_CHILD), c2);  // newest on top
  EXPECT_EQ(GetWindow(c2, GW_HWNDNEXT), c1);

  std::vector<HWND> found;
  // The callback cannot capture, so the vector travels through the LPARAM. Returning TRUE keeps
  // the enumeration going; FALSE would end it early.
  EnumChildWindows(top, [](HWND h, LPARAM p) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&found));
  // The walk goes depth first: c2 has no children, then c1 is followed directly by its own child
  // g.
  EXPECT_EQ(found, (std::vector<HWND>{c2, c1, g}));

  SetWindowTextA(top, "Finder");
  EXPECT_EQ(FindWindowA("recorder", "Finder"), top);
  EXPECT_EQ(FindWindowA(nullptr, "Nope"), nullptr);
  int tops = 0;
  EnumWindows([](HWND, LPARAM p) -> BOOL {
    ++*reinterpret_cast<int*>(p);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&tops));
  // Four windows exist here but only top is top-level. A window left alive by another test in the
  // same process would raise this count.
  EXPECT_EQ(tops, 1);
}

// SetParent never makes a loop: not through a popup moved under another window (which is no
// WS_CHILD and so no IsChild), nor by moving a window under itself or moving the desktop.
TEST(UserWindow, SetParentRefusesEveryLoop) {
  HWND top = make_popup(0, 0, 300, 300);
  HWND moved = make_popup(0, 0, 100, 100);
  // SetParent returns the previous parent, so null here means success for a window that was
  // top-level. The refused calls below also return null and are told apart by a nonzero last
  // error.
  ASSERT_EQ(SetParent(moved, top), nullptr);  // it was top-level
  HWND inner = make_child(moved, 1, 0, 0, 10, 10);
  // With inner inside moved and moved inside top, the pairs try a direct loop, a loop two levels
  // deep, a window under itself, and a move of the desktop.
  struct Case {
    HWND child, new_parent;
  } refused[] = {{top, moved}, {top, inner}, {moved, moved}, {GetDesktopWindow(), top}};
  for (const Case& c : refused) {
    SetLastError(0);
    EXPECT_EQ(SetParent(c.child, c.new_parent), nullptr);
    EXPECT_NE(GetLastError(), 0u);
  }
  // The refused calls must leave every link of the chain from inner up to the desktop as it was.
  EXPECT_EQ(GetAncestor(inner, GA_PARENT), moved);
  EXPECT_EQ(GetAncestor(moved, GA_PARENT), top);
  EXPECT_EQ(GetAncestor(top, GA_PARENT), GetDesktopWindow());
  EXPECT_EQ(GetAncestor(GetDesktopWindow(), GA_PARENT), nullptr);
}

TEST(UserWindow, GeometryAndCoordinateMapping) {
  HWND top = make_popup(100, 50, 400, 300, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME);
  HWND child = make_child(top, 1, 10, 20, 100, 80, WS_CHILD | WS_VISIBLE | WS_BORDER);
  RECT wr, cr;
  ASSERT_TRUE(GetWindowRect(top, &wr));
  EXPECT_EQ(wr.left, 100);
  EXPECT_EQ(wr.bottom, 350);
  ASSERT_TRUE(GetClientRect(top, &cr));
  // AdjustWindowRect works the other way round: growing the client size by the frame must give
  // back the 400 by 300 window. FALSE says that there is no menu bar.
  RECT adjusted{0, 0, cr.right, cr.bottom};
  AdjustWindowRect(&adjusted, WS_POPUP | WS_CAPTION | WS_THICKFRAME, FALSE);
  EXPECT_EQ(adjusted.right - adjusted.left, 400);
  EXPECT_EQ(adjusted.bottom - adjusted.top, 300);

  POINT p{0, 0};
  ClientToScreen(child, &p);
  // Frame 4 + caption 19 at the top of the parent, then the child's 1-pixel border.
  EXPECT_EQ(p.x, 100 + 4 + 10 + 1);
  EXPECT_EQ(p.y, 50 + 4 + 19 + 20 + 1);
  // The parent's client origin is at (104, 73) on the screen and the point at (115, 94), which
  // leaves (11, 21): the child's position plus its border.
  ScreenToClient(top, &p);
  EXPECT_EQ(p.x, 11);
  EXPECT_EQ(p.y, 21);

  ASSERT_TRUE(MoveWindow(child, 30, 40, 50, 60, TRUE));
  auto moves = messages_of(child, WM_MOVE);
  auto sizes = messages_of(child, WM_SIZE);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back().lparam, MAKELPARAM(31, 41));  // client origin in the parent's client area
  // The 1-pixel border takes two pixels from each direction, so a 50 by 60 window has a 48 by 58
  // client area.
  EXPECT_EQ(sizes.back().lparam, MAKELPARAM(48, 58));
}

TEST(UserWindow, ShowHideMinimiseRestore) {
  HWND top = make_popup(0, 0, 100, 100, WS_POPUP);
  EXPECT_FALSE(IsWindowVisible(top));
  // ShowWindow reports whether the window was visible before the call, not whether the call
  // worked. The first show therefore returns FALSE and the later minimise and hide return TRUE.
  EXPECT_FALSE(ShowWindow(top, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(top));
  EXPECT_TRUE(ShowWindow(top, SW_MINIMIZE));
  EXPECT_TRUE(IsIconic(top));
  EXPECT_EQ(messages_of(top, WM_SIZE).back().wparam, SIZE_MINIMIZED);
  EXPECT_NE(GetActiveWindow(), top);
  ShowWindow(top, SW_RESTORE);
  EXPECT_FALSE(IsIconic(top));
  EXPECT_EQ(messages_of(top, WM_SIZE).back().wparam, SIZE_RESTORED);
  RECT r;
  GetWindowRect(top, &r);
  EXPECT_EQ(r.right, 100);
  EXPECT_TRUE(ShowWindow(top, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(top));
}

TEST(UserWindow, ZOrderKeepsTopmostAndOwnedWindowsAbove) {
  HWND a = make_popup(0, 0, 10, 10);
  HWND topmost = CreateWindowExA(WS_EX_TOPMOST, register_recorder(), "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr,
                                 nullptr, nullptr, nullptr);
  HWND b = make_popup(0, 0, 10, 10);
  HWND owned = CreateWindowExA(0, register_recorder(), "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, a, nullptr, nullptr,
                               nullptr);
  // The flags make the zero position and size count for nothing, so only the Z order changes.
  // Raising a lifts it above b but not above the topmost window, and its owned popup stays above
  // it.
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  std::vector<HWND> order;
  for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) order.push_back(h);
  EXPECT_EQ(order, (std::vector<HWND>{topmost, owned, a, b}));
  EXPECT_EQ(GetParent(owned), a);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), a);
}

TEST(UserWindow, LongsPropertiesAndSubclassing) {
  HWND h = make_popup(0, 0, 10, 10);
  EXPECT_EQ(SetWindowLongPtrA(h, GWL_USERDATA, 0x1234), 0);
  EXPECT_EQ(GetWindowLongPtrA(h, GWL_USERDATA), 0x1234);
  // Offset 8 is the second 8-byte slot and ends exactly at the 16th extra byte. The negative value
  // shows that the sign survives.
  EXPECT_EQ(SetWindowLongPtrA(h, 8, LONG_PTR(-5)), 0);
  EXPECT_EQ(GetWindowLongPtrA(h, 8), -5);
  SetLastError(0);
  EXPECT_EQ(GetWindowLongA(h, 16), 0);  // past the 16 extra bytes
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  EXPECT_TRUE(GetWindowLongA(h, GWL_STYLE) & WS_POPUP);

  // The 7 is only a value to find again, not a real handle. Set, get and remove spell the name
  // differently because property names ignore case.
  EXPECT_TRUE(SetPropA(h, "Cookie", reinterpret_cast<HANDLE>(7)));
  EXPECT_EQ(GetPropA(h, "COOKIE"), reinterpret_cast<HANDLE>(7));
  EXPECT_EQ(RemovePropA(h, "cookie"), reinterpret_cast<HANDLE>(7));
  EXPECT_EQ(GetPropA(h, "Cookie"), nullptr);

  // These are static because a window procedure cannot capture locals. Statics outlive a test run,
  // so the counter is reset before use.
  static WNDPROC previous;
  static int seen_by_subclass;
  seen_by_subclass = 0;
  // The unary plus turns the lambda into a function pointer, which reinterpret_cast needs. The
  // call returns the procedure it replaces, and the subclass passes every message on to that one.
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(
      +[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_USER + 1) ++seen_by_subclass;
        return CallWindowProcA(previous, w, m, wp, lp);
      })));
  EXPECT_EQ(previous, &recording_proc);
  received().clear();
  SendMessageA(h, WM_USER + 1, 0, 0);
  EXPECT_EQ(seen_by_subclass, 1);
  EXPECT_EQ(messages_of(h, WM_USER + 1).size(), 1u);  // and the original procedure got it too

  char text[8];
  SetWindowTextA(h, "abcdefghij");
  EXPECT_EQ(GetWindowTextLengthA(h), 10);
  // The 8-byte buffer takes 7 characters and the terminator, while GetWindowTextLengthA still
  // reports all 10.
  EXPECT_EQ(GetWindowTextA(h, text, sizeof text), 7);
  EXPECT_STREQ(text, "abcdefg");
}

TEST(UserWindow, EnableWindowTakesFocusAway) {
  HWND top = make_popup(0, 0, 100, 100);
  HWND child = make_child(top, 1, 0, 0, 10, 10);
  SetFocus(child);
  EXPECT_EQ(GetFocus(), child);
  // EnableWindow returns whether the window was disabled before: FALSE for this first call, TRUE
  // when it is enabled again at the end.
  EXPECT_FALSE(EnableWindow(child, FALSE));
  EXPECT_FALSE(IsWindowEnabled(child));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(SetFocus(child), nullptr);  // a disabled window cannot take it
  EXPECT_TRUE(EnableWindow(child, TRUE));
}

}  // namespace
