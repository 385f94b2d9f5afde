// The panel window's procedure, row by row, as messages sent to a host window on the headless
// desktop: what the panel answers itself, what goes on to the host's own procedure, the cursor of
// each hit code, the size limits, the window buttons, the popup, paint suspension, the palette
// messages and the host's end.
#include <gtest/gtest.h>

#include <optional>

#include "norv/desktop_test.h"
#include "panel_fixture.h"
#include "win/gdi.h"
#include "win/user_constants.h"

namespace {

using namespace panel_test;

// A panel with one child in a host window of that size.
struct Placed {
  // The child is added before the panel goes into the window. Settling and then clearing the log
  // leaves the messages of that setup out of what a test sees.
  explicit Placed(int width = 160, int height = 100, int x = 50, int y = 40) : host(width, height, x, y) {
    EXPECT_EQ(panel->AddControl(child.get(), 0), S_OK);
    EXPECT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK);
    Settle();
    host.ClearLog();
  }
  // Runs before the members are destroyed, so the panel leaves while the host object still exists.
  // It also runs in tests whose host window has already ended.
  ~Placed() { panel->RemoveFromWindow(); }
  // SendMessageA calls the window procedure directly and returns its answer, so no message loop is
  // needed for the result.
  LRESULT Send(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
    return SendMessageA(host.hwnd(), message, wparam, lparam);
  }

  PanelPtr panel = MakePanel();
  ControlPtr child = MakeChild();
  // Declared last and therefore destroyed first, ahead of the child and the panel.
  Host host;
};

TEST(PanelWindowProc, AnswersItsRowsAndPassesTheRestOn) {
  struct Case {
    const char* name;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    // Left empty where the host's own procedure supplies the answer; such rows check only that the
    // message got there.
    std::optional<LRESULT> result;
    bool reaches_host;
  };
  // Built before the table, because some rows need the window handles of the host and the child.
  Placed placed;
  HWND host = placed.host.hwnd();
  const Case cases[] = {
      {"WM_SETFOCUS is kept", WM_SETFOCUS, 0, 0, 0, false},
      {"WM_KILLFOCUS goes on", WM_KILLFOCUS, 0, 0, std::nullopt, true},
      {"WM_ERASEBKGND reports the background erased", WM_ERASEBKGND, 0, 0, -1, false},
      {"WM_SETCURSOR on the client", WM_SETCURSOR, WPARAM(host), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE), TRUE, false},
      {"WM_SETCURSOR elsewhere goes on", WM_SETCURSOR, WPARAM(host), MAKELPARAM(HTNOWHERE, WM_MOUSEMOVE),
       std::nullopt, true},
      {"WM_GETMINMAXINFO without a sizing border goes on", WM_GETMINMAXINFO, 0, 0, std::nullopt, true},
      {"WM_MOUSEMOVE goes on", WM_MOUSEMOVE, 0, MAKELPARAM(100, 50), std::nullopt, true},
      {"WM_LBUTTONUP without a drag goes on", WM_LBUTTONUP, 0, MAKELPARAM(100, 50), std::nullopt, true},
      {"WM_RBUTTONUP without a popup goes on", WM_RBUTTONUP, 0, MAKELPARAM(100, 50), std::nullopt, true},
      {"WM_NCLBUTTONDOWN elsewhere goes on", WM_NCLBUTTONDOWN, HTNOWHERE, 0, std::nullopt, true},
      {"WM_TIMER goes on", WM_TIMER, 7, 0, std::nullopt, true},
      {"WM_ACTIVATE goes on", WM_ACTIVATE, WA_ACTIVE, 0, std::nullopt, true},
      {"WM_DISPLAYCHANGE goes on", WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768), std::nullopt, true},
      {"WM_PALETTECHANGED by the host itself", WM_PALETTECHANGED, WPARAM(host), 0, 0, false},
      {"WM_PALETTECHANGED by a child", WM_PALETTECHANGED, WPARAM(placed.child->window()), 0, 0, false},
      {"WM_QUERYNEWPALETTE: nothing to change at 32 bits", WM_QUERYNEWPALETTE, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so that Reached speaks of this message and not of an earlier one.
    placed.host.ClearLog();
    const LRESULT result = placed.Send(c.message, c.wparam, c.lparam);
    if (c.result) {
      EXPECT_EQ(result, *c.result) << c.name;
    }
    EXPECT_EQ(placed.host.Reached(c.message), c.reaches_host) << c.name;
  }
}

TEST(PanelWindowProc, SetsTheCursorOfEachHitCode) {
  struct Case {
    LRESULT hit;
    LPCSTR cursor;
  };
  const Case cases[] = {
      {HTCLIENT, IDC_ARROW},      {HTCAPTION, IDC_ARROW},       {HTLEFT, IDC_SIZEWE},
      {HTRIGHT, IDC_SIZEWE},      {HTTOP, IDC_SIZENS},          {HTBOTTOM, IDC_SIZENS},
      {HTTOPLEFT, IDC_SIZENWSE},  {HTBOTTOMRIGHT, IDC_SIZENWSE}, {HTTOPRIGHT, IDC_SIZENESW},
      {HTBOTTOMLEFT, IDC_SIZENESW},
  };
  Placed placed;
  for (const Case& c : cases) {
    // The I-beam belongs to no row, so a hit code that set no cursor could not pass by luck, even
    // where the arrow is expected.
    SetCursor(LoadCursorA(nullptr, IDC_IBEAM));
    // The low word carries the hit code and the high word the mouse message. TRUE tells the system
    // that the cursor has been dealt with.
    EXPECT_EQ(placed.Send(WM_SETCURSOR, WPARAM(placed.host.hwnd()), MAKELPARAM(c.hit, WM_MOUSEMOVE)), TRUE) << c.hit;
    // Loading a system cursor again returns the same shared handle, so handles can be compared
    // directly.
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, c.cursor)) << c.hit;
  }
}

TEST(PanelWindowProc, LimitsTheSizeOnlyWithASizingBorder) {
  Placed placed;
  // Recognizable values that show which limits a procedure filled in and which it left alone.
  const POINT untouched{3, 4};
  auto ask = [&] {
    MINMAXINFO limits{};
    limits.ptMinTrackSize = untouched;
    limits.ptMaxTrackSize = untouched;
    placed.host.ClearLog();
    EXPECT_EQ(placed.Send(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits)), 0);
    return limits;
  };
  MINMAXINFO limits = ask();
  EXPECT_TRUE(placed.host.Reached(WM_GETMINMAXINFO)) << "sizing border 0: the host answers";
  EXPECT_EQ(limits.ptMaxTrackSize.x, untouched.x);

  // The property is read when the message arrives, so the change takes effect with the next
  // request.
  placed.panel->properties().sizingBorder = 6;
  limits = ask();
  EXPECT_FALSE(placed.host.Reached(WM_GETMINMAXINFO));
  // The upper limit is twice the screen in each direction, and it is set even when no shape gives
  // a lower one.
  EXPECT_EQ(limits.ptMaxTrackSize.x, 2 * GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(limits.ptMaxTrackSize.y, 2 * GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(limits.ptMinTrackSize.x, untouched.x) << "no shape: no minimum of the panel's";

  INorvRegion* shape = RoundedRegion(120, 70, 10);
  placed.panel->SetLookRegion(0, shape);
  // The panel holds the shape from here on, so the test can give up its own reference before
  // asking again.
  shape->Release();
  // With the look's region set, its 120 x 70 extent replaces the untouched 3 and 4 as the smallest
  // size.
  limits = ask();
  EXPECT_EQ(limits.ptMinTrackSize.x, 120) << "the shape's size";
  EXPECT_EQ(limits.ptMinTrackSize.y, 70);
}

TEST(PanelWindowProc, WindowButtonsMinimizeMaximizeRestoreAndClose) {
  Placed placed;
  HWND host = placed.host.hwnd();
  RECT before{};
  GetWindowRect(host, &before);

  // The hit code is sent directly, so the panel needs no minimize, maximize or close rectangle for
  // this test.
  placed.Send(WM_NCLBUTTONDOWN, HTMINBUTTON, 0);
  Settle();
  EXPECT_TRUE(IsIconic(host));
  // Back to the normal state, so that the maximize below starts from the rectangle saved at the
  // top.
  ShowWindow(host, SW_RESTORE);

  placed.Send(WM_NCLBUTTONDOWN, HTMAXBUTTON, 0);
  Settle();
  EXPECT_TRUE(IsZoomed(host));
  // The same hit code works both ways: it maximizes a normal window and restores a maximized one.
  placed.Send(WM_NCLBUTTONDOWN, HTMAXBUTTON, 0);
  Settle();
  EXPECT_FALSE(IsZoomed(host)) << "the maximize area restores a maximized window";
  RECT after{};
  GetWindowRect(host, &after);
  EXPECT_TRUE(EqualRect(&before, &after));

  placed.host.ClearLog();
  EXPECT_EQ(placed.Send(WM_NCLBUTTONDOWN, HTCLOSE, 0), 0);
  EXPECT_TRUE(IsWindow(host)) << "the close is posted";
  // Handles the posted close, which reaches the host as WM_SYSCOMMAND and then ends the window.
  Settle();
  EXPECT_TRUE(placed.host.Reached(WM_SYSCOMMAND));
  EXPECT_FALSE(IsWindow(host));
  EXPECT_EQ(placed.panel->host(), nullptr);
  // Only the test's own reference is left, so the panel's tie to the window held none beyond the
  // window's life.
  EXPECT_EQ(References(placed.panel.get()), 1u);
}

TEST(PanelWindowProc, ARightClickShowsThePopupOrReachesTheHost) {
  FakePopup popup(true);  // outlives the panel, which holds a reference
  Placed placed(160, 100, 50, 40);
  // Screen coordinates: the host covers 50 to 210 across and 40 to 140 down, so (170, 110) lies
  // inside it.
  const POINT background{50 + 120, 40 + 70};  // clear of the child at (10, 10)
  // Button 1 is the right button, as the WM_RBUTTONUP expected below shows.
  norv::desktop::click(background.x, background.y, 1);
  Settle();
  EXPECT_TRUE(placed.host.Reached(WM_RBUTTONUP)) << "no popup: the host's own right click";

  ASSERT_EQ(placed.panel->SetPanelValue(ctlkit::kPanelValuePopup, 0, &popup), S_OK);
  placed.host.ClearLog();
  norv::desktop::click(background.x, background.y, 1);
  Settle();
  EXPECT_EQ(popup.tracks, 1);
  // The popup is given the point in screen coordinates, although WM_RBUTTONUP itself carries
  // client coordinates.
  EXPECT_EQ(popup.tracked_at.x, background.x) << "at the screen point";
  EXPECT_EQ(popup.tracked_at.y, background.y);
  EXPECT_FALSE(placed.host.Reached(WM_RBUTTONUP));
  EXPECT_EQ(popup.references, 2u) << "the panel's reference only";
}

TEST(PanelWindowProc, PaintSuspensionKeepsWhatTheWindowShows) {
  Pictures pictures;
  Placed placed(160, 100);
  HWND host = placed.host.hwnd();
  ASSERT_EQ(placed.panel->SetBackground(pictures.Make(160, 100, [](LONG, LONG) { return RGB(200, 0, 0); })), S_OK);
  Settle();
  // Near the lower right corner of the 160 x 100 window and clear of the child, so the pixel shows
  // the panel's background.
  const POINT probe{150, 90};
  EXPECT_EQ(norv::desktop::capture_window(host).at(probe.x, probe.y), 0xC80000u);

  ASSERT_EQ(placed.panel->SetPanelValue(ctlkit::kPanelValuePaintSuspension, 0, reinterpret_cast<void*>(1)), S_OK);
  // The new background is accepted while painting is suspended; only showing it is held back.
  ASSERT_EQ(placed.panel->SetBackground(pictures.Make(160, 100, [](LONG, LONG) { return RGB(0, 0, 200); })), S_OK);
  // Gives a repaint every chance to happen, so the unchanged red pixel is the suspension's doing.
  Settle();
  EXPECT_EQ(norv::desktop::capture_window(host).at(probe.x, probe.y), 0xC80000u) << "no repaint while suspended";

  ASSERT_EQ(placed.panel->SetPanelValue(ctlkit::kPanelValuePaintSuspension, 0, nullptr), S_OK);
  // The test asks for the repaint itself and does not rely on the end of the suspension to cause
  // one. The blue that appears is the picture set while suspended.
  InvalidateRect(host, nullptr, FALSE);
  Settle();
  EXPECT_EQ(norv::desktop::capture_window(host).at(probe.x, probe.y), 0x0000C8u);
}

TEST(PanelWindowProc, TheHostsEndTakesThePanelOutBeforeTheHostHearsOfIt) {
  Placed placed;
  HWND host = placed.host.hwnd();
  // Empty until the watch sees WM_DESTROY, which keeps "never called" apart from "called with no
  // panel attached".
  std::optional<bool> held_at_destroy;
  Host::SetWatch([&](HWND hwnd, UINT message, WPARAM, LPARAM) {
    // The window property ties the panel to its host. A null here means the panel had already let
    // go when the host's procedure got the message.
    if (hwnd == host && message == WM_DESTROY) held_at_destroy = GetPropA(hwnd, "INorvPanel*") != nullptr;
  });
  DestroyWindow(host);
  // The watch captures locals of this test by reference, so it must be gone before they are.
  Host::SetWatch(nullptr);
  ASSERT_TRUE(held_at_destroy.has_value()) << "the host's own procedure got WM_DESTROY";
  EXPECT_FALSE(*held_at_destroy);
  EXPECT_EQ(placed.panel->host(), nullptr);
  // The child's window ends with the host's, and the control no longer reports a handle.
  EXPECT_EQ(placed.child->window(), nullptr);
  EXPECT_EQ(References(placed.panel.get()), 1u);
}

TEST(PanelWindowProc, TheDisplayChangeSetsThePaletteDisplayFlag) {
  Placed placed;
  // The first parameter is the colour depth in bits per pixel: 8 means a palette display and 16
  // does not. The flag is read without naming a panel, so ending on 16 also leaves it off for
  // later tests.
  placed.Send(WM_DISPLAYCHANGE, 8, MAKELPARAM(1024, 768));
  EXPECT_TRUE(ctlkit::PaletteDisplay());
  placed.Send(WM_DISPLAYCHANGE, 16, MAKELPARAM(1024, 768));
  EXPECT_FALSE(ctlkit::PaletteDisplay());
}

}  // namespace
