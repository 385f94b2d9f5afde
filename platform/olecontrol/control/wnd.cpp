// Framework windows: attaching objects to windows, the framework's window procedure and the
// classes registered for it.
#include "olecontrol/wnd.h"

#include <map>
#include <mutex>
#include <string>

#include "olecontrol/module_state.h"

namespace {

// Window property under which Attach stores the object pointer. SetPropA, GetPropA and RemovePropA
// all have to use this same name, or the look-up from handle to object fails.
constexpr char kObjectProperty[] = "NorvFrameworkWindow";

// The object whose window is being created on this thread: the first message attaches it.
thread_local CWnd* being_created = nullptr;

}  // namespace

// The key is built from the module instance and the four attributes, so two calls with equal
// arguments share one class and get the same string back.
LPCSTR AfxRegisterWndClass(UINT style, HCURSOR cursor, HBRUSH background, HICON icon) {
  static std::mutex lock;
  static std::map<std::string, std::string> names;
  const HINSTANCE instance = AfxGetInstanceHandle();
  char key[160];
  std::snprintf(key, sizeof(key), "NorvFw:%p:%x:%p:%p:%p", static_cast<void*>(instance), style,
                static_cast<void*>(cursor), static_cast<void*>(background), static_cast<void*>(icon));
  std::lock_guard guard(lock);
  // The name is both key and value. Map nodes do not move when others are added, so the returned
  // c_str() stays valid, and the static map never erases one.
  auto [it, added] = names.try_emplace(key, key);
  if (added) {
    WNDCLASSA wc{};
    wc.style = style;
    wc.lpfnWndProc = AfxWndProc;
    wc.hInstance = instance;
    wc.hIcon = icon;
    wc.hCursor = cursor != nullptr ? cursor : LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = it->second.c_str();
    WNDCLASSA existing{};
    // Windows may already know the class under this instance, and registering the name a second
    // time would fail.
    if (!GetClassInfoA(instance, wc.lpszClassName, &existing)) RegisterClassA(&wc);
  }
  return it->second.c_str();
}

CWnd::CWnd() = default;

CWnd::~CWnd() {
  if (m_hWnd != nullptr) {
    // The object goes first: the window must not reach it any more.
    HWND hwnd = Detach();
    ::DestroyWindow(hwnd);
  }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  return hwnd != nullptr ? static_cast<CWnd*>(GetPropA(hwnd, kObjectProperty)) : nullptr;
}

void CWnd::Attach(HWND hwnd) {
  m_hWnd = hwnd;
  SetPropA(hwnd, kObjectProperty, this);
}

HWND CWnd::Detach() {
  HWND hwnd = m_hWnd;
  if (hwnd != nullptr) RemovePropA(hwnd, kObjectProperty);
  m_hWnd = nullptr;
  return hwnd;
}

BOOL CWnd::CreateEx(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, const RECT& rect, HWND parent,
                    UINT id, LPVOID param) {
  if (m_hWnd != nullptr) return FALSE;
  if (class_name == nullptr) class_name = AfxRegisterWndClass(CS_DBLCLKS);
  // Creating a window can create others from its own messages, so the outer object is kept here
  // and put back once this creation ends.
  CWnd* outer = being_created;
  being_created = this;
  // CreateWindowExA wants a size, not a corner: a rect from 10 to 170 gives a width of 160. The
  // child identifier travels in the menu parameter.
  HWND hwnd = CreateWindowExA(ex_style, class_name, title, style, rect.left, rect.top, rect.right - rect.left,
                              rect.bottom - rect.top, parent,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), AfxGetInstanceHandle(), param);
  being_created = outer;
  if (hwnd == nullptr) {
    // The window can be attached by its first message and still fail later, so the object must
    // drop the dead handle.
    if (m_hWnd != nullptr) Detach();
    return FALSE;
  }
  // A class with a window procedure other than AfxWndProc never attaches itself during creation,
  // so it is done here.
  if (m_hWnd == nullptr) Attach(hwnd);
  return TRUE;
}

BOOL CWnd::Create(LPCSTR class_name, LPCSTR title, DWORD style, const RECT& rect, HWND parent, UINT id) {
  return CreateEx(0, class_name, title, style, rect, parent, id);
}

BOOL CWnd::DestroyWindow() {
  if (m_hWnd == nullptr) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

std::string CWnd::GetWindowText() const {
  char text[1024] = {};
  ::GetWindowTextA(m_hWnd, text, sizeof(text));
  return text;
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) { return DefWindowProc(msg, wparam, lparam); }

// Passes on the message AfxWndProc last stored in current_, so a handler can ask for default
// processing without being handed the parameters.
LRESULT CWnd::Default() { return DefWindowProc(current_.msg, current_.wparam, current_.lparam); }

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  if (class_procedure_ != nullptr) return CallWindowProcA(class_procedure_, m_hWnd, msg, wparam, lparam);
  return DefWindowProcA(m_hWnd, msg, wparam, lparam);
}

LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  CWnd* window = CWnd::FromHandlePermanent(hwnd);
  if (window == nullptr && being_created != nullptr && being_created->m_hWnd == nullptr) {
    window = being_created;
    window->Attach(hwnd);
  }
  if (window == nullptr) return DefWindowProcA(hwnd, msg, wparam, lparam);
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  // A handler may send another message to the same window. Saving and restoring current_ lets
  // Default() still see the outer message afterwards, and it requires the object to outlive its
  // WindowProc call.
  const auto outer = window->current_;
  window->current_ = {msg, wparam, lparam};
  const LRESULT result = window->WindowProc(msg, wparam, lparam);
  window->current_ = outer;
  if (msg == WM_NCDESTROY) {
    // WM_NCDESTROY is the last message a window gets. The object is not touched after
    // PostNcDestroy, so an override may delete it there.
    window->Detach();
    window->PostNcDestroy();
  }
  return result;
}
