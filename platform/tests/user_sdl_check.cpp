// Opens windows on the SDL2 display (under Xvfb), paints them, takes a screenshot of the real X
// screen with ImageMagick's import and compares it with the layer's own composition of the
// desktop and with what the same program drew on the headless display: all must show the same
// pixels where the windows are, the root window where a shaped window leaves a gap. Real clicks
// (xdotool) in and beside the shaped window's region reach the windows the region says; files
// dropped through SDL reach the window that accepts them. After a drag that held the capture,
// the pointer's moves still reach the window under it and a window that takes the capture then.
// Run with NORV_DISPLAY=headless, the program only saves its picture of the desktop. Arguments:
// the output folder, the headless picture, and "rectangular" for an X server without SHAPE.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <SDL.h>

#include "norv/desktop_test.h"
#include "norv/screen_check.h"
#include "user/desktop_compose.h"
#include "user/rect_set.h"
#include "display/window_surface.h"
#include "win/gdi.h"
#include "win/memory.h"
#include "win/shellapi.h"
#include "win/timing.h"
#include "win/user.h"


namespace {

using norv::screen_check::pump_messages_for;
using norv::screen_check::pump_messages_until;
using norv::run_program;
using norv::screen_check::screenshot;

using namespace norv::platform::user;

void paint_solid(HWND hwnd, std::uint32_t rgb) {
  PaintRequest request;
  if (!begin_paint(hwnd, &request)) return;
  DrawTarget target;
  if (get_draw_target(hwnd, true, &target)) {
    auto lock = draw_lock();
    RectSet area;
    for (const RECT& r : request.update) area.add(rect_offset(r, target.origin.x, target.origin.y));
    area.intersect(RectSet(target.clip));
    for (const RECT& r : area.rects())
      for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) target.surface.pixels[y * target.surface.width + x] = rgb;
    surface_changed(target.top_level, area.bounds());
  }
  end_paint(hwnd);
}

std::vector<HWND> g_clicked;  // the windows that got a click, in order
HWND g_dropped_on = nullptr;
std::vector<std::string> g_dropped;
std::map<HWND, int> g_moves;     // the moves each window got
HWND g_dragged = nullptr;        // takes the capture while a button is held on it, as a slider does

LRESULT CALLBACK solid_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_LBUTTONDOWN) g_clicked.push_back(hwnd);
  if (message == WM_MOUSEMOVE) ++g_moves[hwnd];
  if (message == WM_LBUTTONDOWN && hwnd == g_dragged) SetCapture(hwnd);
  if (message == WM_LBUTTONUP && hwnd == g_dragged && GetCapture() == hwnd) ReleaseCapture();
  if (message == WM_DROPFILES) {
    auto drop = reinterpret_cast<HDROP>(wparam);
    g_dropped_on = hwnd;
    for (UINT i = 0, count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0); i < count; ++i) {
      char name[MAX_PATH];
      DragQueryFileA(drop, i, name, sizeof name);
      g_dropped.push_back(name);
    }
    DragFinish(drop);
    return 0;
  }
  if (message == WM_PAINT) {
    paint_solid(hwnd, std::uint32_t(GetWindowLongPtrA(hwnd, GWL_USERDATA)));
    return 0;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

HWND make(HWND parent, int x, int y, int w, int h, std::uint32_t rgb) {
  DWORD style = parent ? WS_CHILD : WS_POPUP;
  HWND hwnd = CreateWindowExA(0, "Solid", "", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
  SetWindowLongPtrA(hwnd, GWL_USERDATA, LONG_PTR(rgb));
  ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}


// Counts differing pixels inside the windows' rectangles; prints the first. Where `ours` shows
// the desktop, the screen shows the X root window (black).
long compare(const norv::desktop::Image& real, const norv::desktop::Image& ours, const std::vector<RECT>& areas,
             const char* what) {
  long differing = 0;
  for (const RECT& r : areas)
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        if (x >= real.width || y >= real.height || x >= ours.width || y >= ours.height) continue;
        std::uint32_t expected = ours.at(x, y) == kDesktopBackground ? 0 : ours.at(x, y);
        if (real.at(x, y) == expected) continue;
        if (differing++ == 0)
          std::fprintf(stderr, "first difference at (%d,%d): screen %06X, %s %06X\n", x, y, real.at(x, y), what, expected);
      }
  return differing;
}

struct Scene {
  HWND a, b, shaped;
  std::vector<RECT> areas;
};

// Two windows with children, one partly under the first, and an L-shaped window whose gap lies partly over one of them and
// partly over nothing.
Scene make_scene(bool rectangular) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = solid_proc;
  wc.lpszClassName = "Solid";
  RegisterClassA(&wc);
  Scene scene{};
  scene.a = make(nullptr, 40, 50, 200, 150, 0xFF0000);
  make(scene.a, 20, 30, 60, 40, 0x0000FF);
  scene.b = make(nullptr, 300, 80, 120, 100, 0x00C000);
  make(scene.b, 10, 10, 30, 30, 0xFFFF00);
  // Made above the first window, then put below it: the screen must follow the layer's order.
  HWND over = make(nullptr, 200, 20, 100, 80, 0x808080);
  SetWindowPos(scene.a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  scene.shaped = make(nullptr, 390, 150, 120, 120, 0xFF00FF);
  HRGN shape = CreateRectRgn(60, 0, 120, 120);
  HRGN foot = CreateRectRgn(0, 60, 60, 120);
  CombineRgn(shape, shape, foot, RGN_OR);
  DeleteObject(foot);
  SetWindowRgn(scene.shaped, shape, TRUE);
  for (HWND h : {over, scene.a, scene.b, scene.shaped}) {
    RECT r;
    GetWindowRect(h, &r);
    scene.areas.push_back(r);
  }
  if (rectangular) {
    // Without shaped windows on the X server, the gap shows the window's own surface: only what
    // the region holds is compared.
    scene.areas.pop_back();
    scene.areas.push_back(RECT{450, 150, 510, 270});
    scene.areas.push_back(RECT{390, 210, 450, 270});
  }
  return scene;
}

// The window a real click at (x, y) reaches, or none. A second click on `probe` (at probe_x,
// probe_y) follows it: once that one has arrived, so has anything the first one did.
HWND real_click(int x, int y, HWND probe, int probe_x, int probe_y) {
  g_clicked.clear();
  if (!run_program({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1", "mousemove",
                    std::to_string(probe_x), std::to_string(probe_y), "click", "1"}))
    return nullptr;
  if (!pump_messages_until([&] { return !g_clicked.empty() && g_clicked.back() == probe; })) return nullptr;
  return g_clicked.size() >= 2 ? g_clicked.front() : nullptr;
}

// Files dropped from the desktop onto a window that accepts them, as SDL reports a drop: one
// event per file, then the end of the drop.
bool drop_round_trip(HWND target) {
  DragAcceptFiles(target, TRUE);
  if (!run_program({"xdotool", "mousemove", "200", "150"})) return false;
  pump_messages_for(200);
  SDL_Window* window = nullptr;
  for (Uint32 id = 1; id < 64 && !window; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id); w && SDL_GetWindowData(w, "hwnd") == target) window = w;
  if (!window) return false;
  for (const char* file : {"/tmp/first picture.bmp", "/tmp/second.png"}) {
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    e.drop.file = SDL_strdup(file);
    e.drop.windowID = SDL_GetWindowID(window);
    SDL_PushEvent(&e);
  }
  SDL_Event done{};
  done.type = SDL_DROPCOMPLETE;
  done.drop.windowID = SDL_GetWindowID(window);
  SDL_PushEvent(&done);
  pump_messages_until([] { return g_dropped.size() >= 2; });
  bool ok = g_dropped_on == target && g_dropped.size() == 2 && g_dropped[0].ends_with("first picture.bmp") &&
            g_dropped[1].ends_with("second.png");
  if (!ok) std::fprintf(stderr, "the drop reached %p with %zu files\n", static_cast<void*>(g_dropped_on), g_dropped.size());
  return ok;
}

// A bound for a busy machine on the waits for moves, which leaves the check time to say what
// it missed.
constexpr DWORD kMovesPatienceMs = 15'000;

// A drag on `dragged` that holds the capture, as a slider's knob is dragged; then the pointer
// moves over `other`, and over a window made afterwards that takes the capture, as a popup menu
// does: both must hear the moves.
bool moves_after_a_drag(HWND dragged, HWND other) {
  RECT from{}, over{};
  GetWindowRect(dragged, &from);
  GetWindowRect(other, &over);
  g_dragged = dragged;
  g_moves.clear();
  const int x = from.left + 10, y = from.top + 10;
  const bool dragged_ok =
      run_program({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "mousedown", "1", "mousemove",
                   std::to_string(x + 20), std::to_string(y + 5), "mousemove", std::to_string(x + 40),
                   std::to_string(y + 10), "mouseup", "1", "mousemove", std::to_string(x + 60), std::to_string(y + 10)}) &&
      pump_messages_until([&] { return GetCapture() == nullptr && g_moves[dragged] >= 2; }, kMovesPatienceMs);
  g_dragged = nullptr;
  if (!dragged_ok) {
    std::fprintf(stderr, "the drag was not seen: %d moves, capture %p\n", g_moves[dragged],
                 static_cast<void*>(GetCapture()));
    return false;
  }
  const auto moves_over = [](const RECT& r, HWND window) {
    g_moves.clear();
    for (int step = 0; step < 4; ++step)
      if (!run_program({"xdotool", "mousemove", std::to_string(r.left + 5 + 7 * step), std::to_string(r.top + 5 + 3 * step)}))
        return 0;
    pump_messages_until([&] { return g_moves[window] >= 2; }, kMovesPatienceMs);
    return g_moves[window];
  };
  const int plain = moves_over(over, other);
  HWND popup = make(nullptr, over.left, over.bottom + 10, 80, 60, 0x40E0D0);
  SetCapture(popup);
  RECT popup_rect{};
  GetWindowRect(popup, &popup_rect);
  const int captured = moves_over(popup_rect, popup);
  ReleaseCapture();
  DestroyWindow(popup);
  if (plain < 2 || captured < 2)
    std::fprintf(stderr, "after a drag: %d moves over a window, %d over a new window with the capture\n", plain,
                 captured);
  return plain >= 2 && captured >= 2;
}

}  // namespace

// Text put on the clipboard reaches the desktop's clipboard, and the desktop's text comes back
// when the process has none of its own.
bool clipboard_round_trip() {
  const char ours[] = "from the layer";
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof ours);
  std::memcpy(GlobalLock(block), ours, sizeof ours);
  GlobalUnlock(block);
  if (!OpenClipboard(nullptr) || !EmptyClipboard() || !SetClipboardData(CF_TEXT, block) || !CloseClipboard()) return false;
  std::string desktop;
  const bool out = pump_messages_until([&] {
    char* text = SDL_GetClipboardText();
    desktop = text ? text : "";
    SDL_free(text);
    return desktop == ours;
  });
  if (!out) std::fprintf(stderr, "the desktop's clipboard holds \"%s\"\n", desktop.c_str());
  SDL_SetClipboardText("from the desktop");
  std::string back;
  pump_messages_until([&] {
    OpenClipboard(nullptr);
    EmptyClipboard();
    HANDLE got = GetClipboardData(CF_TEXT);
    back = got ? static_cast<const char*>(GlobalLock(got)) : "";
    if (got) GlobalUnlock(got);
    CloseClipboard();
    return back == "from the desktop";
  });
  if (back != "from the desktop") std::fprintf(stderr, "the layer read \"%s\" from the desktop\n", back.c_str());
  return out && back == "from the desktop";
}

int main(int argc, char** argv) {
  std::filesystem::path folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path();
  std::filesystem::create_directories(folder);
  bool rectangular = argc > 3 && std::strcmp(argv[3], "rectangular") == 0;
  Scene scene = make_scene(rectangular);
  const char* backend = std::getenv("NORV_DISPLAY");
  if (backend && std::strcmp(backend, "headless") == 0) {
    norv::desktop::run_until_idle();
    return norv::desktop::save_png(norv::desktop::capture_desktop(), folder / "headless.png") ? 0 : 1;
  }
  norv::desktop::Image headless;
  if (argc > 2 && !norv::desktop::load_png(argv[2], &headless)) {
    std::fprintf(stderr, "cannot read the headless picture %s\n", argv[2]);
    return 1;
  }
  long differing = -1;
  bool no_screenshot = false;
  pump_messages_until([&] {
    auto shot = folder / "screen.png";
    norv::desktop::Image real;
    if (!screenshot(shot) || !norv::desktop::load_png(shot, &real)) return no_screenshot = true;
    norv::desktop::Image ours = norv::desktop::capture_desktop();
    differing = compare(real, ours, scene.areas, "layer");
    if (!headless.pixels.empty()) differing += compare(real, headless, scene.areas, "headless");
    norv::desktop::save_png(ours, folder / "layer.png");
    return differing == 0;
  });
  if (no_screenshot) {
    std::fprintf(stderr, "import failed or its picture cannot be read\n");
    return 1;
  }
  std::fprintf(stderr, "%ld differing pixels\n", differing);

  // Clicks follow the region: in the gap they reach the window beneath, or nobody.
  struct Click {
    int x, y;
    HWND expected;
  };
  const Click clicks[] = {{470, 200, scene.shaped}, {410, 230, scene.shaped}, {400, 160, scene.b}, {430, 200, nullptr}};
  bool hits = true;
  RECT probe_area;
  GetWindowRect(scene.a, &probe_area);
  for (const Click& c : clicks) {
    HWND got = real_click(c.x, c.y, scene.a, probe_area.left + 10, probe_area.top + 10);
    if (got != c.expected) {
      std::fprintf(stderr, "a click at (%d,%d) reached %p, not %p\n", c.x, c.y, static_cast<void*>(got),
                   static_cast<void*>(c.expected));
      hits = false;
    }
  }
  bool dropped = drop_round_trip(scene.a);
  bool clipboard = clipboard_round_trip();
  bool moves = moves_after_a_drag(scene.a, scene.b);
  return differing == 0 && hits && dropped && clipboard && moves ? 0 : 1;
}
