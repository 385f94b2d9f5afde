// binsrv2's display window against cairo: a frame is every cell of a grid (a 24-bit picture and
// a translucent highlight over its lower part) composed into the back buffer and presented to
// the window (ours), or composited into an image surface (cairo). Both run in-process; ours
// includes the copy to the layer's window, cairo's has no window to copy to.
//
//   bench_binsrv_display [rounds]
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_counts.h"
#include "bench_support.h"
#include "binsrv/display_list.h"
#include "binsrv/display_window.h"
#include "frame/class_table.h"
#include "win/com.h"
#include "win/user.h"

namespace {

struct Grid {
  const char* name;
  int width, height;  // the area
  // The gap is also the margin before the first row and the first column.
  int cellWidth, cellHeight, gap;
};

struct Cell {
  int x, y;
};

// Keeps only cells that fit whole: with 80x60 cells and a gap of 4 in 546x116, x runs 4, 88 and on
// to 424 (508 + 80 passes 546) and y is 4 alone, so 6 cells. Cell size plus gap must be above
// zero, or the loops would not advance.
std::vector<Cell> cells_of(const Grid& g) {
  std::vector<Cell> cells;
  for (int y = g.gap; y + g.cellHeight <= g.height; y += g.cellHeight + g.gap)
    for (int x = g.gap; x + g.cellWidth <= g.width; x += g.cellWidth + g.gap) cells.push_back({x, y});
  return cells;
}

// Four bytes a pixel is what cairo's surface needs; our side strides the same bytes at three a
// pixel, so its picture takes up only the first three quarters. The i / 97 term keeps the pattern
// from repeating every 256 bytes.
std::vector<BYTE> picture(int width, int height) {
  std::vector<BYTE> bits(static_cast<std::size_t>(width * height * 4));
  for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<BYTE>(i * 7 + i / 97);
  return bits;
}

// Ours: one sprite per cell with a picture element and a highlight, the whole area redrawn.
double ours(const Grid& g, DWORD flags, int rounds, norv::bench::Usage& usage) {
  HWND window = CreateWindowExA(0, "BinsrvDisplayBench", "", WS_POPUP | WS_VISIBLE, 0, 0, g.width, g.height, nullptr,
                                nullptr, nullptr, nullptr);
  IDisplayView* view = nullptr;
  IDisplayWindow* binding = nullptr;
  binsrv::CreateObjectByClsid(CLSID_DisplayWindow, IID_IDisplayView, reinterpret_cast<void**>(&view));
  // A second interface with a reference of its own, so both pointers are released below.
  view->QueryInterface(IID_IDisplayWindow, reinterpret_cast<void**>(&binding));
  binding->Initialize(window, flags, nullptr, 0, 0, 0);
  const std::vector<Cell> cells = cells_of(g);
  std::vector<BYTE> bits = picture(g.cellWidth, g.cellHeight);
  // These records point at one another and at bits, so all of them stay in scope until the sprites
  // are released.
  const BinImageRecord image{0, 0, {1, static_cast<SHORT>(g.cellWidth), static_cast<SHORT>(g.cellHeight), bits.data(), g.cellWidth * 3}};
  // The colour reads red, green, blue, alpha: 0x3060C060 matches the 0x30, 0x60, 0xC0 at alpha
  // 0x60 that cairo is given.
  const BinRectRecord highlight{0, g.cellHeight / 2, g.cellWidth, g.cellHeight / 2, 0x3060C060};
  const BinRectRecord backdrop{0, 0, g.width, g.height, 0x404040FF};
  const BinElementHeader cellHeaders[] = {{BIN_ELEMENT_IMAGES, 1, &image}, {BIN_ELEMENT_RECTS, 1, &highlight}};
  const BinGroupRecord cellGroup{0, 0, {}, 2, cellHeaders};
  const BinElementHeader cellElements{BIN_ELEMENT_GROUPS, 1, &cellGroup};
  const BinElementHeader backdropElements{BIN_ELEMENT_RECTS, 1, &backdrop};
  std::vector<IDisplaySprite*> sprites;
  IDisplaySprite* back = nullptr;
  view->CreateSprite(0, &back, 0, 0, 0, g.width, g.height, BIN_SPRITE_OPAQUE);
  back->SetElements(&backdropElements);
  // The sprites share one element list, laid out from the cell's own corner; each sprite's
  // position places it.
  for (const Cell& c : cells) {
    IDisplaySprite* s = nullptr;
    view->CreateSprite(0, &s, 2, c.x, c.y, g.cellWidth, g.cellHeight, 0);
    s->SetElements(&cellElements);
    sprites.push_back(s);
  }
  const RECT all{0, 0, g.width, g.height};
  // Both invalidations are repeated inside the round so that Update has the whole area to do
  // again; set-up stays untimed.
  const double seconds = norv::bench::counted_best_seconds(rounds, [&] {
    view->InvalidateRect(&all);
    view->InvalidateWindowRect(&all);
    view->Update();
  }, usage);
  for (IDisplaySprite* s : sprites) s->Release();
  back->Release();
  binding->Release();
  view->Release();
  // Goes last, after the display object initialized on it is released.
  DestroyWindow(window);
  return seconds;
}

double with_cairo(const Grid& g, int rounds, norv::bench::Usage& usage) {
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, g.width, g.height);
  std::vector<BYTE> bits = picture(g.cellWidth, g.cellHeight);
  // The surface uses bits in place, so bits must outlive it.
  cairo_surface_t* cell = cairo_image_surface_create_for_data(bits.data(), CAIRO_FORMAT_RGB24, g.cellWidth,
                                                              g.cellHeight, g.cellWidth * 4);
  const std::vector<Cell> cells = cells_of(g);
  cairo_t* cr = cairo_create(target);
  const double seconds = norv::bench::counted_best_seconds(rounds, [&] {
    cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
    cairo_paint(cr);
    for (const Cell& c : cells) {
      // The offset moves the picture's corner to the cell; without it, a cell at x = 88 would lie
      // past the 80-pixel picture and draw nothing.
      cairo_set_source_surface(cr, cell, c.x, c.y);
      cairo_rectangle(cr, c.x, c.y, g.cellWidth, g.cellHeight);
      cairo_fill(cr);
      cairo_set_source_rgba(cr, 0x30 / 255.0, 0x60 / 255.0, 0xC0 / 255.0, 0x60 / 255.0);
      cairo_rectangle(cr, c.x, c.y + g.cellHeight / 2, g.cellWidth, g.cellHeight / 2);
      cairo_fill(cr);
    }
    // Any drawing still pending counts in the round.
    cairo_surface_flush(target);
  }, usage);
  cairo_destroy(cr);
  cairo_surface_destroy(cell);
  cairo_surface_destroy(target);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  CoInitialize(nullptr);
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "BinsrvDisplayBench";
  RegisterClassA(&wc);
  norv::bench::print_timing(
      "both in-process, best of the rounds; ours composes and presents to the window, cairo composes; faults a round "
      "and the process's peak memory beside");
  const Grid grids[] = {{"pad strip 546x116", 546, 116, 80, 60, 4}, {"area 640x480 of 64x48 cells", 640, 480, 64, 48, 0}};
  for (const Grid& g : grids) {
    norv::bench::Usage cairo_usage, our_usage;
    // Cairo runs once a grid and serves both flag settings. Peak memory is the process's
    // high-water mark, so each figure includes whatever ran before it.
    const double cairoSeconds = with_cairo(g, rounds, cairo_usage);
    for (const DWORD flags : {DWORD{0}, BIN_DISPLAY_TILED}) {
      const double oursSeconds = ours(g, flags, rounds, our_usage);
      // This ratio is cairo's time over ours, so 3 ms against our 2 ms prints 1.50 and higher
      // favours ours; the usage rows below divide the other way.
      std::printf("%-30s %-8s ours %7.3f ms  cairo %7.3f ms  ratio %.2f\n", g.name, flags != 0 ? "tiled" : "untiled",
                  oursSeconds * 1e3, cairoSeconds * 1e3, cairoSeconds / oursSeconds);
      norv::bench::print_usage("ours", our_usage, "cairo", cairo_usage);
    }
  }
  CoUninitialize();
  return 0;
}
