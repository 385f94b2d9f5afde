// Update regions, WM_PAINT, and where windows draw in their top-level window's surface.
#include <algorithm>

#include "display/display.h"
#include "user/message_queue.h"
#include "user/window_ops.h"
#include "display/window_surface.h"
#include "user/window_tree.h"
#include "win/errors.h"

namespace norv::platform::user {

namespace {

// Keeps track of what each window still has to repaint and works out where its drawing lands.
// invalidate_client adds to a window's update region, in client coordinates, and can pass the area
// on to children; window_needing_paint finds the next window of a thread that owes a paint;
// begin_paint hands the region over and clears it. Drawing goes into the top-level window's
// surface, with get_draw_target giving origin and clip. tree_lock guards the window state;
// draw_lock is a separate, recursive lock. The API functions at the end turn regions into
// rectangles through the GDI hooks.
std::recursive_mutex& surface_mutex() {
  static std::recursive_mutex m;
  return m;
}

GdiHooks& hooks() {
  static GdiHooks h;
  return h;
}

RECT client_bounds(const Window& w) { return RECT{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top}; }

RECT screen_rect(const Window& w, bool client) {
  POINT o = client ? client_origin_on_screen(w) : window_origin_on_screen(w);
  const RECT& r = client ? w.client : w.rect;
  return RECT{o.x, o.y, o.x + (r.right - r.left), o.y + (r.bottom - r.top)};
}

// The window's own outline on screen: its rectangle cut to its shape.
RectSet outline(const Window& w) {
  // The shape is kept relative to the window's corner, so a copy of it is moved to the screen
  // before it cuts the rectangle.
  RectSet area(screen_rect(w, false));
  if (w.shape) {
    RectSet shape = *w.shape;
    POINT o = window_origin_on_screen(w);
    shape.offset(o.x, o.y);
    area.intersect(shape);
  }
  return area;
}

// Deeper than any real window tree; a walk that goes further is going round a loop, and stops
// there rather than run out of stack on every message fetch.
constexpr int kMaxTreeDepth = 512;

// Depth first, a parent before its children. A hidden or minimized window ends the search of its
// whole subtree, while a window of another thread is only passed over and its children are still
// looked at.
HWND find_paint(Window& w, DWORD thread_id, HWND filter, int depth = 0) {
  if (!w.visible() || w.minimized || depth > kMaxTreeDepth) return nullptr;
  // A window that has shrunk since it was invalidated keeps no update outside its client area:
  // that part is never painted, and would ask for WM_PAINT for ever.
  w.update.intersect(client_bounds(w));
  if (w.thread_id == thread_id && (!w.update.empty() || w.internal_paint || w.frame_dirty) &&
      matches_window_filter(w.handle, filter))
    return w.handle;
  for (HWND h : w.children)
    if (auto c = find_window(h))
      if (HWND found = find_paint(*c, thread_id, filter, depth + 1)) return found;
  return nullptr;
}

}  // namespace

std::unique_lock<std::recursive_mutex> draw_lock() { return std::unique_lock(surface_mutex()); }

void set_gdi_hooks(const GdiHooks& h) { hooks() = h; }
const GdiHooks& gdi_hooks() { return hooks(); }

// Works in screen coordinates: starts with the window's outline, takes away what covers it, then
// cuts by each ancestor up to the top level. The caller holds the tree lock, because `current`
// points at windows that the local handles no longer keep.
RectSet visible_region(Window& w, bool client) {
  if (!visible_on_screen(w)) return RectSet{};
  RectSet area = outline(w);
  if (client) area.intersect(screen_rect(w, true));
  if (client && (w.style & WS_CLIPCHILDREN)) {
    for (HWND h : w.children)
      if (auto c = find_window(h); c && c->visible()) area.subtract(outline(*c));
  }
  Window* current = &w;
  // Stops below the desktop: other top-level windows have surfaces of their own and cover nothing
  // in this one.
  while (current->parent && current->parent != desktop_handle()) {
    auto parent = find_window(current->parent);
    if (!parent) return RectSet{};
    if (current->style & WS_CLIPSIBLINGS) {
      // Children are listed front to back, so the siblings before this one lie over it. The style
      // tested is that of the window at this level, so an ancestor's siblings are cut away only if
      // that ancestor has WS_CLIPSIBLINGS.
      for (HWND h : parent->children) {
        if (h == current->handle) break;
        if (auto s = find_window(h); s && s->visible()) area.subtract(outline(*s));
      }
    }
    area.intersect(screen_rect(*parent, true));
    if (parent->shape) area.intersect(outline(*parent));
    current = parent.get();
  }
  return area;
}

// `area` is in the window's client coordinates. Erasing is only switched on here, so an earlier
// request to erase outlives a later call without it.
void invalidate_client(Window& w, const RectSet& area, bool erase, bool children) {
  RectSet part = area;
  part.intersect(client_bounds(w));
  if (part.empty()) return;
  w.update.add(part);
  if (erase) w.erase_pending = true;
  if (!children) return;
  for (HWND h : w.children) {
    auto c = find_window(h);
    if (!c || !c->visible()) continue;
    RectSet child_part = part;
    child_part.intersect(c->rect);
    if (child_part.empty()) continue;
    if (has_frame(*c)) c->frame_dirty = true;
    // A child's rectangles are in its parent's client coordinates. With the child's client area at
    // 22, a part from 20 to 30 becomes -2 to 8, and the call below cuts off the negative piece,
    // which is frame.
    child_part.offset(-c->client.left, -c->client.top);
    invalidate_client(*c, child_part, erase, true);
  }
}

void expose_area(HWND parent, const RECT& area) {
  auto lock = tree_lock();
  auto p = find_window(parent);
  // Top-level windows keep their own surfaces: uncovering one needs no repaint, only a new
  // composition of the desktop, which the display does.
  if (!p || parent == desktop_handle()) return;
  invalidate_client(*p, RectSet(rect_offset(area, -p->client.left, -p->client.top)), true, true);
  // Siblings that were covered repaint where they are uncovered.
}

bool take_frame_paint(HWND hwnd) {
  auto lock = tree_lock();
  auto w = find_window(hwnd);
  if (!w || !w->frame_dirty) return false;
  w->frame_dirty = false;
  return w->visible();
}

HWND window_needing_paint(DWORD thread_id, HWND filter) {
  auto lock = tree_lock();
  for (HWND h : desktop().children)
    if (auto w = find_window(h))
      if (HWND found = find_paint(*w, thread_id, filter)) return found;
  return nullptr;
}

bool get_draw_target(HWND hwnd, bool client, DrawTarget* target) {
  auto lock = tree_lock();
  auto w = get_window(hwnd);
  if (!w || !target || hwnd == desktop_handle()) {
    if (w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  Window* top = top_level_of(*w);
  if (!top || !top->surface) return false;
  ensure_surface(*top);
  Surface& s = *top->surface;
  target->surface = SurfacePixels{writable_pixels(s), s.width, s.height, s.width * 4};
  target->top_level = top->handle;
  POINT top_origin = window_origin_on_screen(*top);
  POINT origin = client ? client_origin_on_screen(*w) : window_origin_on_screen(*w);
  // With the top-level window at 100,50 and this client area at 130,90 on screen, drawing starts
  // at 30,40 in the surface.
  target->origin = POINT{origin.x - top_origin.x, origin.y - top_origin.y};
  RectSet clip = visible_region(*w, client);
  clip.offset(-top_origin.x, -top_origin.y);
  // Keeps the clip within the pixel buffer, whatever the window rectangles say.
  clip.intersect(RECT{0, 0, s.width, s.height});
  target->clip = clip.rects();
  return true;
}

void surface_changed(HWND top_level, const RECT& rect) {
  {
    auto lock = tree_lock();
    auto w = find_window(top_level);
    if (!w || !w->surface) return;
    w->surface->dirty = rect_union(w->surface->dirty, rect_intersect(rect, RECT{0, 0, w->surface->width, w->surface->height}));
  }
  display::current().surface_changed(top_level, rect);
}

void note_surface_write(HWND top_level, const RECT& rect) {
  auto lock = tree_lock();
  auto w = find_window(top_level);
  if (w && w->surface) w->surface->writes.note(rect_intersect(rect, RECT{0, 0, w->surface->width, w->surface->height}));
}

std::optional<SurfaceMark> surface_mark(HWND top_level) {
  auto lock = tree_lock();
  auto w = find_window(top_level);
  if (!w || !w->surface) return std::nullopt;
  return SurfaceMark{w->surface->id, w->surface->writes.mark()};
}

std::optional<std::vector<RECT>> surface_writes_since(HWND top_level, const SurfaceMark& mark) {
  auto lock = tree_lock();
  auto w = find_window(top_level);
  // A mark belongs to one particular surface; once that has been replaced, the mark means nothing
  // and the caller gets nullopt.
  if (!w || !w->surface || w->surface->id != mark.surface) return std::nullopt;
  return w->surface->writes.since(mark.write);
}

bool begin_paint(HWND hwnd, PaintRequest* request) {
  auto lock = tree_lock();
  auto w = get_window(hwnd);
  if (!w || !request) return false;
  RectSet update = w->update;
  update.intersect(client_bounds(*w));
  request->update = update.rects();
  request->bounds = update.bounds();
  request->erase = w->erase_pending;
  // Cleared before the painting, not after it: whatever is invalidated while the window paints
  // stays pending for another WM_PAINT. frame_dirty is left alone, as take_frame_paint clears it.
  w->update.clear();
  w->erase_pending = false;
  w->internal_paint = false;
  return true;
}

void end_paint(HWND) {}

// begin_paint has already dropped the erase request, so only an erase that was not done needs
// work: it is raised again for the next paint.
void set_erased(HWND hwnd, bool erased) {
  auto lock = tree_lock();
  if (auto w = find_window(hwnd); w && !erased) w->erase_pending = true;
}

bool invalidate_rects(HWND hwnd, std::span<const RECT> rects, bool erase) {
  auto lock = tree_lock();
  if (!hwnd) {
    // The whole screen: every top-level window repaints.
    for (HWND h : desktop().children)
      if (auto w = find_window(h)) invalidate_client(*w, RectSet(client_bounds(*w)), erase, true);
    return true;
  }
  auto w = get_window(hwnd);
  if (!w) return false;
  // Without WS_CLIPCHILDREN the parent draws over its children, so they have to repaint as well.
  invalidate_client(*w, RectSet(rects), erase, !(w->style & WS_CLIPCHILDREN));
  if (!w->update.empty()) {
    // The lock goes first, so the thread that wakes does not have to wait for it.
    lock.unlock();
    w->queue->signal();
  }
  return true;
}

bool validate_rects(HWND hwnd, std::span<const RECT> rects) {
  auto lock = tree_lock();
  auto w = get_window(hwnd);
  if (!w) return false;
  for (const RECT& r : rects) w->update.subtract(r);
  // With nothing left to paint there is nothing to erase either. The children keep their own
  // update regions.
  if (w->update.empty()) w->erase_pending = false;
  return true;
}

std::vector<RECT> update_rects(HWND hwnd) {
  auto lock = tree_lock();
  auto w = get_window(hwnd);
  if (!w) return {};
  RectSet update = w->update;
  update.intersect(client_bounds(*w));
  return update.rects();
}

bool set_window_shape(HWND hwnd, std::optional<std::vector<RECT>> shape, bool redraw) {
  {
    auto lock = tree_lock();
    auto w = get_window(hwnd);
    if (!w) return false;
    bool visible = visible_on_screen(*w);
    // Both sides are invalidated: the parent where the window was, since a smaller shape uncovers
    // it, and further down the window itself.
    if (visible && redraw) expose_area(w->parent, w->rect);
    if (shape) w->shape = RectSet(*shape);
    else w->shape.reset();
    if (visible && redraw) invalidate_client(*w, RectSet(client_bounds(*w)), true, true);
  }
  notify_display(hwnd);
  return true;
}

std::optional<std::vector<RECT>> window_shape(HWND hwnd) {
  auto lock = tree_lock();
  auto w = get_window(hwnd);
  // No shape gives nullopt, while a shape of no area gives an empty list; GetWindowRgn reports the
  // first as an error and the second as an empty region.
  if (!w || !w->shape) return std::nullopt;
  return w->shape->rects();
}

}  // namespace norv::platform::user

using namespace norv::platform::user;
namespace display = norv::platform::display;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  RECT whole{};
  if (!rect) {
    // With a null window the rectangle stays empty, but invalidate_rects then ignores it and
    // repaints every top-level window.
    if (hwnd && !GetClientRect(hwnd, &whole)) return FALSE;
    rect = &whole;
  }
  return invalidate_rects(hwnd, std::span(rect, 1), erase != FALSE);
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  RECT whole{};
  if (!rect) {
    if (!GetClientRect(hwnd, &whole)) return FALSE;
    rect = &whole;
  }
  return validate_rects(hwnd, std::span(rect, 1));
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
  if (!region) return InvalidateRect(hwnd, nullptr, erase);
  if (!gdi_hooks().read) return FALSE;
  auto rects = gdi_hooks().read(region);
  if (!rects) return FALSE;
  return invalidate_rects(hwnd, *rects, erase != FALSE);
}

BOOL ValidateRgn(HWND hwnd, HRGN region) {
  if (!region) return ValidateRect(hwnd, nullptr);
  if (!gdi_hooks().read) return FALSE;
  auto rects = gdi_hooks().read(region);
  if (!rects) return FALSE;
  return validate_rects(hwnd, *rects);
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
  auto rects = update_rects(hwnd);
  RECT bounds = RectSet(rects).bounds();
  if (rect) *rect = bounds;
  if (erase && !rects.empty()) {
    // The erase happens now (as BeginPaint would do it) through the GDI side.
    auto lock = tree_lock();
    if (auto w = find_window(hwnd)) w->erase_pending = true;
  }
  return rects.empty() ? FALSE : TRUE;
}

int GetUpdateRgn(HWND hwnd, HRGN region, BOOL) {
  if (!IsWindow(hwnd) || !gdi_hooks().write) return 0;  // ERROR
  auto rects = update_rects(hwnd);
  if (!gdi_hooks().write(region, rects)) return 0;
  return rects.empty() ? 1 : (rects.size() == 1 ? 2 : 3);  // NULLREGION, SIMPLEREGION, COMPLEXREGION
}

BOOL UpdateWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // WM_PAINT goes straight to the window and then to its children that still owe one.
  std::vector<HWND> order{hwnd};
  // Walks the tree breadth first through a list that grows on the way, hence the index, since an
  // insert invalidates iterators. The children are read after the window has painted, so changes
  // its handler made are seen, and the lock is released before the next handler runs.
  for (std::size_t i = 0; i < order.size(); ++i) {
    std::vector<RECT> pending = update_rects(order[i]);
    if (!pending.empty() && IsWindowVisible(order[i])) call_window_proc(order[i], WM_PAINT, 0, 0);
    auto lock = tree_lock();
    if (auto w = find_window(order[i])) order.insert(order.end(), w->children.begin(), w->children.end());
  }
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
  RECT whole{};
  std::vector<RECT> rects;
  if (region && gdi_hooks().read) {
    if (auto r = gdi_hooks().read(region)) rects = *r;
  } else if (rect) {
    rects.push_back(*rect);
  } else {
    if (hwnd && !GetClientRect(hwnd, &whole)) return FALSE;
    rects.push_back(whole);
  }
  if (flags & RDW_INVALIDATE) {
    auto lock = tree_lock();
    auto w = get_window(hwnd ? hwnd : desktop_handle());
    if (!w) return FALSE;
    // RDW_ALLCHILDREN wins over RDW_NOCHILDREN; without either, WS_CLIPCHILDREN decides.
    bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
    invalidate_client(*w, RectSet(rects), (flags & RDW_ERASE) != 0, children);
    if (flags & RDW_INTERNALPAINT) w->internal_paint = true;
    if (w->queue) w->queue->signal();
  }
  if (flags & RDW_VALIDATE) {
    validate_rects(hwnd, rects);
    if (flags & RDW_NOINTERNALPAINT) {
      auto lock = tree_lock();
      if (auto w = find_window(hwnd)) w->internal_paint = false;
    }
  }
  // Comes last, so that painting sees the outcome of the steps above, and runs after their locks
  // are released.
  if (flags & RDW_UPDATENOW) UpdateWindow(hwnd);
  return TRUE;
}

DWORD GetSysColor(int index) {
  // Indexed by the COLOR_ constants, so the order matters: COLOR_BTNFACE, 15, gives RGB(212, 208,
  // 200).
  static const COLORREF colors[] = {
      RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
      RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
      RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255),
      RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
      RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225)};
  // An index out of range gives 0, which is also black, so the result cannot tell the two apart.
  if (index < 0 || index >= int(std::size(colors))) return 0;
  return colors[index];
}

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (!region) return set_window_shape(hwnd, std::nullopt, redraw != FALSE) ? 1 : 0;
  if (!gdi_hooks().read) return 0;
  auto rects = gdi_hooks().read(region);
  if (!rects) return 0;
  // The rectangles are copied already, and only a successful call takes the region over: after a
  // failure the caller still owns it.
  bool ok = set_window_shape(hwnd, std::move(*rects), redraw != FALSE);
  // The region belongs to the system from here on.
  if (ok && gdi_hooks().destroy) gdi_hooks().destroy(region);
  return ok ? 1 : 0;
}

int GetWindowRgn(HWND hwnd, HRGN region) {
  auto shape = window_shape(hwnd);
  if (!shape || !gdi_hooks().write || !gdi_hooks().write(region, *shape)) return 0;  // ERROR
  return shape->empty() ? 1 : (shape->size() == 1 ? 2 : 3);
}
