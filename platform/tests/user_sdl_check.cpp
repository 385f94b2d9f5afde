// Opens windows on the SDL2 display (under Xvfb), paints them, takes a screenshot of the real X
// screen with ImageMagick's import and compares it with the layer's own composition of the
// desktop: both must show the same pixels where the windows are.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL.h>

#include <cstring>

#include "norv/desktop_test.h"
#include "win/memory.h"
#include "user/rect_set.h"
#include "user/window_surface.h"
#include "win/timing.h"
#include "win/user.h"

extern char** environ;

namespace {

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

LRESULT CALLBACK solid_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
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

void pump_for(DWORD milliseconds) {
  DWORD end = GetTickCount() + milliseconds;
  MSG msg;
  while (GetTickCount() < end) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(10);
  }
}

bool screenshot(const std::filesystem::path& file) {
  std::vector<std::string> args{"import", "-window", "root", file.string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, "import", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Counts differing pixels inside the windows; prints the first.
long compare(const norv::desktop::Image& real, const norv::desktop::Image& ours, const std::vector<RECT>& areas) {
  long differing = 0;
  for (const RECT& r : areas)
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        if (x >= real.width || y >= real.height) continue;
        if (real.at(x, y) == ours.at(x, y)) continue;
        if (differing++ == 0)
          std::fprintf(stderr, "first difference at (%d,%d): screen %06X, layer %06X\n", x, y, real.at(x, y), ours.at(x, y));
      }
  return differing;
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
  pump_for(100);
  char* desktop = SDL_GetClipboardText();
  bool out = desktop && std::strcmp(desktop, ours) == 0;
  if (!out) std::fprintf(stderr, "the desktop's clipboard holds \"%s\"\n", desktop ? desktop : "");
  SDL_free(desktop);
  SDL_SetClipboardText("from the desktop");
  pump_for(100);
  OpenClipboard(nullptr);
  EmptyClipboard();
  HANDLE got = GetClipboardData(CF_TEXT);
  std::string back = got ? static_cast<const char*>(GlobalLock(got)) : "";
  if (got) GlobalUnlock(got);
  CloseClipboard();
  if (back != "from the desktop") std::fprintf(stderr, "the layer read \"%s\" from the desktop\n", back.c_str());
  return out && back == "from the desktop";
}

int main(int argc, char** argv) {
  std::filesystem::path folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path();
  std::filesystem::create_directories(folder);
  WNDCLASSA wc{};
  wc.lpfnWndProc = solid_proc;
  wc.lpszClassName = "Solid";
  RegisterClassA(&wc);
  HWND a = make(nullptr, 40, 50, 200, 150, 0xFF0000);
  make(a, 20, 30, 60, 40, 0x0000FF);
  HWND b = make(nullptr, 300, 80, 120, 100, 0x00C000);
  make(b, 10, 10, 30, 30, 0xFFFF00);
  std::vector<RECT> areas;
  for (HWND h : {a, b}) {
    RECT r;
    GetWindowRect(h, &r);
    areas.push_back(r);
  }
  long differing = -1;
  for (int attempt = 0; attempt < 10 && differing != 0; ++attempt) {
    pump_for(300);
    auto shot = folder / "screen.png";
    if (!screenshot(shot)) {
      std::fprintf(stderr, "import failed\n");
      return 1;
    }
    norv::desktop::Image real;
    if (!norv::desktop::load_png(shot, &real)) {
      std::fprintf(stderr, "cannot read %s\n", shot.c_str());
      return 1;
    }
    norv::desktop::Image ours = norv::desktop::capture_desktop();
    differing = compare(real, ours, areas);
    norv::desktop::save_png(ours, folder / "layer.png");
  }
  std::fprintf(stderr, "%ld differing pixels\n", differing);
  bool clipboard = clipboard_round_trip();
  return differing == 0 && clipboard ? 0 : 1;
}
