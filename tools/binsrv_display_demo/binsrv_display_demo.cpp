// binsrv2's display window as the bin browser uses it: a flow layout of 40 cells (a coloured
// box and a number each) in a window, scrolled part of the way down, a tip with a drop shadow on
// a layer of its own, and a second top-level window over part of the display, all drawn through
// Update and WM_PAINT. Headless it writes OUT/headless.png, the layer's picture of its window;
// where a display is reachable (the SDL2 display under X) it also writes OUT/screen.png (import
// of the X root window) and fails when the screen does not show the desktop as the layer does.
//
//   binsrv_display_demo OUT
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "binsrv/display_window.h"
#include "binsrv/draw_surface.h"
#include "binsrv/flow_layout.h"
#include "binsrv/shadow_rects.h"
#include "com_object.h"
#include "com_session.h"
#include "norv/desktop_test.h"
#include "norv/screen_check.h"
#include "win/user.h"

namespace {

using toolkit::Held;

constexpr int kLeft = 60, kTop = 50, kWidth = 360, kHeight = 260;
constexpr int kCells = 40;
constexpr const char* kServer = "binsrv2.dll";

IDisplayView* g_view = nullptr;

LRESULT CALLBACK display_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    BeginPaint(hwnd, &paint);
    if (g_view != nullptr) {
      g_view->InvalidateRect(&paint.rcPaint);
      g_view->InvalidateWindowRect(&paint.rcPaint);
      g_view->Update();
    }
    EndPaint(hwnd, &paint);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

HWND make_window(const char* title, int x, int y, int width, int height) {
  return CreateWindowExA(0, "BinsrvDisplayDemo", title, WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr, nullptr,
                         nullptr, nullptr);
}

// What one cell shows: its box and its number, one group of two elements.
struct CellContent {
  BinRectRecord box;
  BinTextRecord number;
  std::string text;
  BinElementHeader headers[2];
  BinGroupRecord group;
};

// Pixels of the display window's area that differ between the screen and the layer's picture.
long compare(const norv::desktop::Image& screen, const norv::desktop::Image& layer) {
  long differing = 0;
  for (int y = kTop; y < kTop + kHeight && y < screen.height && y < layer.height; ++y)
    for (int x = kLeft; x < kLeft + kWidth && x < screen.width && x < layer.width; ++x) {
      if (screen.at(x, y) == layer.at(x, y)) continue;
      if (differing++ == 0)
        std::fprintf(stderr, "first difference at (%d,%d): screen %06X, layer %06X\n", x, y, screen.at(x, y),
                     layer.at(x, y));
    }
  return differing;
}

bool display_reachable() {
  const char* display = std::getenv("NORV_DISPLAY");
  return display != nullptr && std::string(display) == "sdl" && std::getenv("DISPLAY") != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: binsrv_display_demo OUT\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  toolkit::ComSession com;

  WNDCLASSA wc{};
  wc.lpfnWndProc = display_proc;
  wc.lpszClassName = "BinsrvDisplayDemo";
  RegisterClassA(&wc);
  HWND window = make_window("Bin", kLeft, kTop, kWidth, kHeight);
  Held<IDisplayWindow> binding;
  Held<IDisplayView> view;
  Held<IDrawSurface> draw;
  Held<IBitmapSurface> bitmap;
  Held<IFlowLayout> flow;
  if (window == nullptr ||
      FAILED(toolkit::CreateRegistering(CLSID_DisplayWindow, IID_IDisplayWindow, kServer, binding.out())) ||
      FAILED(binding.p->QueryInterface(IID_IDisplayView, view.out())) ||
      FAILED(toolkit::CreateRegistering(CLSID_DrawSurface, IID_IDrawSurface, kServer, draw.out())) ||
      FAILED(toolkit::CreateRegistering(CLSID_BitmapSurface, IID_IBitmapSurface, kServer, bitmap.out())) ||
      FAILED(toolkit::CreateRegistering(CLSID_FlowLayout, IID_IFlowLayout, kServer, flow.out()))) {
    std::fprintf(stderr, "cannot make binsrv2's objects\n");
    return 1;
  }
  if (HRESULT hr = binding.p->Initialize(window, 0, nullptr, 0, 0, 0); hr != S_OK) {
    std::fprintf(stderr, "Initialize failed: 0x%08X\n", static_cast<unsigned>(hr));
    return 1;
  }
  draw.p->Initialize(bitmap.p);
  g_view = view.p;

  // The font of the numbers.
  BYTE set[BIN_CHARACTER_CODES];
  draw.p->GetDefaultCharacterSet(set);
  BinGlyphFont* font = nullptr;
  if (FAILED(draw.p->CreateFont(&font, "Verdana", 11, 50, 0x202020FF, set))) {
    std::fprintf(stderr, "cannot make the font\n");
    return 1;
  }

  // The flow layout of 40 cells, wrapping in rows, scrolled 40 pixels down.
  const RECT area{0, 0, kWidth, kHeight};
  flow.p->Init(view.p, &area);
  const BinFlowMetrics metrics{BIN_METRICS_SPACING | BIN_METRICS_MARGINS, 4, 4, 4, 4, 6, 6, 6, 6, {}};
  flow.p->SetMetrics(&metrics);
  flow.p->SetFlags(BIN_FLOW_WRAP, 0);
  std::vector<CellContent> contents(kCells);
  for (int i = 0; i < kCells; ++i) {
    CellContent& c = contents[static_cast<std::size_t>(i)];
    const DWORD colour = 0x000000FFu | (static_cast<DWORD>(60 + i * 4) << 8) | (static_cast<DWORD>(200 - i * 3) << 16) |
                         (static_cast<DWORD>(90 + (i * 37) % 150) << 24);
    c.text = std::to_string(i + 1);
    c.box = {0, 0, 56, 40, colour};
    c.number = {6, 4, 40, 16, font, c.text.c_str()};
    c.headers[0] = {BIN_ELEMENT_RECTS, 1, &c.box};
    c.headers[1] = {BIN_ELEMENT_TEXTS, 1, &c.number};
    c.group = {0, 0, {}, 2, c.headers};
    IFlowCell* cell = nullptr;
    const BinCellBox box{0, 0, 56, 40};
    flow.p->AddCell(&cell, 56, 40, &box, 0, 0, static_cast<DWORD>(i));
    cell->SetContent(&c.group, 56, 40, &box);
  }
  flow.p->ScrollToClamped(0, -40);

  // The tip with its drop shadow, on a layer above the cells.
  const auto shadow = binsrv::BuildShadowRects(0, 0, 120, 28, 6, 6);
  const BinRectRecord tipBox{0, 0, 120, 28, 0xC0F0FFFF};
  const BinTextRecord tipText{6, 6, 110, 16, font, "A tip \xA9 1998"};
  const BinElementHeader tipHeaders[] = {{BIN_ELEMENT_GRADIENTS, 5, shadow.data()},
                                         {BIN_ELEMENT_RECTS, 1, &tipBox},
                                         {BIN_ELEMENT_TEXTS, 1, &tipText}};
  const BinGroupRecord tipGroup{0, 0, {}, 3, tipHeaders};
  const BinElementHeader tipElements{BIN_ELEMENT_GROUPS, 1, &tipGroup};
  Held<IDisplaySprite> tip;
  view.p->CreateSprite(0, &tip.p, 3, 150, 120, 126, 34, 0);
  tip.p->SetElements(&tipElements);

  // A second top-level window over the display's lower right corner.
  HWND cover = make_window("Cover", kLeft + kWidth - 90, kTop + kHeight - 70, 160, 120);

  const RECT whole{0, 0, kWidth, kHeight};
  view.p->InvalidateRect(&whole);
  view.p->InvalidateWindowRect(&whole);
  view.p->Update();
  norv::screen_check::dispatch_waiting_messages();

  const norv::desktop::Image headless = norv::desktop::capture_window(window);
  if (!norv::desktop::save_png(headless, folder / "headless.png")) {
    std::fprintf(stderr, "cannot write headless.png\n");
    return 1;
  }
  long differing = 0;
  if (display_reachable()) {
    // The screen catches up in its own time: screenshots until it shows the desktop as the
    // layer pictures it, or a busy machine's patience has run out.
    differing = -1;
    norv::screen_check::pump_messages_until([&] {
      const std::filesystem::path shot = folder / "screen.png";
      norv::desktop::Image screen;
      if (!norv::screen_check::screenshot(shot) || !norv::desktop::load_png(shot, &screen)) return false;
      differing = compare(screen, norv::desktop::capture_desktop());
      return differing == 0;
    });
    std::fprintf(stderr, "%ld differing pixels\n", differing);
  }

  g_view = nullptr;
  flow.p->Clear();
  draw.p->FreeFont(font);
  DestroyWindow(cover);
  DestroyWindow(window);
  return differing == 0 ? 0 : 1;
}
