// Showing a kept picture in a window again: the pixels a Show wrote and nothing has written over
// since still hold it, so only the rest is copied, through the DC's clip.
#include "norv/window_picture.h"

#include <climits>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "display/window_surface.h"
#include "gdi/dc.h"
#include "gdi/dib_info.h"
#include "win/user.h"

namespace norv {

namespace user = norv::platform::user;
using gdi::Region;

struct WindowPicture::Shown {
  HWND window = nullptr;
  user::SurfaceMark mark;
  POINT origin{};  // the DC's origin in the surface
  RECT area{};     // device coordinates of the picture
  const BITMAPINFO* info = nullptr;
  const void* bits = nullptr;
  Region holds;  // device coordinates that still show the picture
};

WindowPicture::WindowPicture() = default;
WindowPicture::~WindowPicture() = default;

void WindowPicture::Forget() { shown_.reset(); }

void WindowPicture::Show(HDC dc, int x, int y, const BITMAPINFO* info, const void* bits, bool unchanged) {
  std::unique_ptr<Shown> last = std::move(shown_);
  auto ctx = gdi::dc_get(dc);
  const std::optional<gdi::DibLayout> layout =
      ctx && bits != nullptr ? gdi::read_dib_info(info, DIB_RGB_COLORS, ctx.get()) : std::nullopt;
  const auto copy_all = [&] {
    const int rows = layout ? layout->height : 0;
    SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(layout ? layout->width : 0), static_cast<DWORD>(rows), 0, 0, 0,
                      static_cast<UINT>(rows), bits, info, DIB_RGB_COLORS);
  };
  if (!layout || ctx->recording() != nullptr) return copy_all();

  // Held from reading what was written since the last Show to noting where this one ends, so
  // that no other thread's drawing falls between.
  auto surfaces = user::draw_lock();
  gdi::Surface surface = ctx->surface();
  surface.wrote_nothing();
  const long long right = static_cast<long long>(x) + layout->width,
                  bottom = static_cast<long long>(y) + layout->height;
  const POINT at = ctx->to_device(POINT{x, y});
  const POINT far = right <= INT_MAX && bottom <= INT_MAX
                        ? ctx->to_device(POINT{static_cast<LONG>(right), static_cast<LONG>(bottom)})
                        : at;
  const bool kept =
      surface.window != nullptr && surface.pixels.valid() && surface.pixels.format->simulated == nullptr &&
      static_cast<long long>(far.x) - at.x == layout->width && static_cast<long long>(far.y) - at.y == layout->height;
  if (!kept) return copy_all();
  const RECT area{at.x, at.y, far.x, far.y};
  const Region reach = ctx->effective_clip(surface).intersect(area);

  Region holds;
  if (unchanged && last && last->window == surface.window && last->origin.x == surface.origin.x &&
      last->origin.y == surface.origin.y && EqualRect(&last->area, &area) && last->info == info && last->bits == bits)
    if (std::optional<std::vector<RECT>> written = user::surface_writes_since(surface.window, last->mark)) {
      for (RECT& r : *written) OffsetRect(&r, -surface.origin.x, -surface.origin.y);
      holds = Region::combine(last->holds, Region::from_rects(*written), RGN_DIFF);
    }
  const Region missing = Region::combine(reach, holds, RGN_DIFF);
  if (!missing.empty()) {
    std::optional<Region> clip = std::exchange(ctx->state.clip, missing);
    copy_all();
    ctx->state.clip = std::move(clip);
  }
  const std::optional<user::SurfaceMark> mark = user::surface_mark(surface.window);
  if (!mark) return;
  shown_ = std::make_unique<Shown>(
      Shown{surface.window, *mark, surface.origin, area, info, bits, Region::combine(holds, reach, RGN_OR)});
}

}  // namespace norv
