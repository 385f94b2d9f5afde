// Windows that record what they receive, for the USER tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "user/rect_set.h"
#include "display/window_surface.h"
#include "win/user.h"

namespace user_test {

// Every USER test runs on the virtual clock, chosen before anything reads it.
inline const bool g_virtual_clock = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

struct Received {
  HWND hwnd;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

inline std::vector<Received>& received() {
  static std::vector<Received> log;
  return log;
}

// Per-window reactions a test installs; the default is DefWindowProcA.
using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
inline std::map<HWND, Handler>& handlers() {
  static std::map<HWND, Handler> h;
  return h;
}

inline LRESULT CALLBACK recording_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  received().push_back({hwnd, message, wparam, lparam});
  if (auto it = handlers().find(hwnd); it != handlers().end() && it->second) {
    Handler h = it->second;
    return h(hwnd, message, wparam, lparam);
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

inline const char* register_recorder(UINT style = 0, const char* name = "Recorder") {
  WNDCLASSA wc{};
  wc.style = style;
  wc.lpfnWndProc = recording_proc;
  wc.cbWndExtra = 16;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = name;
  RegisterClassA(&wc);
  return name;
}

inline HWND make_popup(int x, int y, int w, int h, DWORD style = WS_POPUP | WS_VISIBLE) {
  return CreateWindowExA(0, register_recorder(), "popup", style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
}

inline HWND make_child(HWND parent, int id, int x, int y, int w, int h, DWORD style = WS_CHILD | WS_VISIBLE) {
  return CreateWindowExA(0, register_recorder(), "child", style, x, y, w, h, parent,
                         reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)), nullptr, nullptr);
}

// The messages of one kind a window got, in order.
inline std::vector<Received> messages_of(HWND hwnd, UINT message) {
  std::vector<Received> out;
  for (const Received& r : received())
    if (r.hwnd == hwnd && r.message == message) out.push_back(r);
  return out;
}

// The sequence of (window, message) pairs among the given messages.
inline std::vector<std::pair<HWND, UINT>> sequence(std::initializer_list<UINT> wanted) {
  std::vector<std::pair<HWND, UINT>> out;
  for (const Received& r : received())
    for (UINT m : wanted)
      if (r.message == m) out.emplace_back(r.hwnd, r.message);
  return out;
}

// Paints like a WM_PAINT handler that fills what needs painting with one colour, straight into the
// window's surface (the tests' own painter, without GDI). Returns the update rectangles it got.
inline std::vector<RECT> paint_solid(HWND hwnd, std::uint32_t rgb) {
  using namespace norv::platform::user;
  PaintRequest request;
  if (!begin_paint(hwnd, &request)) return {};
  DrawTarget target;
  if (get_draw_target(hwnd, true, &target)) {
    RectSet area;
    for (const RECT& r : request.update) area.add(rect_offset(r, target.origin.x, target.origin.y));
    area.intersect(RectSet(target.clip));
    for (const RECT& r : area.rects())
      for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) target.surface.pixels[y * target.surface.width + x] = rgb;
    surface_changed(target.top_level, area.bounds());
  }
  end_paint(hwnd);
  return request.update;
}

// A window whose WM_PAINT fills with `rgb`.
inline void paints_solid(HWND hwnd, std::uint32_t rgb) {
  handlers()[hwnd] = [rgb](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_PAINT) {
      paint_solid(h, rgb);
      return 0;
    }
    return DefWindowProcA(h, m, w, l);
  };
}

}  // namespace user_test
