// The process's window tree: classes, windows, handles and the one lock that guards them.
// Window procedures are never called with the lock held.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "user/rect_set.h"
#include "user/write_journal.h"
#include "win/user.h"

namespace norv::platform::user {

// WM_GETTEXT's answer: as much of `text` as fits in a buffer of `size` bytes with its closing
// zero, cut between two characters so that the caller never gets half of one; the bytes copied.
LRESULT copy_text_out(std::string_view text, WPARAM size, LPARAM buffer);

struct ThreadQueue;

struct WindowClass {
  std::string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON small_icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::string menu_name;
  int window_extra = 0;
  std::vector<std::byte> extra;
};

struct Surface {
  int width = 0;
  int height = 0;
  // Empty until something draws into the surface, which is white until then: a window that is
  // never drawn into (a hidden helper, a full-screen window that a DirectDraw play covers) never
  // writes its pages. Take them for drawing through writable_pixels.
  std::vector<std::uint32_t> pixels;
  RECT dirty{};  // changed since the display last showed it
  std::uint64_t id = 0;  // no two surfaces of the process share one
  WriteJournal writes;   // what was written into the pixels, for callers that copy pictures in again
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> cls;
  DWORD style = 0;
  DWORD ex_style = 0;
  std::string text;
  HWND parent = nullptr;  // the desktop for top-level windows
  HWND owner = nullptr;
  std::vector<HWND> children;  // Z order, topmost first
  RECT rect{};                  // window rectangle in the parent's client coordinates
  RECT client{};                // client rectangle in the parent's client coordinates
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  LONG_PTR id = 0;
  LONG_PTR user_data = 0;
  std::vector<std::byte> extra;
  std::vector<std::pair<std::string, HANDLE>> props;
  std::shared_ptr<ThreadQueue> queue;
  DWORD thread_id = 0;

  RectSet update;  // client coordinates
  bool erase_pending = false;
  bool internal_paint = false;
  std::optional<RectSet> shape;  // window coordinates
  bool destroying = false;
  bool minimized = false;
  bool maximized = false;
  RECT restore_rect{};
  std::unique_ptr<Surface> surface;  // top-level windows only
  // The state of the layer's own window classes (controls, dialogs), owned by the window.
  std::shared_ptr<void> control;
  bool dialog = false;
  // Top-level windows: where the keyboard focus was when the window last lost the activation.
  HWND last_focus = nullptr;
  // The window's own scroll bars: [0] horizontal, [1] vertical.
  struct ScrollBar {
    int min = 0, max = 0, pos = 0;
    bool shown = false;
    // While the thumb is dragged it is drawn where the pointer has taken it.
    bool tracking = false;
    int track_pos = 0;
    int drawn_pos() const { return tracking ? track_pos : pos; }
  } scroll[2];
  bool frame_dirty = false;  // the non-client area owes a WM_NCPAINT  // made from a dialog template; `control` holds its DialogState

  bool visible() const { return (style & WS_VISIBLE) != 0; }
  bool is_child() const { return (style & WS_CHILD) != 0; }
};

// The lock of the tree. Recursive so helpers can call each other; never held across a call into
// a window procedure.
std::unique_lock<std::recursive_mutex> tree_lock();

// The window behind a handle, or null (with ERROR_INVALID_WINDOW_HANDLE) for a bad one. The
// desktop window is a window too.
std::shared_ptr<Window> find_window(HWND hwnd);
std::shared_ptr<Window> get_window(HWND hwnd);  // find_window + last error
HWND desktop_handle();
Window& desktop();

HWND register_window(std::shared_ptr<Window> window);
void unregister_window(HWND hwnd);
std::vector<HWND> all_windows();

// Class registry. The layer's own classes (dialog, controls) are registered on first lookup.
std::shared_ptr<WindowClass> find_class(std::string_view name, HINSTANCE instance);
std::shared_ptr<WindowClass> find_class_atom(ATOM atom);
// Registers one of the layer's own classes; `atom` 0 takes the next free atom.
void register_builtin_class(const WNDCLASSEXA& wc, ATOM atom);
// Registers the layer's own classes (lock held); defined with them.
void register_builtin_classes();

// The state a built-in class keeps for one window, made on first use; null for a bad handle.
template <class T>
std::shared_ptr<T> control_state(HWND hwnd) {
  auto lock = tree_lock();
  auto w = find_window(hwnd);
  if (!w) return nullptr;
  if (!w->control) w->control = std::make_shared<T>();
  return std::static_pointer_cast<T>(w->control);
}

// Geometry helpers (lock held by the caller).
POINT client_origin_on_screen(const Window& w);  // client (0,0) in screen coordinates
POINT window_origin_on_screen(const Window& w);  // window (0,0) in screen coordinates
Window* top_level_of(Window& w);                 // the top-level window holding w (w itself)
bool visible_on_screen(const Window& w);         // w and all ancestors visible, none minimised
// Non-client widths for a style: frame on each side and the caption height.
struct FrameMetrics {
  int left = 0, top = 0, right = 0, bottom = 0;
};
FrameMetrics frame_metrics(DWORD style, DWORD ex_style);
// The width of a vertical and the height of a horizontal scroll bar (SM_CXVSCROLL).
inline constexpr int kScrollBarSize = 16;
void recompute_client(Window& w);
// A top-level window's pixels as the display shows them: the surface, with the caret when it is
// shown there (then a copy in `scratch`). Lock and draw lock held.
const std::uint32_t* pixels_with_caret(const Window& top, std::vector<std::uint32_t>& scratch);
// Whether the window has a non-client area (a frame, border or caption).
bool has_frame(const Window& w);
// The surface of a top-level window sized to its window rectangle.
void ensure_surface(Window& top);
// The surface's pixels for drawing, written white first when nothing has drawn into it yet.
std::uint32_t* writable_pixels(Surface& s);
// The colour of a surface that nothing has drawn into.
inline constexpr std::uint32_t kUndrawnSurface = 0x00FFFFFF;

// The deepest visible, enabled window under a screen point (shapes honoured), or null. With
// `see_through_transparent`, top-level windows with WS_EX_TRANSPARENT (such as one that shows what
// is dragged under the pointer) are passed over for what lies beneath: where a drag would drop.
HWND window_at_point(POINT screen, bool see_through_transparent = false);

// The thread id the layer uses for USER's thread affinity.
DWORD current_thread_id();

}  // namespace norv::platform::user
