// Cursors (the built-in shapes, SetCursor, ShowCursor counting), the caret and system metrics.
#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "user/cursor_resource.h"
#include "user/images/icon_objects.h"
#include "display/display.h"
#include "user/input.h"
#include "user/number_name.h"
#include "user/window_ops.h"
#include "display/window_surface.h"
#include "user/window_tree.h"
#include "win/errors.h"
#include "win/gdi.h"

namespace norv::platform::user {

namespace {

// Holds the process's mouse cursor and its single caret, and reports their changes to the display.
// A cursor handle is the address of a Cursor, built in or loaded from resources, or a handle from
// the icon code; lookups compare it before anything is read through it. SetCursor and ShowCursor
// change CursorState under its mutex, then tell_display sends a shape number or an image. Changes
// to the caret's place or visibility go through change_caret under the tree lock, and
// pixels_with_caret lays the caret over a copy, leaving the window's own pixels untouched.
struct Cursor {
  int id;  // a built-in shape; 0 for a cursor of its own
  std::shared_ptr<const display::CursorImage> image;
};

constexpr std::array<int, 13> kBuiltinIds{32512, 32513, 32514, 32515, 32516, 32642, 32643,
                                          32644, 32645, 32646, 32648, 32649, 32650};

// The table is built once and never moves, because the address of an entry serves as the cursor
// handle. A number outside kBuiltinIds gives null.
Cursor* builtin(int id) {
  static std::array<Cursor, kBuiltinIds.size()> cursors = [] {
    std::array<Cursor, kBuiltinIds.size()> c{};
    for (std::size_t i = 0; i < kBuiltinIds.size(); ++i) c[i].id = kBuiltinIds[i];
    return c;
  }();
  for (Cursor& c : cursors)
    if (c.id == id) return &c;
  return nullptr;
}

// Compares addresses only: a handle may be a number (LoadImageA's cursors), not a Cursor.
bool is_builtin(HCURSOR h) {
  auto* p = reinterpret_cast<Cursor*>(h);
  for (int id : kBuiltinIds)
    if (builtin(id) == p) return true;
  return false;
}

// Cursors loaded from resources: shared, one per module and name, kept for the process's life as
// Windows keeps shared cursors.
struct LoadedCursors {
  std::mutex mutex;
  // Each Cursor is allocated on its own, so its address, which is the handle, stays the same as
  // the map grows.
  std::map<std::pair<HMODULE, std::string>, std::unique_ptr<Cursor>> cursors;
};

LoadedCursors& loaded() {
  static LoadedCursors l;
  return l;
}

// Searches the loaded cursors by address, so a foreign handle is never dereferenced. The inner
// block ends the lock before the icon code is asked.
std::shared_ptr<const display::CursorImage> image_of(HCURSOR h) {
  {
    std::lock_guard lock(loaded().mutex);
    for (const auto& [key, cursor] : loaded().cursors)
      if (reinterpret_cast<HCURSOR>(cursor.get()) == h) return cursor->image;
  }
  // Cursors (and icons) that LoadImageA made.
  return images::icon_cursor_form(h);
}

HCURSOR load_from_resources(HMODULE module, LPCSTR name) {
  std::string key = name_or_number(name);
  // Upper-casing makes the lookup ignore case: "Arrow" and "ARROW" share one entry and one handle.
  for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
  {
    std::lock_guard lock(loaded().mutex);
    auto it = loaded().cursors.find({module, key});
    if (it != loaded().cursors.end()) return reinterpret_cast<HCURSOR>(it->second.get());
  }
  // The resource is read without the lock, so two threads may both load the same cursor. The check
  // of the slot below keeps the first one, and both callers get the same handle.
  auto image = load_cursor_resource(module, name);
  if (!image) return nullptr;
  std::lock_guard lock(loaded().mutex);
  auto& slot = loaded().cursors[{module, key}];
  if (!slot) slot = std::make_unique<Cursor>(Cursor{0, std::move(image)});
  return reinterpret_cast<HCURSOR>(slot.get());
}

struct CursorState {
  std::mutex mutex;
  HCURSOR current = nullptr;
  // The cursor shows while this is 0 or more; each hide takes one off and each show adds one.
  int show_count = 0;
};

CursorState& cursor_state() {
  static CursorState s;
  return s;
}

// The state is copied under the mutex and the display is called after it is released. Number 0
// means that no cursor shows, either because it is hidden or because none is set.
void tell_display() {
  int id = 0;
  HCURSOR h = nullptr;
  {
    std::lock_guard lock(cursor_state().mutex);
    h = cursor_state().current;
    if (cursor_state().show_count >= 0 && h) id = is_builtin(h) ? reinterpret_cast<Cursor*>(h)->id : 32512;
  }
  // A cursor that is not built in is sent as an image. If no image is found, the 32512 chosen
  // above goes out instead, so the standard arrow shows.
  if (id != 0 && !is_builtin(h)) {
    if (auto image = image_of(h)) {
      display::current().cursor_image_changed(std::move(image));
      return;
    }
  }
  display::current().cursor_changed(id);
}

struct CaretState {
  HWND hwnd = nullptr;
  SIZE size{};
  // In client coordinates of hwnd; caret_area turns it into surface coordinates.
  POINT pos{};
  int hide_count = 1;  // a new caret is hidden until ShowCaret
  UINT blink = 530;
  bool grey = false;
  std::vector<std::uint32_t> shape;  // a bitmap caret's pixels (0x00RRGGBB, rows top-down)
};

// A bitmap's pixels as 0x00RRGGBB rows, top-down, and its size; nullopt for a bitmap that is none.
std::optional<std::vector<std::uint32_t>> bitmap_pixels(HBITMAP bitmap, SIZE* size) {
  BITMAP info{};
  // GetObjectA returns the number of bytes it filled in, so any other count means the handle is
  // not a bitmap.
  if (GetObjectA(bitmap, sizeof info, &info) != int(sizeof info) || info.bmWidth <= 0 || info.bmHeight <= 0)
    return std::nullopt;
  BITMAPINFO request{};
  request.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  request.bmiHeader.biWidth = info.bmWidth;
  // A negative height asks for rows from the top down, the order in which pixels_with_caret
  // indexes the shape.
  request.bmiHeader.biHeight = -info.bmHeight;
  request.bmiHeader.biPlanes = 1;
  request.bmiHeader.biBitCount = 32;
  request.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint32_t> pixels(std::size_t(info.bmWidth) * std::size_t(info.bmHeight));
  HDC screen = GetDC(nullptr);
  int rows = GetDIBits(screen, bitmap, 0, UINT(info.bmHeight), pixels.data(), &request, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (rows != info.bmHeight) return std::nullopt;
  // The top byte of a 32-bit BI_RGB pixel has no defined value; clearing it keeps the later XOR to
  // the colour bits.
  for (auto& p : pixels) p &= 0x00FFFFFF;
  *size = SIZE{info.bmWidth, info.bmHeight};
  return pixels;
}

CaretState& caret() {
  static CaretState c;  // guarded by the tree lock
  return c;
}

// Where the caret shows in its top-level window's surface: the caret's rectangle cut to what of
// its window is visible (lock held). Empty while hidden. `origin` gets the caret's top-left
// corner in the surface.
RectSet caret_area(HWND* top_level, POINT* caret_origin = nullptr) {
  const CaretState& c = caret();
  *top_level = nullptr;
  if (!c.hwnd || c.hide_count > 0) return RectSet{};
  auto w = find_window(c.hwnd);
  if (!w) return RectSet{};
  Window* top = top_level_of(*w);
  if (!top) return RectSet{};
  *top_level = top->handle;
  POINT client = client_origin_on_screen(*w), origin = window_origin_on_screen(*top);
  RectSet area = visible_region(*w, true);
  area.intersect(RECT{client.x + c.pos.x, client.y + c.pos.y, client.x + c.pos.x + c.size.cx,
                      client.y + c.pos.y + c.size.cy});
  // Screen to surface: with the client area at (110, 120), the caret at (5, 6) and the top-level
  // window at (100, 90), the caret starts at (15, 36).
  area.offset(-origin.x, -origin.y);
  if (caret_origin) *caret_origin = POINT{client.x + c.pos.x - origin.x, client.y + c.pos.y - origin.y};
  return area;
}

// Runs a change of the caret and tells the display where it was and where it is now.
template <class Change>
BOOL change_caret(Change change) {
  HWND old_top = nullptr, new_top = nullptr;
  RectSet before, after;
  BOOL result;
  {
    // Both areas are measured under the same lock as the change, so they belong together. The
    // display is told after the lock is released, about the old place as well, or a moved caret
    // would leave its image behind.
    auto lock = tree_lock();
    before = caret_area(&old_top);
    result = change(caret());
    after = caret_area(&new_top);
  }
  if (old_top && !before.empty()) surface_changed(old_top, before.bounds());
  if (new_top && !after.empty()) surface_changed(new_top, after.bounds());
  return result;
}

}  // namespace

// The result points into the surface or into scratch, so it lasts only while both stay unchanged.
// The tree lock must be held, as caret_area needs it, and top must have a surface.
const std::uint32_t* pixels_with_caret(const Window& top, std::vector<std::uint32_t>& scratch) {
  const Surface& s = *top.surface;
  HWND holder = nullptr;
  POINT origin{};
  RectSet area = caret_area(&holder, &origin);
  const bool drawn = !s.pixels.empty();
  if (!drawn) scratch.assign(std::size_t(s.width) * std::size_t(s.height), kUndrawnSurface);
  if (holder != top.handle || area.empty()) return drawn ? s.pixels.data() : scratch.data();
  // The copy is made only once a caret is known to show in this window; otherwise the surface's
  // own pixels are returned as they are.
  if (drawn) scratch = s.pixels;
  area.intersect(RECT{0, 0, s.width, s.height});
  const CaretState& c = caret();
  // The caret inverts what is under it, so it shows on any background: all of it, every other
  // pixel of a grey caret, or the white of a bitmap caret.
  for (const RECT& r : area.rects())
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x) {
        // Measured from the caret's real corner, not from the clipped area. If 3 pixels are cut
        // off at the left, the first cx is 3 and the pattern does not shift.
        LONG cx = x - origin.x, cy = y - origin.y;
        std::uint32_t mask = 0x00FFFFFF;
        if (!c.shape.empty()) mask = c.shape[std::size_t(cy) * std::size_t(c.size.cx) + std::size_t(cx)];
        else if (c.grey && (cx + cy) % 2 != 0) mask = 0;
        scratch[std::size_t(y) * std::size_t(s.width) + std::size_t(x)] ^= mask;
      }
  return scratch.data();
}

int current_cursor_id() {
  std::lock_guard lock(cursor_state().mutex);
  HCURSOR h = cursor_state().current;
  if (cursor_state().show_count < 0 || !h) return 0;
  // Follows the rule of tell_display, but a cursor with its own image is always reported as 32512
  // here.
  return is_builtin(h) ? reinterpret_cast<Cursor*>(h)->id : 32512;
}

}  // namespace norv::platform::user

using namespace norv::platform::user;
namespace display = norv::platform::display;

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // The system's shapes answer for a null instance; a module's cursors come from its resources.
  if (IS_INTRESOURCE(name) && !instance) {
    if (Cursor* c = builtin(int(reinterpret_cast<ULONG_PTR>(name)))) return reinterpret_cast<HCURSOR>(c);
  }
  return load_from_resources(reinterpret_cast<HMODULE>(instance), name);
}

BOOL DestroyCursor(HCURSOR cursor) {
  // Only handles known to the icon code are destroyed. Built-in and loaded cursors are shared, so
  // they stay alive and the call still reports success.
  if (norv::platform::images::icon_lookup(cursor)) return norv::platform::images::icon_destroy(cursor) ? TRUE : FALSE;
  return cursor ? TRUE : FALSE;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old;
  {
    std::lock_guard lock(cursor_state().mutex);
    old = cursor_state().current;
    if (old == cursor) return old;
    cursor_state().current = cursor;
  }
  // Called outside the block, because tell_display takes the same mutex, which is not recursive.
  tell_display();
  return old;
}

HCURSOR GetCursor() {
  std::lock_guard lock(cursor_state().mutex);
  return cursor_state().current;
}

int ShowCursor(BOOL show) {
  int count;
  {
    std::lock_guard lock(cursor_state().mutex);
    count = cursor_state().show_count += show ? 1 : -1;
  }
  // Visibility changes only between 0 and -1, so a second hide, from -1 to -2, sends nothing.
  if (count == 0 || count == -1) tell_display();
  return count;
}

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height) {
  if (!get_window(hwnd)) return FALSE;
  // The value 1 is not a bitmap handle but asks for a grey caret.
  const bool grey = bitmap == reinterpret_cast<HBITMAP>(1);
  SIZE size{width > 0 ? width : GetSystemMetrics(SM_CXBORDER), height > 0 ? height : GetSystemMetrics(SM_CYBORDER)};
  std::vector<std::uint32_t> shape;
  if (bitmap && !grey) {
    auto pixels = bitmap_pixels(bitmap, &size);
    // Returns before change_caret, so a bad bitmap leaves the existing caret as it was.
    if (!pixels) return FALSE;
    shape = std::move(*pixels);
  }
  return change_caret([&](CaretState& c) {
    c.hwnd = hwnd;
    c.size = size;
    c.pos = POINT{};
    c.hide_count = 1;
    c.grey = grey;
    c.shape = std::move(shape);
    return TRUE;
  });
}

BOOL DestroyCaret() {
  return change_caret([](CaretState& c) {
    if (!c.hwnd) return FALSE;
    // Everything is reset except the blink time, which is a setting that outlives a single caret.
    c = CaretState{nullptr, {}, {}, 1, c.blink, false, {}};
    return TRUE;
  });
}

BOOL SetCaretPos(int x, int y) {
  return change_caret([&](CaretState& c) {
    if (!c.hwnd) return FALSE;
    c.pos = POINT{x, y};
    return TRUE;
  });
}

BOOL GetCaretPos(LPPOINT point) {
  auto lock = tree_lock();
  if (!point) return FALSE;
  *point = caret().pos;
  return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
  return change_caret([&](CaretState& c) {
    // A null hwnd means whichever window has the caret. Hides add up: after two HideCaret calls on
    // a showing caret, two ShowCaret calls are needed, and a further one fails.
    if (!c.hwnd || (hwnd && hwnd != c.hwnd) || c.hide_count == 0) return FALSE;
    --c.hide_count;
    return TRUE;
  });
}

BOOL HideCaret(HWND hwnd) {
  return change_caret([&](CaretState& c) {
    if (!c.hwnd || (hwnd && hwnd != c.hwnd)) return FALSE;
    ++c.hide_count;
    return TRUE;
  });
}

UINT GetCaretBlinkTime() {
  auto lock = tree_lock();
  return caret().blink;
}

BOOL SetCaretBlinkTime(UINT milliseconds) {
  auto lock = tree_lock();
  caret().blink = milliseconds;
  return TRUE;
}

int GetSystemMetrics(int index) {
  SIZE screen = display::current().desktop_size();
  switch (index) {
    case SM_CXSCREEN: return screen.cx;
    case SM_CYSCREEN: return screen.cy;
    case SM_CXFULLSCREEN: return screen.cx;
    // The screen height less the 19 pixels of a caption.
    case SM_CYFULLSCREEN: return screen.cy - 19;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CXHSCROLL: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYMENU: return 19;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_SWAPBUTTON: return 0;
    case SM_MOUSEWHEELPRESENT: return 1;
    default: return 0;
  }
}
