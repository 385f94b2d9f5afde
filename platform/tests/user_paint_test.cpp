// Painting: update regions, WM_PAINT order, clipping of draw targets, the composed desktop and
// its PNG dump.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include "norv/test_support.h"
#include "display/window_surface.h"
#include "user_test_support.h"
#include "win/gdi.h"

namespace {

using namespace user_test;
using norv::platform::user::DrawTarget;
using norv::platform::user::get_draw_target;
using norv::platform::user::RectSet;

// Checks which windows owe a paint, which get one and in what order, and which pixels end up
// showing. Most tests create windows and run the loop until idle to drain the paints that creation
// causes, then change something and look at the pending rectangles, the recorded messages or a
// captured image. The pending rectangles have to be read before the loop runs again, because
// painting clears them. The message record, the handler map and the paint counter outlive a single
// step, so tests clear them before counting.
constexpr std::uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;

std::vector<RECT> update_of(HWND h) { return norv::platform::user::update_rects(h); }

TEST(UserPaint, InvalidationMakesOnePaintThatValidates) {
  HWND top = make_popup(0, 0, 100, 100);
  paints_solid(top, kRed);
  norv::desktop::run_until_idle();
  EXPECT_TRUE(update_of(top).empty());
  received().clear();

  // The bounding box takes its left edge 10 from a and its bottom 70 from b. Validating a then
  // leaves only b, which moves the left edge to 50.
  RECT a{10, 10, 20, 20}, b{50, 50, 60, 70};
  InvalidateRect(top, &a, FALSE);
  InvalidateRect(top, &b, TRUE);
  RECT bounds;
  EXPECT_TRUE(GetUpdateRect(top, &bounds, FALSE));
  EXPECT_EQ(bounds.left, 10);
  EXPECT_EQ(bounds.bottom, 70);
  ValidateRect(top, &a);
  EXPECT_EQ(RectSet(update_of(top)).bounds().left, 50);

  norv::desktop::run_until_idle();
  EXPECT_EQ(messages_of(top, WM_PAINT).size(), 1u);  // one paint for everything pending
  EXPECT_FALSE(GetUpdateRect(top, &bounds, FALSE));
  MSG msg;
  // A null window makes the peek cover the whole thread, so this also shows that no other window
  // owes a paint.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));

  // UpdateWindow paints at once, outside the loop; with nothing invalid it sends nothing.
  received().clear();
  InvalidateRect(top, nullptr, FALSE);
  UpdateWindow(top);
  EXPECT_EQ(messages_of(top, WM_PAINT).size(), 1u);
  // The record is not cleared between the two calls, so a count still at 1 means the second call
  // sent nothing.
  UpdateWindow(top);
  EXPECT_EQ(messages_of(top, WM_PAINT).size(), 1u);
  EXPECT_FALSE(InvalidateRect(reinterpret_cast<HWND>(0x5554), nullptr, FALSE));
}

// A window that answers WM_PAINT by validating its client area, counting the paints.
int g_validating_paints = 0;
// Validation is the only thing here that ends a paint request. If an invalid part outside the
// client area survived ValidateRect, WM_PAINT would keep coming and the counter would show it.
LRESULT CALLBACK ValidatingProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_PAINT) return DefWindowProcA(hwnd, message, wparam, lparam);
  ++g_validating_paints;
  ValidateRect(hwnd, nullptr);
  return 0;
}

TEST(UserPaint, AWindowThatShrankAfterItsInvalidationPaintsOnce) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = ValidatingProc;
  wc.lpszClassName = "Validating";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "Validating", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 50, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  norv::desktop::run_until_idle();
  g_validating_paints = 0;

  // This rectangle starts at x 60, wholly beyond the width of 50 that the window is about to
  // shrink to.
  RECT right{60, 0, 100, 40};
  InvalidateRect(window, &right, FALSE);
  // SWP_NOREDRAW keeps the resize from invalidating anything itself, so whatever is pending
  // afterwards comes from the rectangle above.
  SetWindowPos(window, nullptr, 0, 0, 50, 50, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
  // The part beyond the new edge went with it: at most one paint, then nothing owing.
  MSG msg;
  // Removing WM_PAINT from the queue does not settle it, only validating does. The limit of three
  // rounds turns an endless repaint into a failed count instead of a hang.
  for (int i = 0; i < 3 && PeekMessageA(&msg, window, WM_PAINT, WM_PAINT, PM_REMOVE); ++i) DispatchMessageA(&msg);
  EXPECT_LE(g_validating_paints, 1);
  EXPECT_FALSE(PeekMessageA(&msg, window, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  DestroyWindow(window);
}

TEST(UserPaint, ParentsPaintBeforeChildrenAndClipChildrenKeepsThemOut) {
  struct Case {
    DWORD parent_style;
    bool child_invalidated;
  };
  // The two cases differ only in WS_CLIPCHILDREN. Without it, invalidating the parent reaches the
  // child beneath the same area; with it, the child stays valid and is not expected to paint.
  for (Case c : {Case{WS_POPUP | WS_VISIBLE, true}, Case{WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, false}}) {
    HWND top = make_popup(0, 0, 100, 100, c.parent_style);
    HWND child = make_child(top, 1, 10, 10, 30, 30);
    paints_solid(top, kRed);
    paints_solid(child, kBlue);
    norv::desktop::run_until_idle();
    received().clear();
    InvalidateRect(top, nullptr, TRUE);
    // This must be read before the loop runs, since painting empties the child's update region.
    EXPECT_EQ(!update_of(child).empty(), c.child_invalidated) << c.parent_style;
    norv::desktop::run_until_idle();
    auto seq = sequence({WM_PAINT});
    ASSERT_FALSE(seq.empty());
    EXPECT_EQ(seq[0].first, top);
    if (c.child_invalidated) {
      EXPECT_EQ(seq.back().first, child);
    }
    DestroyWindow(top);
  }
}

TEST(UserPaint, MovingAChildUncoversItsParent) {
  HWND top = make_popup(0, 0, 100, 100);
  HWND child = make_child(top, 1, 10, 10, 20, 20);
  norv::desktop::run_until_idle();
  MoveWindow(child, 50, 50, 20, 20, TRUE);
  // The child went from 10..30 to 50..70 on both axes. (15,15) lies in the place it left, while
  // (90,10) lies in neither place and must stay valid.
  auto update = RectSet(update_of(top));
  EXPECT_TRUE(update.contains(POINT{15, 15}));  // where the child was
  EXPECT_FALSE(update.contains(POINT{90, 10}));
  EXPECT_FALSE(update_of(child).empty());  // the child repaints where it went
  ShowWindow(child, SW_HIDE);
  EXPECT_TRUE(RectSet(update_of(top)).contains(POINT{60, 60}));
}

TEST(UserPaint, AWindowThatShrankWithPaintPendingValidatesWhatIsLeft) {
  HWND top = make_popup(0, 0, 200, 100);
  HWND child = make_child(top, 1, 10, 10, 150, 20);
  norv::desktop::run_until_idle();
  InvalidateRect(child, nullptr, FALSE);
  SetWindowPos(child, nullptr, 0, 0, 40, 20, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
  // Update rectangles are in the window's own client coordinates: 40 is the child's new width,
  // although its right edge is at 50 in the parent.
  EXPECT_EQ(RectSet(update_of(child)).bounds().right, 40);
  ValidateRect(child, nullptr);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE)) << "no paint is left to ask for";
  DestroyWindow(top);
}

TEST(UserPaint, DrawTargetsAreClippedToWhatIsVisible) {
  HWND top = make_popup(100, 100, 200, 200, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  HWND lower = make_child(top, 1, 10, 10, 50, 50, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
  HWND upper = make_child(top, 2, 40, 40, 50, 50, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
  HWND outside = make_child(top, 3, 180, 180, 50, 50);
  DrawTarget t;
  // The origin and clip of a draw target are measured from the top-level window, not the screen:
  // the popup stands at 100,100, yet the child's origin below is 10.
  ASSERT_TRUE(get_draw_target(top, true, &t));
  EXPECT_EQ(t.top_level, top);
  RectSet clip(t.clip);
  EXPECT_TRUE(clip.contains(POINT{5, 5}));
  EXPECT_FALSE(clip.contains(POINT{20, 20}));  // a child is there
  ASSERT_TRUE(get_draw_target(lower, true, &t));
  EXPECT_EQ(t.origin.x, 10);
  clip = RectSet(t.clip);
  EXPECT_TRUE(clip.contains(POINT{15, 15}));
  // The first child spans 10 to 60 and the second 40 to 90, so both cover (45,45), while (15,15)
  // belongs to the first alone.
  EXPECT_FALSE(clip.contains(POINT{45, 45}));  // under the sibling above
  ASSERT_TRUE(get_draw_target(outside, true, &t));
  // The child would reach 180 + 50 = 230, but the parent is only 200 wide.
  EXPECT_EQ(RectSet(t.clip).bounds().right, 200);  // cut to the parent
  ShowWindow(top, SW_HIDE);
  // With its top-level window hidden, a child still gets a target, but with an empty clip. Success
  // alone therefore does not mean there is something to draw on.
  ASSERT_TRUE(get_draw_target(upper, true, &t));
  EXPECT_TRUE(t.clip.empty());
}

TEST(UserPaint, DesktopDumpShowsWhatWasPainted) {
  HWND top = make_popup(10, 20, 100, 80);
  HWND child = make_child(top, 1, 20, 20, 30, 30);
  paints_solid(top, kRed);
  paints_solid(child, kBlue);
  // A window with no painting of its own shows its class brush.
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  // A class may give a system colour index plus one in place of a brush handle; the added one
  // keeps index 0 distinct from a null brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "Plain";
  RegisterClassA(&wc);
  HWND plain = CreateWindowExA(0, "Plain", "", WS_POPUP | WS_VISIBLE, 200, 20, 40, 40, nullptr, nullptr, nullptr, nullptr);
  // A shaped window shows only its shape.
  HWND shaped = make_popup(300, 20, 40, 40);
  paints_solid(shaped, kGreen);
  // The shape keeps the left 20 columns, screen x 300 to 319. The probe at 305 is thus green and
  // the one at 330 shows the desktop.
  norv::platform::user::set_window_shape(shaped, std::vector<RECT>{{0, 0, 20, 40}}, TRUE);
  ASSERT_NE(plain, nullptr);
  norv::desktop::run_until_idle();

  norv::desktop::Image desk = norv::desktop::capture_desktop();
  ASSERT_EQ(desk.width, 1024);
  ASSERT_EQ(desk.height, 768);
  struct Probe {
    int x, y;
    std::uint32_t rgb;
  };
  // Right and bottom edges are exclusive: the red window at x 10, 100 wide, ends with pixel 109,
  // and 110 is desktop. The blue child starts at 10 + 20, 20 + 20 and ends at (59,69).
  const Probe probes[] = {
      {0, 0, 0x3A6EA5},   {10, 20, kRed},   {109, 99, kRed},   {110, 20, 0x3A6EA5}, {30, 40, kBlue},
      {59, 69, kBlue},    {60, 70, kRed},   {220, 40, 0xD4D0C8}, {305, 30, kGreen},  {330, 30, 0x3A6EA5},
  };
  for (const Probe& p : probes) EXPECT_EQ(desk.at(p.x, p.y), p.rgb) << p.x << "," << p.y;

  auto path = norv::test::fresh_dir("dump") / "desktop.png";
  ASSERT_TRUE(norv::desktop::save_png(desk, path));
  norv::desktop::Image back;
  ASSERT_TRUE(norv::desktop::load_png(path, &back));
  EXPECT_EQ(back.pixels, desk.pixels);
  // ImageMagick reads the same picture.
  if (norv::test::have_tool("convert")) {
    std::string out;
    norv::test::run_tool({"convert", path.string(), "-format", "%[pixel:p{30,40}]", "info:"}, &out);
    EXPECT_NE(out.find("(0,0,255)"), std::string::npos) << out;
  }
  norv::desktop::Image one = norv::desktop::capture_window(top);
  ASSERT_EQ(one.width, 100);
  // A window capture has its origin at the window's corner, so the child covers 20 to 49 here.
  EXPECT_EQ(one.at(25, 25), kBlue);
  (void)child;
}

// The first touch of a fresh page costs a minor fault, so the difference between two readings
// tells how much new memory was touched. RUSAGE_THREAD leaves out the work of other threads.
long MinorFaultsOfThisThread() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

// A full-screen window that nothing draws into (a program's hidden main window, the window a
// DirectDraw play covers) is made and resized without a write over its pixels, yet shows white
// wherever it is shown; once drawn into, it keeps what was drawn when it grows.
TEST(UserPaint, AWindowNothingDrawsIntoWritesNoneOfItsPagesAndShowsWhite) {
  constexpr std::uint32_t kWhite = 0xFFFFFF;
  // At four bytes a pixel and 4096 bytes a page this is 768 pages. Writing every pixel would fault
  // on about that many, so the limit of half, 384, leaves room for the other costs of creating and
  // resizing.
  const long screen_pages = 1024L * 768 * 4 / 4096;
  const long before = MinorFaultsOfThisThread();
  HWND top = make_popup(0, 0, 400, 80, WS_POPUP);
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(SetWindowPos(top, HWND_NOTOPMOST, 0, 0, 1024, 768, SWP_HIDEWINDOW));
  const long faults = MinorFaultsOfThisThread() - before;
  EXPECT_LT(faults, screen_pages / 2) << "of " << screen_pages << " pages";

  // Shown, it paints nothing of its own.
  handlers()[top] = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    // Returning 1 says the background is erased, which keeps the default procedure from filling it
    // and drawing into the window.
    if (m == WM_ERASEBKGND) return 1;
    if (m == WM_PAINT) {
      ValidateRect(h, nullptr);
      return 0;
    }
    return DefWindowProcA(h, m, w, l);
  };
  ASSERT_TRUE(SetWindowPos(top, HWND_TOP, 0, 0, 200, 100, SWP_SHOWWINDOW));
  norv::desktop::run_until_idle();
  norv::desktop::Image shown = norv::desktop::capture_window(top);
  ASSERT_EQ(shown.width, 200);
  ASSERT_EQ(shown.height, 100);
  EXPECT_EQ(shown.pixels, std::vector<std::uint32_t>(200 * 100, kWhite));
  EXPECT_EQ(norv::desktop::capture_desktop().at(150, 50), kWhite);

  // Drawn into and then grown: what was drawn stays, the new part is white.
  InvalidateRect(top, nullptr, FALSE);
  paint_solid(top, kRed);
  ASSERT_TRUE(SetWindowPos(top, nullptr, 0, 0, 300, 100, SWP_NOMOVE | SWP_NOZORDER));
  norv::desktop::run_until_idle();
  norv::desktop::Image grown = norv::desktop::capture_window(top);
  ASSERT_EQ(grown.width, 300);
  // (199,99) is the last pixel of the old 200 by 100 area, and column 200 is the first one gained.
  EXPECT_EQ(grown.at(199, 99), kRed);
  EXPECT_EQ(grown.at(200, 0), kWhite);
  // Handlers are keyed by window handle, so a stale entry could apply to a later window given the
  // same value.
  handlers().erase(top);
  DestroyWindow(top);
}

// Comparing areas frees the tests from how a region is split into rectangles. The sum is right
// only if the rectangles do not overlap.
long area_of(const std::vector<RECT>& rects) {
  long area = 0;
  for (const RECT& r : rects) area += (r.right - r.left) * (r.bottom - r.top);
  return area;
}

// InvalidateRgn, ValidateRgn, RedrawWindow and the window region calls with GDI's own regions.
TEST(UserPaint, RegionCallsTakeGdiRegions) {
  HWND top = make_popup(0, 0, 100, 100);
  paints_solid(top, kRed);
  norv::desktop::run_until_idle();
  // Each call makes a new region that the caller must delete or hand over.
  auto l_shape = [] {
    HRGN l = CreateRectRgn(0, 0, 40, 10);
    HRGN foot = CreateRectRgn(0, 10, 10, 40);
    CombineRgn(l, l, foot, RGN_OR);
    DeleteObject(foot);
    return l;
  };
  HRGN invalid = l_shape();
  EXPECT_TRUE(InvalidateRgn(top, invalid, FALSE));
  EXPECT_EQ(area_of(update_of(top)), 40 * 10 + 10 * 30);
  HRGN corner = CreateRectRgn(0, 0, 10, 10);
  EXPECT_TRUE(ValidateRgn(top, corner));
  // The 10 by 10 corner comes off the horizontal arm, so the area falls from 700 to 600.
  EXPECT_EQ(area_of(update_of(top)), 30 * 10 + 10 * 30);
  DeleteObject(corner);
  // InvalidateRgn does not take over the region, so it is still the test's to delete.
  DeleteObject(invalid);

  received().clear();
  EXPECT_TRUE(RedrawWindow(top, nullptr, nullptr, RDW_UPDATENOW));  // paints what is pending, now
  EXPECT_EQ(messages_of(top, WM_PAINT).size(), 1u);
  EXPECT_TRUE(update_of(top).empty());
  RECT part{20, 20, 30, 30};
  EXPECT_TRUE(RedrawWindow(top, &part, nullptr, RDW_INVALIDATE | RDW_UPDATENOW));
  // The count includes the paint from the first RedrawWindow call, as the record was not cleared
  // in between.
  EXPECT_EQ(messages_of(top, WM_PAINT).size(), 2u);
  EXPECT_TRUE(RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE));
  EXPECT_FALSE(update_of(top).empty());
  EXPECT_TRUE(RedrawWindow(top, nullptr, nullptr, RDW_VALIDATE));
  EXPECT_TRUE(update_of(top).empty());

  // The window keeps the region it is given; GetWindowRgn copies it out.
  HRGN shape = l_shape();
  // On success the system owns the region, so shape must not be used or deleted afterwards; the
  // comparison below builds a fresh one.
  EXPECT_EQ(SetWindowRgn(top, shape, TRUE), 1);
  // GetWindowRgn copies into an existing region, so an empty one has to be made first.
  HRGN back = CreateRectRgn(0, 0, 0, 0);
  HRGN expected = l_shape();
  EXPECT_EQ(GetWindowRgn(top, back), COMPLEXREGION);
  EXPECT_TRUE(EqualRgn(back, expected));
  EXPECT_EQ(SetWindowRgn(top, nullptr, TRUE), 1);
  EXPECT_EQ(GetWindowRgn(top, back), 0);  // no region
  DeleteObject(back);
  DeleteObject(expected);
}

}  // namespace
