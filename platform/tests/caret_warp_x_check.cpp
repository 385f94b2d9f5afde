// The caret and SetCursorPos on the SDL2 display (under Xvfb), seen in screenshots of the real X
// screen: a solid and a grey caret invert a white window where they stand, and a warp puts the X
// pointer where it was asked while the window gets the mouse move there (it marks the point it is
// told, which the screenshot shows).
// Argument: a folder for the screenshots.
#include <X11/Xlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "norv/desktop_test.h"
#include "norv/screen_check.h"
#include "win/gdi.h"
#include "win/user.h"

namespace {

using norv::screen_check::pump_messages_for;

constexpr int kLeft = 100, kTop = 100;
POINT g_marked{-1, -1};

// White, with a red square where the last mouse move said the pointer is.
LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_MOUSEMOVE) {
    g_marked = POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    InvalidateRect(hwnd, nullptr, FALSE);
    return 0;
  }
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client{};
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (g_marked.x >= 0) {
      HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
      RECT mark{g_marked.x - 3, g_marked.y - 3, g_marked.x + 3, g_marked.y + 3};
      FillRect(dc, &mark, red);
      DeleteObject(red);
    }
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

// '#' black, '.' white, 'r' red, '?' anything else, for `width` x `height` screen pixels from (x, y).
std::string rows(const norv::desktop::Image& shot, int x, int y, int width, int height) {
  std::string out;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      std::uint32_t p = shot.at(x + column, y + row);
      out += p == 0 ? '#' : p == 0xFFFFFF ? '.' : p == 0xFF0000 ? 'r' : '?';
    }
    out += '/';
  }
  return out;
}

bool shows(const std::filesystem::path& file, int x, int y, int width, int height, const std::string& expected,
           const char* what) {
  norv::desktop::Image shot;
  if (!norv::screen_check::screenshot(file) || !norv::desktop::load_png(file, &shot)) {
    std::fprintf(stderr, "caret_warp_x_check: no screenshot for the %s\n", what);
    return false;
  }
  std::string seen = rows(shot, x, y, width, height);
  if (seen == expected) return true;
  std::fprintf(stderr, "caret_warp_x_check: the %s shows\n  %s\ninstead of\n  %s\n", what, seen.c_str(), expected.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: caret_warp_x_check FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  WNDCLASSA wc{};
  wc.lpfnWndProc = window_proc;
  wc.lpszClassName = "CaretAndWarp";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "CaretAndWarp", "", WS_POPUP, kLeft, kTop, 300, 200, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(window, SW_SHOW);
  pump_messages_for(500);
  bool ok = true;

  // A solid caret 3 x 4 at (40, 30), then a grey one there: every other pixel.
  CreateCaret(window, nullptr, 3, 4);
  SetCaretPos(40, 30);
  ShowCaret(window);
  pump_messages_for(300);
  ok &= shows(folder / "solid.png", kLeft + 40, kTop + 30, 4, 5, "###./###./###./###./..../", "solid caret");
  CreateCaret(window, reinterpret_cast<HBITMAP>(1), 3, 4);
  SetCaretPos(40, 30);
  ShowCaret(window);
  pump_messages_for(300);
  ok &= shows(folder / "grey.png", kLeft + 40, kTop + 30, 4, 5, "#.#./.#../#.#./.#../..../", "grey caret");
  DestroyCaret();

  // The warp: the X pointer goes there, and the window is told of the move.
  const POINT to{kLeft + 150, kTop + 120};
  SetCursorPos(to.x, to.y);
  pump_messages_for(500);
  Display* x = XOpenDisplay(nullptr);
  Window root = None, child = None;
  int root_x = -1, root_y = -1, wx = 0, wy = 0;
  unsigned int mask = 0;
  if (!x || !XQueryPointer(x, DefaultRootWindow(x), &root, &child, &root_x, &root_y, &wx, &wy, &mask)) {
    std::fprintf(stderr, "caret_warp_x_check: the X pointer cannot be read\n");
    ok = false;
  } else if (root_x != to.x || root_y != to.y) {
    std::fprintf(stderr, "caret_warp_x_check: the X pointer is at %d,%d, not %ld,%ld\n", root_x, root_y, long(to.x),
                 long(to.y));
    ok = false;
  }
  if (x) XCloseDisplay(x);
  if (g_marked.x != to.x - kLeft || g_marked.y != to.y - kTop) {
    std::fprintf(stderr, "caret_warp_x_check: the window heard of a move to %ld,%ld\n", long(g_marked.x), long(g_marked.y));
    ok = false;
  }
  ok &= shows(folder / "warp.png", to.x - 4, to.y - 4, 8, 8, "......../.rrrrrr./.rrrrrr./.rrrrrr./.rrrrrr./.rrrrrr./.rrrrrr./......../",
              "mark of the warp");
  DestroyWindow(window);
  return ok ? 0 : 1;
}
