/*
 * Keeps the table from handles to windows, and does the geometry that depends on the parent chain.
 * Windows refer to one another by handle, so each step up or down the tree goes through
 * find_window, under one recursive lock that callers may already hold. Rectangles are stored
 * relative to the parent's client area, and screen positions are summed up on demand. After a
 * change of rectangle or style, recompute_client comes first; ensure_surface then fits a top-level
 * window's pixels to the new size.
 */
#include "user/window_tree.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>

#include "kernel/sync/waitable.h"
#include "win/errors.h"

namespace norv::platform::user {

namespace {

// The map owns the windows. The mutex is recursive because lookups lock again inside functions
// that already hold it.
struct Tree {
  std::recursive_mutex mutex;
  std::unordered_map<std::uintptr_t, std::shared_ptr<Window>> windows;
  std::uintptr_t next_handle = 0x10010;
  std::shared_ptr<Window> desktop;
};

Tree& tree() {
  static Tree* instance = [] {
    auto* t = new Tree;  // lives for the whole process: windows may be touched during exit
    auto desk = std::make_shared<Window>();
    desk->style = WS_VISIBLE | WS_CLIPCHILDREN;
    desk->cls = std::make_shared<WindowClass>();
    desk->cls->name = "#32769";
    // The desktop takes the first handle, 0x10010, so the next window registered gets 0x10020.
    desk->handle = reinterpret_cast<HWND>(t->next_handle);
    t->next_handle += 0x10;
    t->windows[reinterpret_cast<std::uintptr_t>(desk->handle)] = desk;
    t->desktop = desk;
    return t;
  }();
  return *instance;
}

}  // namespace

std::unique_lock<std::recursive_mutex> tree_lock() { return std::unique_lock(tree().mutex); }

// The shared pointer keeps the window alive for the caller even if it is unregistered meanwhile,
// but its fields still need the lock.
std::shared_ptr<Window> find_window(HWND hwnd) {
  auto lock = tree_lock();
  auto it = tree().windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
  return it == tree().windows.end() ? nullptr : it->second;
}

std::shared_ptr<Window> get_window(HWND hwnd) {
  auto w = find_window(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

HWND desktop_handle() { return tree().desktop->handle; }
// No lock is taken for the desktop itself, as it is set once and not replaced; its child list does
// need one.
Window& desktop() { return *tree().desktop; }

HWND register_window(std::shared_ptr<Window> window) {
  auto lock = tree_lock();
  Tree& t = tree();
  HWND handle = reinterpret_cast<HWND>(t.next_handle);
  t.next_handle += 0x10;  // handles are never reused, so a stale one stays invalid
  window->handle = handle;
  t.windows[reinterpret_cast<std::uintptr_t>(handle)] = std::move(window);
  return handle;
}

void unregister_window(HWND hwnd) {
  auto lock = tree_lock();
  // Drops only the table's reference. Handles left in child lists simply stop resolving.
  tree().windows.erase(reinterpret_cast<std::uintptr_t>(hwnd));
}

std::vector<HWND> all_windows() {
  auto lock = tree_lock();
  std::vector<HWND> out;
  for (auto& [key, w] : tree().windows) out.push_back(w->handle);
  return out;
}

// Adds up the client offsets along the parent chain: a client area at 10, 20 in a parent whose
// client area is at 104, 123 starts at 114, 143.
POINT client_origin_on_screen(const Window& w) {
  POINT p{w.client.left, w.client.top};
  HWND parent = w.parent;
  while (parent) {
    auto pw = find_window(parent);
    if (!pw) break;
    p.x += pw->client.left;
    p.y += pw->client.top;
    parent = pw->parent;
  }
  return p;
}

POINT window_origin_on_screen(const Window& w) {
  POINT client = client_origin_on_screen(w);
  // Steps back from the client area over the frame: with a client origin of 104, 123 and a frame
  // of 4 and 23, the window starts at 100, 100.
  return POINT{client.x - (w.client.left - w.rect.left), client.y - (w.client.top - w.rect.top)};
}

Window* top_level_of(Window& w) {
  Window* current = &w;
  while (current->parent && current->parent != desktop_handle()) {
    auto parent = find_window(current->parent);
    if (!parent) return nullptr;
    current = parent.get();
  }
  // Null for the desktop, which has no parent and is not a top-level window.
  return current->parent ? current : nullptr;
}

// Stricter than IsWindowVisible: a minimised window hides itself and its descendants. A chain that
// breaks before the desktop counts as not visible.
bool visible_on_screen(const Window& w) {
  const Window* current = &w;
  while (current && current->handle != desktop_handle()) {
    if (!current->visible() || current->minimized) return false;
    auto parent = find_window(current->parent);
    current = parent.get();
  }
  return current != nullptr;
}

FrameMetrics frame_metrics(DWORD style, DWORD ex_style) {
  FrameMetrics m;
  int frame = 0;
  if (style & WS_THICKFRAME) {
    frame = 4;
  } else if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME)) {
    frame = 3;
  } else if (style & WS_BORDER) {
    frame = 1;
  }
  if (ex_style & WS_EX_CLIENTEDGE) frame += 2;
  m.left = m.right = m.top = m.bottom = frame;
  // WS_CAPTION consists of two bits, one of them WS_BORDER, so both must be present. A caption
  // without a thick frame gives 3 at the sides and 22 at the top.
  if ((style & WS_CAPTION) == WS_CAPTION) m.top += (ex_style & WS_EX_TOOLWINDOW) ? 15 : 19;
  return m;
}

bool has_frame(const Window& w) {
  return w.client.left != w.rect.left || w.client.top != w.rect.top || w.client.right != w.rect.right ||
         w.client.bottom != w.rect.bottom;
}

void recompute_client(Window& w) {
  FrameMetrics m = frame_metrics(w.style, w.ex_style);
  // Shown scroll bars sit inside the frame, along the right and bottom sides.
  if (w.scroll[1].shown) m.right += kScrollBarSize;
  if (w.scroll[0].shown) m.bottom += kScrollBarSize;
  // A window smaller than its frame gets an empty client area, not a negative one: from 0 to 5
  // with 4 on each side, both edges become 4.
  w.client = RECT{w.rect.left + m.left, w.rect.top + m.top, std::max(w.rect.left + m.left, w.rect.right - m.right),
                  std::max(w.rect.top + m.top, w.rect.bottom - m.bottom)};
}

void ensure_surface(Window& top) {
  int width = std::max(0, int(top.rect.right - top.rect.left));
  int height = std::max(0, int(top.rect.bottom - top.rect.top));
  // An unchanged size keeps the surface with its id and pixels; any other size makes a new one
  // with a new id.
  if (top.surface && top.surface->width == width && top.surface->height == height) return;
  static std::atomic<std::uint64_t> surfaces{0};
  auto surface = std::make_unique<Surface>();
  surface->id = ++surfaces;
  surface->width = width;
  surface->height = height;
  // Keep what was drawn where the old and new surfaces overlap, like a window that grows; a
  // surface nothing was drawn into stays white, and so unwritten.
  if (top.surface && !top.surface->pixels.empty()) {
    std::uint32_t* pixels = writable_pixels(*surface);
    int w = std::min(width, top.surface->width), h = std::min(height, top.surface->height);
    // Copied row by row, because the two surfaces have different row lengths when the width
    // changed.
    for (int y = 0; y < h; ++y)
      std::copy_n(&top.surface->pixels[std::size_t(y) * top.surface->width], w, &pixels[std::size_t(y) * width]);
  }
  surface->dirty = RECT{0, 0, width, height};
  top.surface = std::move(surface);
}

// Pixels are allocated on the first write, so a surface without any is one that nothing was drawn
// into. Later calls return the same buffer with its contents.
std::uint32_t* writable_pixels(Surface& s) {
  const std::size_t count = std::size_t(s.width) * std::size_t(s.height);
  if (s.pixels.size() != count) s.pixels.assign(count, kUndrawnSurface);
  return s.pixels.data();
}

DWORD current_thread_id() { return norv::platform::current_thread_id(); }

}  // namespace norv::platform::user
