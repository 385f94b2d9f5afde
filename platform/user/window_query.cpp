// Questions about the tree: relations, enumeration, search, hit position.
#include <algorithm>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "user/window_tree.h"
#include "win/errors.h"

namespace norv::platform::user {

namespace {

// The rectangle and the shape are both tested relative to the window's top left corner: for a
// window at 100, 50 the screen point 110, 70 becomes 10, 20. Without a shape the whole rectangle
// counts.
bool contains_screen_point(const Window& w, POINT screen) {
  POINT origin = window_origin_on_screen(w);
  POINT local{screen.x - origin.x, screen.y - origin.y};
  RECT whole{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
  if (!rect_contains(whole, local)) return false;
  return !w.shape || w.shape->contains(local);
}

// The deepest visible, enabled window under a screen point inside `w` (lock held).
HWND child_at(Window& w, POINT screen) {
  POINT client = client_origin_on_screen(w);
  RECT client_rect{client.x, client.y, client.x + (w.client.right - w.client.left),
                   client.y + (w.client.bottom - w.client.top)};
  // A point on the frame or a scroll bar belongs to the window itself; children show only inside
  // the client area.
  if (!rect_contains(client_rect, screen)) return w.handle;
  // Child lists run from front to back, so the first hit is the one on top.
  for (HWND h : w.children) {
    auto c = find_window(h);
    if (!c || !c->visible() || !contains_screen_point(*c, screen)) continue;
    // A disabled child still covers what lies under it: the parent gets the point, and siblings
    // further back are not tried.
    if (c->style & WS_DISABLED) return w.handle;
    return child_at(*c, screen);
  }
  return w.handle;
}

// Each window comes directly before its own descendants, and siblings keep their Z order. The
// caller holds the lock, so the lists cannot change during the walk.
void collect(const std::vector<HWND>& list, std::vector<HWND>& out, bool deep) {
  for (HWND h : list) {
    out.push_back(h);
    if (deep)
      if (auto w = find_window(h)) collect(w->children, out, true);
  }
}

}  // namespace

HWND window_at_point(POINT screen, bool see_through_transparent) {
  auto lock = tree_lock();
  for (HWND h : desktop().children) {
    auto w = find_window(h);
    // Minimised windows keep their old rectangle and must be passed over explicitly, or they would
    // catch points where nothing is shown.
    if (!w || !w->visible() || w->minimized || !contains_screen_point(*w, screen)) continue;
    if (see_through_transparent && (w->ex_style & WS_EX_TRANSPARENT)) continue;
    return child_at(*w, screen);
  }
  return nullptr;
}

}  // namespace norv::platform::user

using namespace norv::platform::user;

BOOL IsWindow(HWND hwnd) { return hwnd && find_window(hwnd) ? TRUE : FALSE; }

BOOL IsWindowVisible(HWND hwnd) {
  auto lock = tree_lock();
  auto w = find_window(hwnd);
  if (!w) return FALSE;
  // One hidden ancestor is enough for FALSE. The raw pointer outlives the temporary shared_ptr
  // because the tree still owns the window while the lock is held.
  for (Window* c = w.get(); c && c->handle != desktop_handle(); c = find_window(c->parent).get())
    if (!c->visible()) return FALSE;
  return TRUE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  auto lock = tree_lock();
  auto w = find_window(hwnd);
  return w && !(w->style & WS_DISABLED);
}

// Climbs only through child windows, so a top-level window is not a child of the desktop here, nor
// is a window its own child.
BOOL IsChild(HWND parent, HWND hwnd) {
  auto lock = tree_lock();
  auto w = find_window(hwnd);
  while (w && w->is_child()) {
    if (w->parent == parent) return TRUE;
    w = find_window(w->parent);
  }
  return FALSE;
}

HWND GetParent(HWND hwnd) {
  auto lock = tree_lock();
  auto w = get_window(hwnd);
  if (!w) return nullptr;
  // A popup answers with its owner; other top-level windows have no parent to report, although the
  // tree links them to the desktop.
  if (w->is_child()) return w->parent;
  return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  auto lock = tree_lock();
  auto w = get_window(hwnd);
  if (!w || hwnd == desktop_handle()) return nullptr;
  switch (flags) {
    case GA_PARENT: return w->parent;
    case GA_ROOT: {
      Window* t = top_level_of(*w);
      return t ? t->handle : nullptr;
    }
    case GA_ROOTOWNER: {
      Window* t = top_level_of(*w);
      // Owners are followed upwards from the top-level window. If an owner no longer exists, the
      // last window found is the answer.
      while (t && t->owner) {
        auto o = find_window(t->owner);
        if (!o) break;
        t = o.get();
      }
      return t ? t->handle : nullptr;
    }
    default: return nullptr;
  }
}

HWND SetParent(HWND child, HWND new_parent) {
  auto lock = tree_lock();
  auto w = get_window(child);
  if (!w) return nullptr;
  if (child == desktop_handle()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (!new_parent) new_parent = desktop_handle();
  auto p = get_window(new_parent);
  // Every parent link counts, not only those of WS_CHILD windows: a popup moved under a window
  // is still that window's descendant, and taking its parent there would make a loop.
  bool below_child = false;
  // Starts at the new parent itself, so a window cannot become its own parent either. If W holds A
  // and A holds B, moving W under B visits B, A and W, and is refused.
  for (auto up = p; up && !below_child; up = find_window(up->parent)) below_child = up->handle == child;
  if (!p || below_child) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HWND old = w->parent;
  // Leaves the old list before entering the new one, so the handle is in one list at a time.
  // Giving the same parent again just brings the window to the front.
  if (auto op = find_window(old)) {
    auto& list = op->children;
    list.erase(std::remove(list.begin(), list.end(), child), list.end());
  }
  w->parent = new_parent;
  p->children.insert(p->children.begin(), child);
  // Null also stands for a former parent that was the desktop, so only the failing paths above,
  // which set the last error, mean that nothing moved.
  return old == desktop_handle() ? nullptr : old;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  auto lock = tree_lock();
  auto w = get_window(hwnd);
  if (!w) return nullptr;
  // Owner and first child come from the window itself. The other commands need its siblings, so
  // the desktop, which has no parent, gets null for them.
  if (cmd == GW_OWNER) return w->owner;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  auto parent = find_window(w->parent);
  if (!parent) return nullptr;
  auto& list = parent->children;
  auto it = std::find(list.begin(), list.end(), hwnd);
  switch (cmd) {
    case GW_HWNDFIRST: return list.front();
    case GW_HWNDLAST: return list.back();
    // Next means further back in Z order and previous further forward; either end gives null.
    case GW_HWNDNEXT: return (it != list.end() && it + 1 != list.end()) ? *(it + 1) : nullptr;
    case GW_HWNDPREV: return (it != list.end() && it != list.begin()) ? *(it - 1) : nullptr;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

HWND GetTopWindow(HWND hwnd) {
  auto lock = tree_lock();
  auto w = get_window(hwnd ? hwnd : desktop_handle());
  if (!w || w->children.empty()) return nullptr;
  return w->children.front();
}

HWND GetDesktopWindow() { return desktop_handle(); }

// Looks at direct children only, from front to back. A null class or window name matches anything.
HWND FindWindowExA(HWND parent, HWND child_after, LPCSTR class_name, LPCSTR window_name) {
  auto lock = tree_lock();
  std::vector<HWND> children;
  if (parent == nullptr || parent == GetDesktopWindow()) {
    children = desktop().children;
  } else if (auto p = find_window(parent)) {
    children = p->children;
  } else {
    return nullptr;
  }
  // With `child_after` the search begins just behind it, so passing each result back in walks
  // through all matches. A handle that is not in the list finds nothing.
  bool searching = child_after == nullptr;
  for (HWND h : children) {
    if (!searching) {
      searching = h == child_after;
      continue;
    }
    auto w = find_window(h);
    if (!w) continue;
    if (class_name) {
      // The class may be given as an atom in place of a string pointer, and must then not be read
      // as text.
      if (IS_INTRESOURCE(class_name)) {
        if (w->cls->atom != static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(class_name))) continue;
      } else if (::strcasecmp(w->cls->name.c_str(), class_name) != 0) {
        continue;
      }
    }
    // Unlike the class name, the title must match in case as well.
    if (window_name && w->text != window_name) continue;
    return h;
  }
  return nullptr;
}

HWND FindWindowA(LPCSTR class_name, LPCSTR window_name) { return FindWindowExA(nullptr, nullptr, class_name, window_name); }

namespace {

// Calls `proc` for each window of a list taken beforehand that still exists, until it answers FALSE.
BOOL enumerate(const std::vector<HWND>& list, WNDENUMPROC proc, LPARAM param) {
  for (HWND h : list)
    if (IsWindow(h) && !proc(h, param)) return FALSE;
  return TRUE;
}

}  // namespace

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
  std::vector<HWND> list;
  {
    auto lock = tree_lock();
    list = desktop().children;
  }
  return enumerate(list, proc, param);
}

// Covers all descendants, not just direct children. A null parent means the desktop, and so every
// window below it.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
  std::vector<HWND> list;
  {
    auto lock = tree_lock();
    auto w = find_window(parent ? parent : desktop_handle());
    if (!w) return FALSE;
    collect(w->children, list, true);
  }
  return enumerate(list, proc, param);
}

// Only top-level windows are considered. A thread that has none gives TRUE without a call to
// `proc`.
BOOL EnumThreadWindows(DWORD thread_id, WNDENUMPROC proc, LPARAM param) {
  std::vector<HWND> list;
  {
    auto lock = tree_lock();
    for (HWND h : desktop().children)
      if (auto w = find_window(h); w && w->thread_id == thread_id) list.push_back(h);
  }
  return enumerate(list, proc, param);
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD process_id) {
  auto lock = tree_lock();
  auto w = get_window(hwnd);
  if (!w) return 0;
  // The tree holds windows of this process only, so the id is the same for each of them.
  if (process_id) *process_id = DWORD(::getpid());
  return w->thread_id;
}

HWND WindowFromPoint(POINT pt) { return window_at_point(pt); }

// A child's rectangle is already in the parent's client coordinates, like `pt`, so no conversion
// is needed. Hidden and disabled children count too, and grandchildren are not searched.
HWND ChildWindowFromPoint(HWND parent, POINT pt) {
  auto lock = tree_lock();
  auto w = get_window(parent);
  if (!w) return nullptr;
  RECT client{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  if (!rect_contains(client, pt)) return nullptr;
  for (HWND h : w->children) {
    auto c = find_window(h);
    if (c && rect_contains(c->rect, pt)) return h;
  }
  return parent;
}

HWND GetDlgItem(HWND dialog, int id) {
  auto lock = tree_lock();
  auto w = get_window(dialog);
  if (!w) return nullptr;
  // Only direct children are searched; if several share the id, the frontmost wins.
  for (HWND h : w->children)
    if (auto c = find_window(h); c && c->id == id) return h;
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  auto lock = tree_lock();
  auto w = get_window(hwnd);
  // Top-level windows answer 0 whatever their `id` holds.
  return w && w->is_child() ? int(w->id) : 0;
}
