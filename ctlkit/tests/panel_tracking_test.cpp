// The panel's own caption and edge drags, driven by mouse input on the headless desktop: the
// host follows the caption, or its top-level frame does when the host is the frame's child; the
// edges resize within the limits (a left edge dragged past the minimum keeps the right edge); a
// maximized window neither moves nor resizes; a drag whose capture is taken ends.
#include <gtest/gtest.h>

#include "norv/desktop_test.h"
#include "panel_fixture.h"
#include "win/user_constants.h"

namespace {

using namespace panel_test;
namespace desktop = norv::desktop;

// A panel whose caption is the top 30 rows and whose edges are 8 wide, in `host`.
struct Skinned {
  explicit Skinned(HWND host, INorvRegion* shape = nullptr) {
    EXPECT_EQ(panel->AddControl(child.get(), 0), S_OK);
    panel->properties().sizingBorder = 8;
    panel->properties().captionRect = RECT{0, 0, 400, 30};
    if (shape != nullptr) {
      panel->SetLookRegion(0, shape);
      shape->Release();
    }
    EXPECT_EQ(panel->PutInWindow(host, nullptr), S_OK);
    panel->ApplyPanelRegion();
    child->DestroyWindow();  // keeps the whole face the panel's
    Settle();
  }
  ~Skinned() { panel->RemoveFromWindow(); }

  PanelPtr panel = MakePanel();
  ControlPtr child = MakeChild();
};

RECT WindowRect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

// Presses at `from`, moves in two steps by (dx, dy) and lets go there.
void Drag(POINT from, int dx, int dy) {
  desktop::mouse_down(from.x, from.y);
  desktop::mouse_move(from.x + dx / 2, from.y + dy / 2);
  desktop::mouse_move(from.x + dx, from.y + dy);
  desktop::mouse_up(from.x + dx, from.y + dy);
  Settle();
}

void ExpectRect(const RECT& r, LONG left, LONG top, LONG right, LONG bottom, const char* what) {
  EXPECT_EQ(r.left, left) << what;
  EXPECT_EQ(r.top, top) << what;
  EXPECT_EQ(r.right, right) << what;
  EXPECT_EQ(r.bottom, bottom) << what;
}

TEST(PanelTracking, TheCaptionMovesTheHost) {
  Host host(200, 120, 100, 80);
  Skinned skinned(host.hwnd());
  host.ClearLog();
  Drag(POINT{150, 95}, 40, 25);
  ExpectRect(WindowRect(host.hwnd()), 140, 105, 340, 225, "moved by the drag");
  EXPECT_TRUE(host.Reached(WM_ENTERSIZEMOVE));
  EXPECT_TRUE(host.Reached(WM_EXITSIZEMOVE));
  EXPECT_EQ(GetCapture(), nullptr);

  // With no caption area nothing drags.
  skinned.panel->properties().captionRect = RECT{};
  Drag(POINT{180, 130}, 40, 25);
  ExpectRect(WindowRect(host.hwnd()), 140, 105, 340, 225, "no caption");
}

TEST(PanelTracking, TheCaptionMovesTheTopLevelFrameOfAChildHost) {
  Host frame(300, 200, 100, 80);
  Host host(200, 120, 10, 20, frame.hwnd());
  Skinned skinned(host.hwnd());
  Drag(POINT{100 + 10 + 50, 80 + 20 + 15}, 40, 25);
  ExpectRect(WindowRect(frame.hwnd()), 140, 105, 440, 305, "the frame follows");
  ExpectRect(WindowRect(host.hwnd()), 150, 125, 350, 245, "the host keeps its place in it");
}

TEST(PanelTracking, EdgesResizeWithinTheLimits) {
  struct Case {
    const char* name;
    POINT press;  // window coordinates
    int dx, dy;
    RECT expected;
  };
  // The window starts at (100, 80), 260 x 150; its shape (200 x 120) is the smallest it gets.
  const Case cases[] = {
      {"right edge", {257, 75}, 50, 0, {100, 80, 410, 230}},
      {"bottom edge", {130, 147}, 0, 30, {100, 80, 360, 260}},
      {"bottom-right corner", {254, 144}, 30, 20, {100, 80, 390, 250}},
      {"left edge outwards", {2, 75}, -40, 0, {60, 80, 360, 230}},
      {"left edge past the minimum keeps the right edge", {2, 75}, 100, 0, {160, 80, 360, 230}},
      {"top edge past the minimum keeps the bottom edge", {130, 2}, 0, 60, {100, 110, 360, 230}},
      {"right edge past the minimum", {257, 75}, -100, 0, {100, 80, 300, 230}},
  };
  for (const Case& c : cases) {
    Host host(260, 150, 100, 80);
    Skinned skinned(host.hwnd(), RoundedRegion(200, 120, 12));
    Drag(POINT{100 + c.press.x, 80 + c.press.y}, c.dx, c.dy);
    const RECT r = WindowRect(host.hwnd());
    ExpectRect(r, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom, c.name);
    EXPECT_EQ(GetCapture(), nullptr) << c.name;
  }
}

TEST(PanelTracking, AMaximizedWindowNeitherMovesNorResizes) {
  Host host(260, 150, 100, 80);
  Skinned skinned(host.hwnd());
  skinned.panel->properties().maximizeRect = RECT{230, 5, 250, 25};
  ShowWindow(host.hwnd(), SW_MAXIMIZE);
  Settle();
  const RECT maximized = WindowRect(host.hwnd());
  host.ClearLog();
  EXPECT_EQ(SendMessageA(host.hwnd(), WM_NCLBUTTONDOWN, HTCAPTION, 0), 0);
  EXPECT_EQ(GetCapture(), nullptr) << "no drag starts";
  Drag(POINT{50, 15}, 40, 25);
  Drag(POINT{2, 300}, 40, 0);
  Drag(POINT{maximized.right - 2, 300}, -40, 0);
  const RECT after = WindowRect(host.hwnd());
  EXPECT_TRUE(EqualRect(&maximized, &after));
  EXPECT_FALSE(host.Reached(WM_ENTERSIZEMOVE));

  desktop::click(240, 15);
  Settle();
  EXPECT_FALSE(IsZoomed(host.hwnd()));
  ExpectRect(WindowRect(host.hwnd()), 100, 80, 360, 230, "restored");
}

TEST(PanelTracking, ADragEndsWhenAnotherWindowTakesTheMouse) {
  Host other(50, 50, 600, 500);
  Host host(200, 120, 100, 80);
  Skinned skinned(host.hwnd());
  desktop::mouse_down(297, 140);
  Settle();
  ASSERT_EQ(GetCapture(), host.hwnd()) << "the edge drag holds the mouse";
  host.ClearLog();
  SetCapture(other.hwnd());
  EXPECT_TRUE(host.Reached(WM_EXITSIZEMOVE));
  ReleaseCapture();
  desktop::mouse_move(330, 140);
  desktop::mouse_up(330, 140);
  Settle();
  ExpectRect(WindowRect(host.hwnd()), 100, 80, 300, 200, "no longer sized");
}

}  // namespace
