// CreateWindowEx and DestroyWindow.
#include <algorithm>

#include "display/display.h"
#include "user/input.h"
#include "user/message_queue.h"
#include "user/window_ops.h"
#include "user/window_tree.h"
#include "win/errors.h"

namespace norv::platform::user {

namespace {


// Creates windows and takes them down again. CreateWindowExA resolves the class, fills a Window,
// links it into the tree under the tree lock and then, with the lock released, sends WM_NCCREATE,
// WM_CREATE, WM_SIZE and WM_MOVE before it shows the window. DestroyWindow marks the window,
// destroys the ones it owns, hides it and leaves the subtree to send_destroy(). A window procedure
// may itself destroy windows, so handles are looked up again after messages instead of keeping
// pointers across them.
std::shared_ptr<WindowClass> lookup_class(LPCSTR name, HINSTANCE instance) {
  if (name == nullptr) return nullptr;
  if (IS_INTRESOURCE(name)) return find_class_atom(static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name)));
  return find_class(name, instance);
}

// Destroys `hwnd` and its children: WM_DESTROY parent first, WM_NCDESTROY children first.
void send_destroy(HWND hwnd) {
  call_window_proc(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  {
    auto lock = tree_lock();
    // Copied after WM_DESTROY, so children the handler destroyed itself are not visited; a copy,
    // because each child removes itself from this list on its way out.
    if (auto w = find_window(hwnd)) children = w->children;
  }
  for (HWND child : children) {
    {
      auto lock = tree_lock();
      auto c = find_window(child);
      // An earlier sibling's handler may have destroyed this child or be doing so.
      if (!c || c->destroying) continue;
      c->destroying = true;
    }
    send_destroy(child);
  }
  call_window_proc(hwnd, WM_NCDESTROY, 0, 0);
  forget_input_window(hwnd);
  DWORD thread_id = 0;
  {
    auto lock = tree_lock();
    auto w = find_window(hwnd);
    if (!w) return;
    thread_id = w->thread_id;
    if (auto parent = find_window(w->parent)) {
      auto& siblings = parent->children;
      siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
    }
    unregister_window(hwnd);
  }
  forget_window_messages(hwnd, thread_id);
}

}  // namespace

}  // namespace norv::platform::user

using namespace norv::platform::user;
namespace display = norv::platform::display;

HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  auto cls = lookup_class(class_name, instance);
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  auto w = std::make_shared<Window>();
  w->cls = cls;
  // Left out until ShowWindow at the end, so the window is not marked visible while the first
  // creation messages run.
  w->style = style & ~WS_VISIBLE;
  w->ex_style = ex_style;
  w->text = window_name ? window_name : "";
  w->proc = cls->proc;
  w->instance = instance;
  w->extra.assign(std::size_t(cls->window_extra), std::byte{0});
  w->queue = current_queue();
  w->thread_id = w->queue->thread_id;
  {
    auto lock = tree_lock();
    if (style & WS_CHILD) {
      auto p = find_window(parent);
      if (!p || parent == desktop_handle()) {
        SetLastError(parent ? ERROR_INVALID_WINDOW_HANDLE : ERROR_TLW_WITH_WSCHILD);
        return nullptr;
      }
      w->parent = parent;
      // For a child window the menu argument carries its control id.
      w->id = reinterpret_cast<LONG_PTR>(menu);
    } else {
      // A top-level window made over the desktop is owned by nothing: the desktop is no window a
      // user could return to, and activating it would put it among its own children.
      if (parent && parent != HWND_MESSAGE && parent != desktop_handle()) {
        auto owner = get_window(parent);
        if (!owner) return nullptr;
        // Owners are top-level windows: a child given as parent is replaced by the top-level
        // window above it.
        Window* root = owner->is_child() ? top_level_of(*owner) : owner.get();
        w->owner = root ? root->handle : nullptr;
      }
      w->parent = desktop_handle();
      // Overlapped windows always have a caption and clip their siblings.
      if (!(style & WS_POPUP)) w->style |= WS_CAPTION | WS_CLIPSIBLINGS;
      // A default x decides y as well, and a default width decides the height: on a 1920x1080
      // desktop the window becomes 1440x810 at 40,40.
      if (x == CW_USEDEFAULT) x = y = 40;
      if (width == CW_USEDEFAULT) {
        SIZE screen = display::current().desktop_size();
        width = screen.cx * 3 / 4;
        height = screen.cy * 3 / 4;
      }
    }
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
    w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    recompute_client(*w);
    register_window(w);
    if (!w->is_child()) {
      ensure_surface(*w);
      // The queue of the first top-level window becomes the display thread's, which
      // on_display_thread() tests against.
      if (!ui_queue()) set_ui_queue(w->queue);
    }
    auto p = find_window(w->parent);
    place_in_z(*p, w->handle, (ex_style & WS_EX_TOPMOST) ? HWND_TOPMOST : HWND_TOP);
  }
  HWND hwnd = w->handle;

  // Holds the position and size after the defaults were resolved, but the style as the caller
  // passed it, WS_VISIBLE included.
  CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x, LONG(style), window_name, class_name, ex_style};
  if (!call_window_proc(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(hwnd);
    // Set after DestroyWindow, whose handlers and calls could replace the last error.
    SetLastError(1400);
    return nullptr;
  }
  if (call_window_proc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!IsWindow(hwnd)) return nullptr;
  RECT client{};
  GetClientRect(hwnd, &client);
  call_window_proc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  {
    auto lock = tree_lock();
    auto cw = find_window(hwnd);
    if (!cw) return nullptr;
    POINT origin{cw->client.left, cw->client.top};
    // The origin is copied first, so the procedure runs without the tree lock.
    lock.unlock();
    call_window_proc(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  }
  if (!IsWindow(hwnd)) return nullptr;
  notify_display(hwnd);
  if (style & WS_VISIBLE) {
    if (style & WS_MINIMIZE) ShowWindow(hwnd, SW_SHOWMINIMIZED);
    else if (style & WS_MAXIMIZE) ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    else ShowWindow(hwnd, SW_SHOW);
  }
  return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
  std::vector<HWND> owned;
  bool top_level = false;
  {
    auto lock = tree_lock();
    auto w = get_window(hwnd);
    if (!w || hwnd == desktop_handle()) {
      if (w) SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (w->thread_id != current_thread_id()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A handler that calls DestroyWindow on its own window during destruction gets TRUE and starts
    // no second round.
    if (w->destroying) return TRUE;
    w->destroying = true;
    top_level = !w->is_child();
    // Collected first and destroyed after the lock is gone, since each destruction edits the
    // desktop's child list.
    if (top_level)
      for (HWND h : desktop().children)
        if (auto o = find_window(h); o && o->owner == hwnd) owned.push_back(h);
  }
  // Owned windows go first, then the window hides and its tree is torn down.
  for (HWND h : owned) DestroyWindow(h);
  if (IsWindowVisible(hwnd) || (GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE))
    set_window_pos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  send_destroy(hwnd);
  if (top_level) display::current().window_destroyed(hwnd);
  return TRUE;
}
