// DCs on windows: drawing lands in the window's surface, painting erases with the class brush
// and limits drawing to the update region, scrolling reports what it uncovered.
#include <gtest/gtest.h>

#include "norv/desktop_test.h"
#include "win/gdi.h"
#include "win/user.h"

namespace {

// Written by paint_proc and read by the painting test. Both are globals because a window procedure
// has no other channel back to the test, and they keep their values until the next WM_PAINT.
int g_paints = 0;
RECT g_paint_rect{};

LRESULT CALLBACK paint_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    g_paint_rect = ps.rcPaint;
    ++g_paints;
    // Drawing over the whole client area only reaches the update region.
    RECT all{0, 0, 1000, 1000};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // BeginPaint has already validated the update region, and EndPaint releases its DC, so no
    // further WM_PAINT follows until something is invalidated again.
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

HWND make_window(const char* cls, WNDPROC proc, int w, int h) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = cls;
  // A class background may be a system colour index plus one instead of a brush handle; the one
  // keeps index 0 distinct from a null brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
  // Registering a name twice fails and leaves the first procedure in place, so each test passes a
  // class name of its own.
  RegisterClassA(&wc);
  return CreateWindowExA(0, cls, "", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr, nullptr, nullptr);
}

TEST(GdiWindow, ClientDcDrawsIntoTheWindowSurface) {
  HWND hwnd = make_window("GdiDraw", DefWindowProcA, 40, 30);
  ASSERT_NE(hwnd, nullptr);
  norv::desktop::run_until_idle();
  HDC dc = GetDC(hwnd);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  // Erased with the class's system colour brush.
  EXPECT_EQ(GetPixel(dc, 5, 5), GetSysColor(COLOR_WINDOW));
  RECT r{10, 10, 20, 15};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(GetPixel(dc, 10, 10), RGB(0, 0, 0));
  EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
  auto image = norv::desktop::capture_window(hwnd);
  EXPECT_EQ(image.at(12, 12), 0u);
  COLORREF window = GetSysColor(COLOR_WINDOW);
  // A COLORREF holds red in its low byte, while the captured pixel holds it in bits 16 to 23, so
  // the channels are reordered before comparing.
  EXPECT_EQ(image.at(25, 12), (std::uint32_t(GetRValue(window)) << 16) | (std::uint32_t(GetGValue(window)) << 8) |
                                  GetBValue(window));
  EXPECT_EQ(GetDC(reinterpret_cast<HWND>(0x1234)), nullptr);
  DestroyWindow(hwnd);
}

TEST(GdiWindow, PaintingIsLimitedToTheUpdateRegion) {
  HWND hwnd = make_window("GdiPaint", paint_proc, 40, 30);
  norv::desktop::run_until_idle();
  ASSERT_GE(g_paints, 1);
  HDC dc = GetDC(hwnd);
  RECT all{0, 0, 40, 30};
  // White put down outside WM_PAINT, so black found afterwards can only come from paint_proc.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  RECT part{5, 5, 10, 10};
  InvalidateRect(hwnd, &part, FALSE);
  // Sends WM_PAINT before returning, so g_paint_rect and the pixels can be checked without running
  // the message loop.
  UpdateWindow(hwnd);
  EXPECT_EQ(g_paint_rect.left, 5);
  EXPECT_EQ(g_paint_rect.bottom, 10);
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 9, 9), RGB(0, 0, 0));
  // Right and bottom edges are exclusive: the rectangle 5 to 10 paints pixels 5 to 9, and 10 stays
  // white.
  EXPECT_EQ(GetPixel(dc, 10, 10), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 4, 5), RGB(255, 255, 255));
  ReleaseDC(hwnd, dc);
  DestroyWindow(hwnd);
}

TEST(GdiWindow, ScrollWindowExInvalidatesWhatItUncovers) {
  HWND hwnd = make_window("GdiScroll", DefWindowProcA, 20, 20);
  norv::desktop::run_until_idle();
  HDC dc = GetDC(hwnd);
  RECT top{0, 0, 20, 1};
  FillRect(dc, &top, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // ScrollWindowEx fills in an existing region, so an empty one is created first.
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  // Moving all 20 rows down by 5 uncovers rows 0 to 4 at full width, a single rectangle, hence
  // SIMPLEREGION.
  EXPECT_EQ(ScrollWindowEx(hwnd, 0, 5, nullptr, nullptr, update, nullptr, SW_INVALIDATE), SIMPLEREGION);
  RECT box{};
  GetRgnBox(update, &box);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.bottom, 5);
  EXPECT_EQ(box.right, 20);
  EXPECT_EQ(GetPixel(dc, 3, 5), RGB(0, 0, 0));  // the black row moved down
  RECT pending{};
  EXPECT_TRUE(GetUpdateRect(hwnd, &pending, FALSE));
  EXPECT_EQ(pending.bottom, 5);
  ReleaseDC(hwnd, dc);
  DeleteObject(update);
  DestroyWindow(hwnd);
}

}  // namespace
