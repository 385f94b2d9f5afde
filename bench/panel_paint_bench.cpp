// Times the panel window's painting on the headless desktop: a 1024 x 768 panel whose 800 x 600
// background is stretched to the window, with 40 children (the control tests' disc control) in
// rows. Three jobs:
//   full repaint   the whole window painted again after something drew over all of it (as a
//                  window dragged across it does): every pixel of the window's picture comes back
//                  from the panel's kept composition, which the first round checks against a
//                  capture of the window; beside pixman copying a kept frame of the same size
//                  onto a 32-bit surface;
//   hover repaint  one child painted again (what its hover highlight costs), beside pixman
//                  compositing that child's rectangle (the background and its face);
//   resize step    one step of an edge drag: the window one pixel wider or narrower, its shape
//                  applied, the children arranged, the background composed again and painted,
//                  beside pixman composing the stretched background (its four blocks and the
//                  repeated gaps) and every child's 32-bit face over it.
// Times are the best of the rounds; the targets are a full repaint under 16 ms and within 3x of
// pixman, and a hover repaint under 2 ms.
//
//   bench_panel_paint [--rounds N] [--size WxH] [--children N]
#include <pixman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_counts.h"
#include "bench_support.h"
#include "control_fixture.h"
#include "ctlkit/classes.h"
#include "norv/desktop_test.h"
#include "panel/norv_panel.h"
#include "pixvert/ids.h"
#include "pixvert/image.h"
#include "win/com.h"
#include "win/gdi.h"
#include "win/module.h"
#include "win/user_constants.h"

namespace {

using norv::bench::best_seconds;

struct Options {
  int rounds = 20;
  int width = 1024;
  int height = 768;
  int children = 40;
};

void report(const char* what, double ours, double pixman, const char* target) {
  std::printf("%-16s %9.3f ms   pixman %8.3f ms   ratio %6.2f   %s\n", what, ours * 1e3, pixman * 1e3, ours / pixman,
              target);
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "bench_panel_paint: %s\n", what);
  std::exit(1);
}

LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_ERASEBKGND) return 1;
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

std::uint32_t BackgroundPixel(int x, int y) {
  return 0xFF000000u | std::uint32_t((x * 3) & 0xFF) << 16 | std::uint32_t((y * 5) & 0xFF) << 8 |
         std::uint32_t((x + y) & 0xFF);
}

// The background as a picture of the picture library (rows bottom-up, 24 bits).
IPixvertImage* MakeBackground(int width, int height) {
  IPixvertImage* picture = nullptr;
  SNorvBitMap* map = nullptr;
  if (FAILED(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage,
                              reinterpret_cast<void**>(&picture))) ||
      FAILED(picture->Create(width, height, ctlkit::kBitmapRgb24)) || FAILED(picture->GetSNorvBitMap(&map)))
    fail("cannot make the background picture");
  Dib pixels(reinterpret_cast<BITMAPINFO*>(map->header), map->bits);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = BackgroundPixel(x, y);
      BYTE* p = pixels.Row(y) + 3 * x;
      p[0] = BYTE(c), p[1] = BYTE(c >> 8), p[2] = BYTE(c >> 16);
    }
  return picture;
}

// pixman's side: the same background and a 32-bit face of each child's size.
class PixmanScene {
 public:
  PixmanScene(int width, int height, int picture_width, int picture_height, std::vector<RECT> children)
      : width_(width), height_(height), children_(std::move(children)) {
    background_pixels_.resize(std::size_t(picture_width) * std::size_t(picture_height));
    for (int y = 0; y < picture_height; ++y)
      for (int x = 0; x < picture_width; ++x) background_pixels_[std::size_t(y) * std::size_t(picture_width) + std::size_t(x)] = BackgroundPixel(x, y);
    background_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, picture_width, picture_height, background_pixels_.data(),
                                           picture_width * 4);
    composite_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, nullptr, width * 4);
    target_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, nullptr, width * 4);
    window_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, nullptr, width * 4);
    for (const RECT& r : children_) faces_.push_back(MakeFace(int(r.right - r.left), int(r.bottom - r.top)));
    Compose();
  }
  ~PixmanScene() {
    for (pixman_image_t* face : faces_) pixman_image_unref(face);
    pixman_image_unref(window_);
    pixman_image_unref(target_);
    pixman_image_unref(composite_);
    pixman_image_unref(background_);
  }
  PixmanScene(const PixmanScene&) = delete;
  PixmanScene& operator=(const PixmanScene&) = delete;

  // The stretched background: four blocks and the repeated column and row between them.
  void Compose() {
    const int pw = pixman_image_get_width(background_), ph = pixman_image_get_height(background_);
    const int sx = pw / 2, sy = ph / 2, dx = std::max(0, width_ - pw), dy = std::max(0, height_ - ph);
    auto copy = [&](pixman_image_t* source, int from_x, int from_y, int to_x, int to_y, int w, int h) {
      if (w > 0 && h > 0) pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, composite_, from_x, from_y, 0, 0, to_x, to_y, w, h);
    };
    copy(background_, 0, 0, 0, 0, sx, sy);
    copy(background_, sx, 0, sx + dx, 0, width_ - sx - dx, sy);
    copy(background_, 0, sy, 0, sy + dy, sx, height_ - sy - dy);
    copy(background_, sx, sy, sx + dx, sy + dy, width_ - sx - dx, height_ - sy - dy);
    // The gaps: the column before the stretch column and the row above the stretch row, each a
    // one-pixel view of the composite repeated over its gap.
    std::uint32_t* bits = pixman_image_get_data(composite_);
    if (dx > 0 && sx > 0) Repeat(bits + (sx - 1), 1, height_, sx, 0, dx, height_);
    if (dy > 0 && sy > 0) Repeat(bits + std::size_t(sy - 1) * std::size_t(width_), width_, 1, 0, sy, width_, dy);
  }
  // The area's background, then every child over it.
  void Paint(const RECT& area) {
    pixman_image_composite32(PIXMAN_OP_SRC, composite_, nullptr, target_, int(area.left), int(area.top), 0, 0,
                             int(area.left), int(area.top), int(area.right - area.left), int(area.bottom - area.top));
    for (std::size_t i = 0; i < children_.size(); ++i) {
      RECT overlap{};
      if (!IntersectRect(&overlap, &children_[i], &area)) continue;
      pixman_image_composite32(PIXMAN_OP_OVER, faces_[i], nullptr, target_, int(overlap.left - children_[i].left),
                               int(overlap.top - children_[i].top), 0, 0, int(overlap.left), int(overlap.top),
                               int(overlap.right - overlap.left), int(overlap.bottom - overlap.top));
    }
  }
  const RECT& child(std::size_t i) const { return children_[i]; }
  // The whole composed frame, kept, copied onto the window's surface.
  void CopyKeptFrame() {
    pixman_image_composite32(PIXMAN_OP_SRC, target_, nullptr, window_, 0, 0, 0, 0, 0, 0, width_, height_);
  }

 private:
  void Repeat(std::uint32_t* first, int w, int h, int x, int y, int gap_width, int gap_height) {
    pixman_image_t* view = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, first, width_ * 4);
    pixman_image_set_repeat(view, PIXMAN_REPEAT_NORMAL);
    pixman_image_composite32(PIXMAN_OP_SRC, view, nullptr, composite_, 0, 0, 0, 0, x, y, gap_width, gap_height);
    pixman_image_unref(view);
  }

  // A premultiplied disc, as the children's faces are.
  static pixman_image_t* MakeFace(int w, int h) {
    pixman_image_t* face = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, nullptr, w * 4);
    auto* bits = pixman_image_get_data(face);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int cx = 2 * x - w, cy = 2 * y - h;
        const bool inside = cx * cx + cy * cy < w * h;
        bits[y * w + x] = inside ? 0xC0203090u : 0;
      }
    return face;
  }

  int width_, height_;
  std::vector<RECT> children_;
  std::vector<std::uint32_t> background_pixels_;
  pixman_image_t* background_ = nullptr;
  pixman_image_t* composite_ = nullptr;
  pixman_image_t* target_ = nullptr;
  pixman_image_t* window_ = nullptr;
  std::vector<pixman_image_t*> faces_;
};

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--rounds") {
      o.rounds = std::max(1, std::atoi(argv[i + 1]));
    } else if (name == "--children") {
      o.children = std::max(1, std::atoi(argv[i + 1]));
    } else if (name == "--size" && std::sscanf(argv[i + 1], "%dx%d", &o.width, &o.height) == 2) {
    } else {
      fail("usage: bench_panel_paint [--rounds N] [--size WxH] [--children N]");
    }
  }
  if (o.width < 64 || o.height < 64) fail("the panel is at least 64 x 64");
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  norv::bench::print_timing(
      "both sides in-process, best of the rounds; ours on the headless desktop, into the window's picture");
  const Options o = ParseOptions(argc, argv);
  if (FAILED(CoInitialize(nullptr))) fail("no COM");
  HMODULE library = LoadLibraryA(NORV_PICTURE_LIBRARY);
  auto register_server =
      library != nullptr ? reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(library, "DllRegisterServer")) : nullptr;
  if (register_server == nullptr || register_server() != S_OK) fail("cannot register the picture library");

  WNDCLASSA wc{};
  wc.lpfnWndProc = HostProc;
  wc.lpszClassName = "PanelBenchHost";
  if (RegisterClassA(&wc) == 0 || !ctlkit::RegisterControlWindowClass(nullptr)) fail("no window classes");
  HWND host = CreateWindowExA(0, "PanelBenchHost", "", WS_POPUP | WS_VISIBLE, 0, 0, o.width, o.height, nullptr,
                              nullptr, nullptr, nullptr);
  INorvPanel* made = nullptr;
  ctlkit::CreateObjectByClass(CLSID_NorvPanel, IID_INorvPanel, reinterpret_cast<void**>(&made));
  if (host == nullptr || made == nullptr) fail("cannot make the panel");
  auto* panel = static_cast<ctlkit::NorvPanel*>(made);
  panel->properties().sizingBorder = 8;
  std::vector<control_test::TestControl*> children;
  for (int i = 0; i < o.children; ++i) {
    children.push_back(control_test::TestControl::Make());
    panel->AddControl(children.back(), 0);
  }
  const int picture_width = o.width * 25 / 32, picture_height = o.height * 25 / 32;
  IPixvertImage* background = MakeBackground(picture_width, picture_height);
  if (panel->PutInWindow(host, nullptr) != S_OK || panel->SetBackground(background) != S_OK) fail("no panel in the window");
  norv::desktop::run_until_idle();

  std::vector<RECT> rectangles;
  for (control_test::TestControl* child : children) {
    RECT r{};
    GetWindowRect(child->window(), &r);
    rectangles.push_back(r);  // the host sits at the screen's origin
  }
  PixmanScene scene(o.width, o.height, picture_width, picture_height, rectangles);
  const RECT whole{0, 0, o.width, o.height};

  // Before each full repaint, untimed, the whole window is drawn over through a DC of its own,
  // as a window moved across it would: the repaint must bring every pixel back.
  const norv::desktop::Image painted = norv::desktop::capture_window(host);
  const auto draw_over = [&] {
    HDC dc = GetDC(host);
    PatBlt(dc, 0, 0, o.width, o.height, BLACKNESS);
    ReleaseDC(host, dc);
  };
  double full = 1e30;
  for (int round = 0; round < o.rounds; ++round) {
    draw_over();
    full = std::min(full, best_seconds(1, [&] {
      RedrawWindow(host, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      norv::desktop::run_until_idle();
    }));
    if (round == 0 && norv::desktop::capture_window(host).pixels != painted.pixels)
      fail("the full repaint did not bring back every pixel of the window");
  }
  // One more repaint, for its faults.
  draw_over();
  const norv::bench::Usage full_usage = norv::bench::count_in_process([&] {
    RedrawWindow(host, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    norv::desktop::run_until_idle();
  });
  norv::bench::Usage full_pixman_usage, hover_usage, hover_pixman_usage, resize_usage, resize_pixman_usage;
  scene.Paint(whole);
  const double full_pixman =
      norv::bench::counted_best_seconds(o.rounds, [&] { scene.CopyKeptFrame(); }, full_pixman_usage);

  control_test::TestControl* hovered = children[children.size() / 2];
  const double hover = norv::bench::counted_best_seconds(o.rounds, [&] {
    hovered->Invalidate(nullptr, TRUE);
    norv::desktop::run_until_idle();
  }, hover_usage);
  const double hover_pixman = norv::bench::counted_best_seconds(
      o.rounds, [&] { scene.Paint(scene.child(children.size() / 2)); }, hover_pixman_usage);

  // A press on the right edge starts the drag; each step moves the edge a pixel in or out.
  const POINT edge{o.width - 2, o.height / 2};
  norv::desktop::mouse_down(edge.x, edge.y);
  norv::desktop::run_until_idle();
  if (GetCapture() != host) fail("the edge drag did not start");
  int step = 0;
  const double resize = norv::bench::counted_best_seconds(o.rounds, [&] {
    SendMessageA(host, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(edge.x - (++step % 2), edge.y));
    norv::desktop::run_until_idle();
  }, resize_usage);
  norv::desktop::mouse_up(edge.x, edge.y);
  norv::desktop::run_until_idle();
  const double resize_pixman = norv::bench::counted_best_seconds(o.rounds, [&] {
    scene.Compose();
    scene.Paint(whole);
  }, resize_pixman_usage);

  report("full repaint", full, full_pixman, full < 0.016 && full < 3 * full_pixman ? "(target met)" : "(target: < 16 ms, < 3x)");
  norv::bench::print_usage("ours", full_usage, "pixman", full_pixman_usage);
  report("hover repaint", hover, hover_pixman, hover < 0.002 ? "(target met)" : "(target: < 2 ms)");
  norv::bench::print_usage("ours", hover_usage, "pixman", hover_pixman_usage);
  report("resize step", resize, resize_pixman, "");
  norv::bench::print_usage("ours", resize_usage, "pixman", resize_pixman_usage);
  norv::bench::print_counts_reason(
      "at each step of the drag the window changes size and the headless desktop makes the window's surface anew "
      "at the new size, as a display server does for a real window, here in-process: its faults come nearly all at "
      "the first step, before the allocator has freed memory of that size to give back (the panel composes and "
      "paints into memory it keeps); pixman composes into one frame it keeps at one size, with no window");
  std::printf("(faults: a round's; peak: the process's; in-process, no system calls counted)\n");

  panel->RemoveFromWindow();
  for (control_test::TestControl* child : children) child->Release();
  panel->Release();
  background->Release();
  DestroyWindow(host);
  CoUninitialize();
  return 0;
}
