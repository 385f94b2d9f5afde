// DCs on windows: client and window DCs over USER's surfaces, painting, scrolling, and the
// hooks through which USER's region calls and default painting reach GDI.
#include <algorithm>

#include "gdi/raster.h"
#include "gdi/screen.h"
#include "display/display.h"
#include "display/window_surface.h"
#include "user/desktop_compose.h"
#include "win/user.h"

namespace norv::gdi {
namespace {

namespace user = norv::platform::user;

class WindowDc final : public DeviceContext {
 public:
  WindowDc(HWND hwnd, bool client) : DeviceContext(Device::display, false), hwnd_(hwnd), client_(client) {}

  HWND hwnd() const { return hwnd_; }
  // BeginPaint limits drawing to the update region; SelectClipRgn cannot widen it.
  void set_paint_area(Region area) { paint_area_ = std::move(area); }

  Surface surface() override {
    if (!hwnd_) return ScreenSurface();
    Surface s;
    auto lock = std::make_shared<std::unique_lock<std::recursive_mutex>>(user::draw_lock());
    user::DrawTarget target;
    if (!user::get_draw_target(hwnd_, client_, &target) || !target.surface.pixels) return s;
    s.pixels.bits = reinterpret_cast<BYTE*>(target.surface.pixels);
    s.pixels.width = target.surface.width;
    s.pixels.height = target.surface.height;
    s.pixels.stride = target.surface.pitch;
    s.pixels.bottom_up = false;
    s.pixels.format = &window_format();
    s.origin = target.origin;
    std::vector<RECT> rects = target.clip;
    RECT changed{0, 0, 0, 0};
    for (RECT& r : rects) {
      if (changed.right <= changed.left) changed = r;
      changed = RECT{std::min(changed.left, r.left), std::min(changed.top, r.top),
                     std::max(changed.right, r.right), std::max(changed.bottom, r.bottom)};
      r.left -= target.origin.x;
      r.right -= target.origin.x;
      r.top -= target.origin.y;
      r.bottom -= target.origin.y;
    }
    s.visible = Region::from_rects(rects);
    if (paint_area_) s.visible = Region::combine(s.visible, *paint_area_, RGN_AND);
    HWND top = target.top_level;
    s.window = top;
    s.written = std::make_shared<RECT>(changed);
    // The write is noted while the surface is still held, so that whoever takes it next finds it
    // noted; the display hears about the drawing once the call that drew has let go of it.
    s.hold = std::shared_ptr<void>(nullptr, [lock, top, changed, written = s.written](void*) {
      if (written->right > written->left && written->bottom > written->top) user::note_surface_write(top, *written);
      lock->unlock();
      if (changed.right > changed.left && changed.bottom > changed.top) user::surface_changed(top, changed);
    });
    return s;
  }

 private:
  // Window surfaces are 32-bit; on a simulated 4-, 8- or 16-bit screen colours first become
  // what that screen could show.
  static const PixelFormat& window_format() {
    static const PixelFormat format = [] {
      PixelFormat f = PixelFormat::rgb(32);
      if (screen_bits_per_pixel() != 32 && screen_bits_per_pixel() != 24) f.simulated = &screen_format();
      return f;
    }();
    return format;
  }

  // The screen DC reads the desktop as it is composed now: the windows over the background, as
  // the display shows them. What is drawn on it shows nowhere.
  static Surface ScreenSurface() {
    auto desktop = std::make_shared<norv::desktop::Image>(user::compose_desktop());
    Surface s;
    if (desktop->width < 1 || desktop->height < 1) return s;
    s.pixels.bits = reinterpret_cast<BYTE*>(desktop->pixels.data());
    s.pixels.width = desktop->width;
    s.pixels.height = desktop->height;
    s.pixels.stride = desktop->width * 4;
    s.pixels.bottom_up = false;
    s.pixels.format = &window_format();
    const RECT whole{0, 0, desktop->width, desktop->height};
    s.visible = Region::from_rects(std::span<const RECT>(&whole, 1));
    s.hold = desktop;
    return s;
  }

  HWND hwnd_;
  bool client_;
  std::optional<Region> paint_area_;
};

HDC make_window_dc(HWND hwnd, bool client) {
  if (hwnd) {
    user::DrawTarget probe;
    if (!user::get_draw_target(hwnd, client, &probe)) return nullptr;
  }
  SIZE desktop = platform::display::current().desktop_size();
  set_screen_size(desktop.cx, desktop.cy);
  return dc_insert(std::make_shared<WindowDc>(hwnd, client));
}

// A class brush may be a system colour index plus one.
std::shared_ptr<Brush> brush_or_system_colour(HBRUSH handle) {
  auto value = reinterpret_cast<std::uintptr_t>(handle);
  if (value >= 1 && value <= 31) {
    auto b = std::make_shared<Brush>();
    b->colour = GetSysColor(static_cast<int>(value - 1));
    return b;
  }
  return object_get<Brush>(handle);
}

std::optional<std::vector<RECT>> hook_read(HRGN region) {
  auto object = object_get<RegionObject>(region);
  if (!object) return std::nullopt;
  return object->region.rects();
}

bool hook_write(HRGN region, std::span<const RECT> rects) {
  auto object = object_get<RegionObject>(region);
  if (!object) return false;
  object->region = Region::from_rects(rects);
  return true;
}

void hook_destroy(HRGN region) { DeleteObject(region); }

bool hook_erase(HWND, HDC dc, HBRUSH brush) {
  auto ctx = dc_get(dc);
  auto b = brush_or_system_colour(brush);
  if (!ctx || !b) return false;
  Painter painter(*ctx);
  if (!painter.ready()) return true;
  BrushPaint paint(*ctx, b.get(), painter.format());
  for (const RECT& r : painter.clip().rects())
    for (int y = r.top; y < r.bottom; ++y) painter.brush_span(y, r.left, r.right, paint, R2_COPYPEN);
  return true;
}

void hook_paint(HWND hwnd) {
  PAINTSTRUCT ps{};
  if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
}

const bool hooks_installed = [] {
  user::GdiHooks hooks;
  hooks.read = hook_read;
  hooks.write = hook_write;
  hooks.destroy = hook_destroy;
  hooks.erase = hook_erase;
  hooks.paint = hook_paint;
  user::set_gdi_hooks(hooks);
  return true;
}();

}  // namespace

std::shared_ptr<Brush> resolve_brush(HBRUSH handle) { return brush_or_system_colour(handle); }

}  // namespace norv::gdi

using namespace norv::gdi;

// The desktop window's DC is the screen's, as a null window's is.
HDC GetDC(HWND hwnd) { return make_window_dc(hwnd == GetDesktopWindow() ? nullptr : hwnd, true); }
HDC GetWindowDC(HWND hwnd) { return make_window_dc(hwnd == GetDesktopWindow() ? nullptr : hwnd, false); }

int ReleaseDC(HWND, HDC dc) {
  auto ctx = dc_get(dc);
  if (!ctx || ctx->is_memory() || ctx->device() != Device::display) return 0;
  return object_remove(dc) ? 1 : 0;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
  if (!paint) return nullptr;
  norv::platform::user::PaintRequest request;
  if (!norv::platform::user::begin_paint(hwnd, &request)) return nullptr;
  auto dc = std::make_shared<WindowDc>(hwnd, true);
  dc->set_paint_area(Region::from_rects(request.update));
  HDC handle = dc_insert(dc);
  bool erased = false;
  if (request.erase) {
    erased = SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(handle), 0) != 0;
    norv::platform::user::set_erased(hwnd, erased);
  }
  *paint = PAINTSTRUCT{};
  paint->hdc = handle;
  paint->fErase = request.erase && !erased ? TRUE : FALSE;
  paint->rcPaint = request.bounds;
  return handle;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  norv::platform::user::end_paint(hwnd);
  if (paint && paint->hdc) ReleaseDC(hwnd, paint->hdc);
  return TRUE;
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                   LPRECT update_rect, UINT flags) {
  HDC dc = GetDC(hwnd);
  if (!dc) return ERROR;
  HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
  ScrollDC(dc, dx, dy, scroll, clip, uncovered, update_rect);
  ReleaseDC(hwnd, dc);
  auto region = object_get<RegionObject>(uncovered);
  int result = region->region.complexity();
  if (update) CombineRgn(update, uncovered, nullptr, RGN_COPY);
  if (flags & SW_INVALIDATE) {
    norv::platform::user::invalidate_rects(hwnd, region->region.rects(), (flags & SW_ERASE) != 0);
  }
  DeleteObject(uncovered);
  return result;
}
