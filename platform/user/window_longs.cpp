// Window longs (styles, procedure, user data, extra bytes), text, properties and enabling.
#include <algorithm>
#include <cstring>
#include <optional>
#include <strings.h>

#include "user/message_queue.h"
#include "user/number_name.h"
#include "user/window_ops.h"
#include "user/window_tree.h"
#include "win/errors.h"

namespace norv::platform::user {

namespace {

// Reads and changes the values a window carries. The long and pointer forms share get_long() and
// set_long(), where negative indexes name fields and the others are byte offsets into the extra
// bytes; the word forms go straight to exchange_extra() and so reach the extra bytes alone. Text
// calls are turned into messages for the window's procedure, and properties are a list of name and
// handle pairs in the Window. That state is guarded by the tree lock, which set_long() and
// EnableWindow() release before they call a window procedure.
bool extra_range(const Window& w, int index, std::size_t size) {
  return index >= 0 && std::size_t(index) + size <= w.extra.size();
}

// The caller has checked the range. The bytes are copied because an offset such as 2 need not be
// aligned for T.
template <class T>
T read_extra(const Window& w, int index) {
  T v;
  std::memcpy(&v, &w.extra[std::size_t(index)], sizeof v);
  return v;
}

template <class T>
void write_extra(Window& w, int index, T v) {
  std::memcpy(&w.extra[std::size_t(index)], &v, sizeof v);
}

// Reads `size` bytes (a WORD, a LONG or a LONG_PTR) of the window's extra bytes at `index` and,
// with `value`, replaces them; lock held. The old value, or 0 with ERROR_INVALID_INDEX outside
// the extra bytes.
LONG_PTR exchange_extra(Window& w, int index, std::size_t size, std::optional<LONG_PTR> value) {
  // With 8 extra bytes a LONG fits at offset 4 (4 + 4 = 8), but an 8-byte LONG_PTR does not (4 + 8
  // = 12).
  if (!extra_range(w, index, size)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  // The unnamed argument serves only to pick T. Widening follows T's sign: a LONG of -1 stays -1,
  // while a WORD of 0xFFFF becomes 65535.
  auto exchange = [&]<class T>(T) -> LONG_PTR {
    T old = read_extra<T>(w, index);
    if (value) write_extra<T>(w, index, T(*value));
    return LONG_PTR(old);
  };
  switch (size) {
    case sizeof(WORD): return exchange(WORD{});
    case sizeof(LONG): return exchange(LONG{});
    default: return exchange(LONG_PTR{});
  }
}

LONG_PTR get_long(HWND hwnd, int index, std::size_t size) {
  auto lock = tree_lock();
  auto w = get_window(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->is_child() ? w->parent : w->owner);
    // Through LONG, so a style with WS_POPUP (0x80000000) reads as the same negative number
    // through the LONG and the pointer forms.
    case GWL_STYLE: return LONG_PTR(LONG(w->style));
    case GWL_EXSTYLE: return LONG_PTR(LONG(w->ex_style));
    case GWL_USERDATA: return w->user_data;
    case GWL_ID: return w->id;
    default: break;
  }
  return exchange_extra(*w, index, size, std::nullopt);
}

LONG_PTR set_long(HWND hwnd, int index, LONG_PTR value, std::size_t size) {
  DWORD old_style = 0, new_style = 0;
  bool style_change = false;
  LONG_PTR old = 0;
  {
    auto lock = tree_lock();
    auto w = get_window(hwnd);
    if (!w) return 0;
    // Another thread may not replace the procedure; this check covers no other index.
    if (w->thread_id != current_thread_id() && index == GWL_WNDPROC) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    switch (index) {
      case GWL_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
      case GWL_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
      case GWL_HWNDPARENT:
        old = reinterpret_cast<LONG_PTR>(w->owner);
        if (!w->is_child()) {
          HWND owner = reinterpret_cast<HWND>(value);
          w->owner = owner == desktop_handle() || owner == hwnd ? nullptr : owner;
        }
        return old;
      case GWL_USERDATA:
        old = w->user_data;
        w->user_data = value;
        return old;
      case GWL_ID:
        old = w->id;
        w->id = value;
        return old;
      case GWL_STYLE:
      case GWL_EXSTYLE:
        // Only noted here: the change sends messages, and those must go out after the lock is
        // released.
        style_change = true;
        old_style = index == GWL_STYLE ? w->style : w->ex_style;
        new_style = DWORD(value);
        break;
      default: return exchange_extra(*w, index, size, value);
    }
  }
  if (style_change) {
    // Laid out as a STYLESTRUCT, old style first, since handlers read it through lparam.
    struct { DWORD old_style, new_style; } change{old_style, new_style};
    call_window_proc(hwnd, WM_STYLECHANGING, WPARAM(index), reinterpret_cast<LPARAM>(&change));
    {
      auto lock = tree_lock();
      // Looked up again because the WM_STYLECHANGING handler may have destroyed the window. That
      // handler may also have edited change.new_style, which is why the struct is used below and
      // not value.
      auto w = find_window(hwnd);
      if (!w) return 0;
      DWORD& target = index == GWL_STYLE ? w->style : w->ex_style;
      // Visibility changes through ShowWindow only keep the bit; the frame follows the style.
      target = change.new_style;
      recompute_client(*w);
    }
    call_window_proc(hwnd, WM_STYLECHANGED, WPARAM(index), reinterpret_cast<LPARAM>(&change));
    notify_display(hwnd);
    return LONG_PTR(LONG(old_style));
  }
  return old;
}

}  // namespace

}  // namespace norv::platform::user

using namespace norv::platform::user;

namespace {
// A procedure, instance or owner does not fit in a LONG on a 64-bit build: the LONG forms refuse
// those indexes (as 64-bit Windows does) instead of handing out cut pointers; callers that subclass
// use the pointer forms.
bool pointer_index(int index) { return index == GWL_WNDPROC || index == GWL_HINSTANCE || index == GWL_HWNDPARENT; }
}  // namespace

LONG GetWindowLongA(HWND hwnd, int index) {
  if (pointer_index(index)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return LONG(get_long(hwnd, index, sizeof(LONG)));
}
LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
  if (pointer_index(index)) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  return LONG(set_long(hwnd, index, value, sizeof(LONG)));
}
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) { return get_long(hwnd, index, sizeof(LONG_PTR)); }
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) { return set_long(hwnd, index, value, sizeof(LONG_PTR)); }

WORD GetWindowWord(HWND hwnd, int index) {
  // exchange_extra() needs the lock held, so it stays until the return. A negative index is
  // refused there with ERROR_INVALID_INDEX.
  auto lock = tree_lock();
  auto w = get_window(hwnd);
  return w ? WORD(exchange_extra(*w, index, sizeof(WORD), std::nullopt)) : 0;
}

WORD SetWindowWord(HWND hwnd, int index, WORD value) {
  auto lock = tree_lock();
  auto w = get_window(hwnd);
  return w ? WORD(exchange_extra(*w, index, sizeof(WORD), LONG_PTR(value))) : 0;
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (!proc) return 0;
  return proc(hwnd, msg, wparam, lparam);
}

int GetWindowTextA(HWND hwnd, LPSTR text, int max_count) {
  if (!text || max_count <= 0) return 0;
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    text[0] = '\0';
    return 0;
  }
  // Asked through a message, so a procedure that keeps its own text can answer; max_count includes
  // the NUL.
  return int(SendMessageA(hwnd, WM_GETTEXT, WPARAM(max_count), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthA(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return int(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return BOOL(SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}

BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data) {
  auto lock = tree_lock();
  auto w = get_window(hwnd);
  if (!w || !name) return FALSE;
  std::string key = name_or_number(name);
  // Replacing in place keeps one entry per name regardless of case, which lets find_prop() stop at
  // the first match.
  for (auto& [k, v] : w->props)
    if (::strcasecmp(k.c_str(), key.c_str()) == 0) {
      v = data;
      return TRUE;
    }
  w->props.emplace_back(key, data);
  return TRUE;
}

namespace {
HANDLE find_prop(HWND hwnd, LPCSTR name, bool remove) {
  auto lock = tree_lock();
  auto w = find_window(hwnd);
  if (!w || !name) return nullptr;
  std::string key = name_or_number(name);
  for (auto it = w->props.begin(); it != w->props.end(); ++it)
    if (::strcasecmp(it->first.c_str(), key.c_str()) == 0) {
      // Taken out before erase() invalidates the iterator. A null result can mean a missing
      // property or a stored null.
      HANDLE data = it->second;
      if (remove) w->props.erase(it);
      return data;
    }
  return nullptr;
}
}  // namespace

HANDLE GetPropA(HWND hwnd, LPCSTR name) { return find_prop(hwnd, name, false); }
HANDLE RemovePropA(HWND hwnd, LPCSTR name) { return find_prop(hwnd, name, true); }

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool was_disabled = false;
  {
    auto lock = tree_lock();
    auto w = get_window(hwnd);
    if (!w) return FALSE;
    was_disabled = (w->style & WS_DISABLED) != 0;
    // Nothing changes if the state is already as asked: TRUE on an enabled window compares true
    // with true and returns FALSE, with no WM_ENABLE. TRUE on a disabled one goes on and returns
    // TRUE.
    if (bool(enable) == !was_disabled) return was_disabled;
    if (enable) w->style &= ~WS_DISABLED;
    else w->style |= WS_DISABLED;
  }
  if (!enable) {
    // Focus and capture are the window's thread's to give up.
    run_on_thread(GetWindowThreadProcessId(hwnd, nullptr), [hwnd] {
      if (GetFocus() == hwnd || IsChild(hwnd, GetFocus())) SetFocus(nullptr);
      if (GetCapture() == hwnd) ReleaseCapture();
    });
  }
  // Sent after the style bit has changed, so a handler that looks sees the new state.
  call_window_proc(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return was_disabled;
}
