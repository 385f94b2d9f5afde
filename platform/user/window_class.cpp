// Window classes: RegisterClass, class longs and the lookup CreateWindow uses.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "user/window_tree.h"
#include "win/errors.h"

namespace norv::platform::user {

namespace {

// Keeps the process's window classes in one table under the tree lock. Registering checks the
// caller's structure, copies it into a shared WindowClass and returns its atom; the lookups by
// name or atom give out that same object, and windows hold it too. Changes through the class longs
// therefore reach existing windows wherever they read the class. Functions here take the tree lock
// while a caller already holds it, so that lock must stay re-entrant.
struct ClassTable {
  std::vector<std::shared_ptr<WindowClass>> classes;
  ATOM next_atom = 0xC000;
  bool builtins = false;
};

// The table, with the layer's own classes in it (the tree lock guards both). It lives until exit:
// a library's detach at exit unregisters its classes after the other statics are gone.
ClassTable& classes() {
  static auto* table = new ClassTable;
  if (!table->builtins) {
    // Set before the call, because register_builtin_class() comes back here through
    // register_class(); set later, it would recurse without end.
    table->builtins = true;
    register_builtin_classes();
  }
  return *table;
}

// Lengths are compared first because a string_view need not end in a NUL: "Button" equals "BUTTON"
// but not "Button2".
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

// The class of the asking instance wins; otherwise the earliest registered one of that name is
// returned, or null when none has it.
std::shared_ptr<WindowClass> find_class(std::string_view name, HINSTANCE instance) {
  auto lock = tree_lock();
  std::shared_ptr<WindowClass> any;
  for (auto& c : classes().classes) {
    if (!same_name(c->name, name)) continue;
    if (c->instance == instance) return c;
    if (!any) any = c;
  }
  // A class registered by another module of the process serves every module (CS_GLOBALCLASS in
  // effect: there is one process and modules share it).
  return any;
}

std::shared_ptr<WindowClass> find_class_atom(ATOM atom) {
  auto lock = tree_lock();
  for (auto& c : classes().classes)
    if (c->atom == atom) return c;
  return nullptr;
}

namespace {

std::shared_ptr<WindowClass> class_from_name(LPCSTR name, HINSTANCE instance) {
  if (name == nullptr) return nullptr;
  // A pointer value below 0x10000 is an atom, not an address, and must be sorted out before
  // anything reads it as text. Null passes this test too, hence the check above.
  if (IS_INTRESOURCE(name)) return find_class_atom(static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name)));
  return find_class(name, instance);
}

// A fixed_atom of 0 takes the next number from the table. Returns 0 with the last error set when
// the structure is refused or the same instance already has a class of that name; another instance
// may reuse the name.
ATOM register_class(const WNDCLASSEXA& wc, ATOM fixed_atom = 0) {
  if (wc.lpszClassName == nullptr || IS_INTRESOURCE(wc.lpszClassName) || *wc.lpszClassName == '\0' ||
      wc.cbClsExtra < 0 || wc.cbWndExtra < 0 || wc.cbClsExtra > 40 * 1024 || wc.cbWndExtra > 40 * 1024) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto lock = tree_lock();
  for (auto& c : classes().classes)
    if (same_name(c->name, wc.lpszClassName) && c->instance == wc.hInstance) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  auto c = std::make_shared<WindowClass>();
  c->name = wc.lpszClassName;
  c->atom = fixed_atom ? fixed_atom : classes().next_atom++;
  c->style = wc.style;
  c->proc = wc.lpfnWndProc;
  c->instance = wc.hInstance;
  c->icon = wc.hIcon;
  c->small_icon = wc.hIconSm;
  c->cursor = wc.hCursor;
  c->background = wc.hbrBackground;
  if (wc.lpszMenuName && !IS_INTRESOURCE(wc.lpszMenuName)) c->menu_name = wc.lpszMenuName;
  c->window_extra = wc.cbWndExtra;
  c->extra.assign(std::size_t(wc.cbClsExtra), std::byte{0});
  classes().classes.push_back(c);
  return c->atom;
}

}  // namespace

void register_builtin_class(const WNDCLASSEXA& wc, ATOM atom) { register_class(wc, atom); }

}  // namespace norv::platform::user

using namespace norv::platform::user;

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WNDCLASSEXA ex{sizeof(WNDCLASSEXA), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance,
                 wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
  return register_class(ex);
}

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return register_class(*wc);
}

BOOL UnregisterClassA(LPCSTR class_name, HINSTANCE instance) {
  // Held from the lookup to the erase, so no window can enter the tree and no class can leave the
  // table in between.
  auto lock = tree_lock();
  auto c = class_from_name(class_name, instance);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  for (HWND h : all_windows()) {
    auto w = find_window(h);
    if (w && w->cls == c) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
  }
  auto& list = classes().classes;
  list.erase(std::remove(list.begin(), list.end(), c), list.end());
  return TRUE;
}

BOOL GetClassInfoA(HINSTANCE instance, LPCSTR class_name, WNDCLASSA* wc) {
  auto c = class_from_name(class_name, instance);
  if (!c || !wc) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *wc = WNDCLASSA{c->style, c->proc, int(c->extra.size()), c->window_extra, c->instance, c->icon, c->cursor,
                  c->background, nullptr, class_name};
  return TRUE;
}

int GetClassNameA(HWND hwnd, LPSTR name, int max_count) {
  auto w = get_window(hwnd);
  if (!w || !name || max_count <= 0) return 0;
  // Room is kept for the NUL: "Button" with max_count 4 gives "But" and returns 3.
  int n = std::min<int>(max_count - 1, int(w->cls->name.size()));
  std::memcpy(name, w->cls->name.data(), std::size_t(n));
  name[n] = '\0';
  return n;
}

ULONG_PTR GetClassLongPtrA(HWND hwnd, int index) {
  auto lock = tree_lock();
  auto w = get_window(hwnd);
  if (!w) return 0;
  WindowClass& c = *w->cls;
  switch (index) {
    case GCL_STYLE: return c.style;
    case GCL_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCL_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCL_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCL_CBWNDEXTRA: return ULONG_PTR(c.window_extra);
    case GCL_CBCLSEXTRA: return c.extra.size();
    default: break;
  }
  // Negative indexes name fields; from 0 up they are byte offsets. With 8 extra bytes, offset 4 is
  // the last that fits a LONG, as 5 + 4 exceeds 8.
  if (index >= 0 && std::size_t(index) + sizeof(LONG) <= c.extra.size()) {
    LONG v;
    std::memcpy(&v, &c.extra[std::size_t(index)], sizeof v);
    // Through DWORD, so a stored -1 comes back as 0xFFFFFFFF and is not sign-extended.
    return ULONG_PTR(DWORD(v));
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  auto lock = tree_lock();
  auto w = get_window(hwnd);
  if (!w) return 0;
  WindowClass& c = *w->cls;
  ULONG_PTR old = GetClassLongPtrA(hwnd, index);
  switch (index) {
    case GCL_STYLE: c.style = UINT(value); return old;
    // Reaches windows created from now on; existing ones hold their own copy, taken in
    // CreateWindowExA.
    case GCL_WNDPROC: c.proc = reinterpret_cast<WNDPROC>(value); return old;
    case GCL_HCURSOR: c.cursor = reinterpret_cast<HCURSOR>(value); return old;
    case GCL_HICON: c.icon = reinterpret_cast<HICON>(value); return old;
    case GCL_HBRBACKGROUND: c.background = reinterpret_cast<HBRUSH>(value); return old;
    // The two byte counts cannot be set: they end here and, being negative, fall through to the
    // error.
    default: break;
  }
  if (index >= 0 && std::size_t(index) + sizeof(LONG) <= c.extra.size()) {
    LONG v = LONG(value);
    std::memcpy(&c.extra[std::size_t(index)], &v, sizeof v);
    return old;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

DWORD GetClassLongA(HWND hwnd, int index) { return DWORD(GetClassLongPtrA(hwnd, index)); }
DWORD SetClassLongA(HWND hwnd, int index, LONG value) { return DWORD(SetClassLongPtrA(hwnd, index, value)); }
