#include "user/desktop_compose.h"

#include <algorithm>

#include "display/display.h"
#include "display/window_surface.h"
#include "user/window_tree.h"

namespace norv::platform::user {

norv::desktop::Image compose_desktop() {
  SIZE size = display::current().desktop_size();
  norv::desktop::Image image{int(size.cx), int(size.cy), {}};
  image.pixels.assign(std::size_t(size.cx) * std::size_t(size.cy), kDesktopBackground);
  // Surfaces before the tree, the order in which a window's DC takes them while it draws.
  auto surfaces = draw_lock();
  auto lock = tree_lock();
  const auto& order = desktop().children;
  // Bottom of the Z order first, so windows above paint over those below.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    auto w = find_window(*it);
    if (!w || !w->visible() || w->minimized || !w->surface) continue;
    const Surface& s = *w->surface;
    std::vector<std::uint32_t> scratch;
    const std::uint32_t* pixels = pixels_with_caret(*w, scratch);
    RectSet area(RECT{0, 0, s.width, s.height});
    if (w->shape) area.intersect(*w->shape);
    for (const RECT& r : area.rects()) {
      for (LONG y = r.top; y < r.bottom; ++y) {
        LONG sy = y + w->rect.top;
        if (sy < 0 || sy >= size.cy) continue;
        LONG x0 = std::max<LONG>(r.left, -w->rect.left), x1 = std::min<LONG>(r.right, size.cx - w->rect.left);
        if (x1 <= x0) continue;
        std::copy_n(&pixels[std::size_t(y) * std::size_t(s.width) + std::size_t(x0)], x1 - x0,
                    &image.pixels[std::size_t(sy) * std::size_t(size.cx) + std::size_t(x0 + w->rect.left)]);
      }
    }
  }
  return image;
}

norv::desktop::Image window_image(HWND top_level) {
  // Surfaces before the tree, the order in which a window's DC takes them while it draws.
  auto surfaces = draw_lock();
  auto lock = tree_lock();
  auto w = find_window(top_level);
  if (!w || !w->surface) return {};
  std::vector<std::uint32_t> scratch;
  const std::uint32_t* pixels = pixels_with_caret(*w, scratch);
  std::size_t count = std::size_t(w->surface->width) * std::size_t(w->surface->height);
  return norv::desktop::Image{w->surface->width, w->surface->height, std::vector<std::uint32_t>(pixels, pixels + count)};
}

}  // namespace norv::platform::user
