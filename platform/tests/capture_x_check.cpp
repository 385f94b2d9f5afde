// A drag that a window follows with a picture of its own, on the SDL2 display of a real X server
// (under Xvfb), with xdotool's pointer: the window under the press captures the mouse, its first
// move shows a small popup (without activating it) centred on the pointer, and every later move
// places the popup there again. Each move of the drag reaches the capturing window, the popup
// stands on the screen under the pointer, over the window, and the release comes where the drag
// ends; a second drag, with the popup made before, behaves the same.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "norv/run_program.h"
#include "norv/screen_check.h"
#include "win/gdi.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

namespace fs = std::filesystem;
using norv::run_program;
using norv::screen_check::pump_messages_until;

constexpr RECT kBase{100, 100, 600, 400};
constexpr int kFollowerWidth = 80, kFollowerHeight = 60;

HWND g_follower = nullptr;
std::vector<POINT> g_moves;  // screen points of the captured moves of the drag going on
bool g_down = false;
std::optional<POINT> g_released;

POINT ScreenPoint(HWND hwnd, LPARAM lparam) {
  POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  ClientToScreen(hwnd, &p);
  return p;
}

LRESULT CALLBACK SolidProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    HBRUSH brush = CreateSolidBrush(COLORREF(GetWindowLongPtrA(hwnd, GWL_USERDATA)));
    RECT whole{};
    GetClientRect(hwnd, &whole);
    FillRect(dc, &whole, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &paint);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

// The window the drags start on: it captures the mouse and moves the follower with it.
LRESULT CALLBACK BaseProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_LBUTTONDOWN:
      SetCapture(hwnd);
      g_down = true;
      g_moves.clear();
      g_released.reset();
      return 0;
    case WM_MOUSEMOVE:
      if (g_down && GetCapture() == hwnd) {
        const POINT p = ScreenPoint(hwnd, lparam);
        g_moves.push_back(p);
        SetWindowPos(g_follower, nullptr, p.x - kFollowerWidth / 2, p.y - kFollowerHeight / 2, kFollowerWidth,
                     kFollowerHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        if (g_moves.size() == 1) ShowWindow(g_follower, SW_SHOWNOACTIVATE);
      }
      return 0;
    case WM_LBUTTONUP:
      if (g_down) {
        g_down = false;
        g_released = ScreenPoint(hwnd, lparam);
        ShowWindow(g_follower, SW_HIDE);
        ReleaseCapture();
      }
      return 0;
    default:
      return SolidProc(hwnd, message, wparam, lparam);
  }
}

HWND Make(const char* class_name, const RECT& r, COLORREF colour, DWORD ex_style) {
  HWND hwnd = CreateWindowExA(ex_style, class_name, "capture check", WS_POPUP, r.left, r.top, r.right - r.left,
                              r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
  SetWindowLongPtrA(hwnd, GWL_USERDATA, LONG_PTR(colour));
  return hwnd;
}

bool Xdotool(const std::vector<std::string>& words) {
  std::vector<std::string> command{"xdotool"};
  command.insert(command.end(), words.begin(), words.end());
  return run_program(command);
}

// One drag from (x0, y0) in steps of (dx, dy); each move is waited for before the next is made,
// as a hand makes them one after the other. False (with the reason) when the drag loses its way.
bool Drag(int x0, int y0, int dx, int dy, int steps, const fs::path& shot) {
  if (!Xdotool({"mousemove", "--sync", std::to_string(x0), std::to_string(y0), "mousedown", "1"}) ||
      !pump_messages_until([] { return g_down; })) {
    std::fprintf(stderr, "the press did not reach the window\n");
    return false;
  }
  int x = x0, y = y0;
  for (int step = 1; step <= steps; ++step) {
    x += dx, y += dy;
    Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)});
    if (!pump_messages_until([&] { return !g_moves.empty() && g_moves.back().x == x && g_moves.back().y == y; })) {
      std::fprintf(stderr, "move %d of the drag, to (%d,%d), never reached the capturing window (%zu moves came)\n",
                   step, x, y, g_moves.size());
      Xdotool({"mouseup", "1"});
      return false;
    }
  }
  // The popup stands under the pointer, over the window the drag started on.
  const RECT under{x - kFollowerWidth / 4, y - kFollowerHeight / 4, x + kFollowerWidth / 4, y + kFollowerHeight / 4};
  double share = -1;
  pump_messages_until([&] {
    share = norv::screen_check::screenshot(shot) ? norv::screen_check::share_of_colour(shot, "#FF8000", under) : -1;
    return share > 0.99;
  });
  if (share <= 0.99) {
    std::fprintf(stderr, "the popup is not under the pointer at (%d,%d): %.2f of the place shows it (%s)\n", x, y,
                 share, shot.c_str());
    Xdotool({"mouseup", "1"});
    return false;
  }
  Xdotool({"mouseup", "1"});
  if (!pump_messages_until([] { return g_released.has_value(); }) || g_released->x != x || g_released->y != y) {
    std::fprintf(stderr, "the release did not reach the window where the drag ended\n");
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder = argc > 1 ? argv[1] : fs::temp_directory_path() / "capture_x_check";
  fs::create_directories(folder);
  WNDCLASSA solid{};
  solid.lpfnWndProc = SolidProc;
  solid.lpszClassName = "Solid";
  RegisterClassA(&solid);
  WNDCLASSA base_class = solid;
  base_class.lpfnWndProc = BaseProc;
  base_class.lpszClassName = "Base";
  RegisterClassA(&base_class);
  HWND base = Make("Base", kBase, RGB(0, 64, 160), 0);
  g_follower = Make("Solid", RECT{0, 0, kFollowerWidth, kFollowerHeight}, RGB(255, 128, 0),
                    WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
  ShowWindow(base, SW_SHOW);
  SetForegroundWindow(base);
  if (!norv::screen_check::wait_for_own_window()) {
    std::fprintf(stderr, "the window never came on the X screen\n");
    return 1;
  }
  // The first drag makes the popup's X window under the pointer, the second shows it again.
  const bool first = Drag(150, 150, 30, 12, 10, folder / "first.png");
  const bool second = first && Drag(520, 360, -25, -15, 10, folder / "second.png");
  DestroyWindow(g_follower);
  DestroyWindow(base);
  if (!first || !second) return 1;
  std::puts("capture_x_check: both drags reached the capturing window to their ends, the popup under the pointer");
  return 0;
}
