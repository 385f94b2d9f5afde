// The window system's side of the display interface: views of top-level windows, their pixels
// for presenting, and the display thread.
#include "display/window_host.h"

#include "display/window_surface.h"
#include "user/desktop_compose.h"
#include "user/message_queue.h"
#include "user/window_tree.h"

namespace norv::platform::user {

std::optional<TopLevelView> top_level_view(HWND hwnd) {
  auto lock = tree_lock();
  auto w = find_window(hwnd);
  if (!w) return std::nullopt;
  TopLevelView view;
  view.rect = w->rect;
  view.visible = w->visible() && !w->minimized;
  view.topmost = (w->ex_style & WS_EX_TOPMOST) != 0;
  view.tool = (w->ex_style & WS_EX_TOOLWINDOW) != 0;
  view.title = w->text;
  if (w->shape) view.shape = w->shape->rects();
  return view;
}

std::vector<HWND> top_levels_bottom_up() {
  auto lock = tree_lock();
  const auto& children = desktop().children;
  return std::vector<HWND>(children.rbegin(), children.rend());
}

bool present_window_pixels(HWND hwnd,
                           const std::function<void(const std::uint32_t* pixels, int width, int height)>& copy) {
  // Surfaces before the tree, the order in which a window's DC takes them while it draws.
  auto surfaces = draw_lock();
  auto tree = tree_lock();
  auto w = find_window(hwnd);
  if (!w || !w->surface) return false;
  std::vector<std::uint32_t> scratch;
  copy(pixels_with_caret(*w, scratch), w->surface->width, w->surface->height);
  w->surface->dirty = RECT{};
  return true;
}

norv::desktop::Image present_desktop_pixels() {
  norv::desktop::Image image = compose_desktop();
  auto surfaces = draw_lock();
  auto tree = tree_lock();
  for (HWND hwnd : desktop().children)
    if (auto w = find_window(hwnd); w && w->surface) w->surface->dirty = RECT{};
  return image;
}

bool on_display_thread() {
  auto ui = ui_queue();
  return ui && ui->thread_id == current_thread_id();
}

void wake_display_thread() {
  if (auto ui = ui_queue()) ui->signal();
}

}  // namespace norv::platform::user
