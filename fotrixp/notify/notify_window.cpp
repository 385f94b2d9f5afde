/*
 * Makes the window on demand and turns each event message into one delivery. The message's lParam
 * is looked up in the set of registered targets, the target hands out its references under g_lock,
 * and the sink runs after the lock is let go.
 */
#include "notify/notify_window.h"

#include <mutex>
#include <unordered_set>

#include "foundation/comutils.h"
#include "notify/notify_proxy.h"
#include "win/gdi.h"
#include "win/user.h"

namespace fotrixp {
namespace {

constexpr char kClassName[] = "ftxNfyWnd";

std::mutex g_lock;
HWND g_window = nullptr;
bool g_class_registered = false;
std::unordered_set<NotifyTarget*>& live_targets() {
  static std::unordered_set<NotifyTarget*> targets;
  return targets;
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Other messages must leave before the lock is taken: CreateWindowExA and DestroyWindow send
  // theirs here while their callers hold g_lock, and a std::mutex cannot be locked twice by one
  // thread.
  if (message != WM_FTXNFY_EVENT) return DefWindowProcA(window, message, wparam, lparam);
  FotrixNotifyProxy* proxy = nullptr;
  IFotrixNotify* sink = nullptr;
  {
    std::lock_guard guard(g_lock);
    auto* target = reinterpret_cast<NotifyTarget*>(lparam);
    // The pointer is only compared until it is found in the set, so a message that outlived its
    // target dereferences nothing.
    if (live_targets().count(target)) target->DeliveryReferences(proxy, sink);
  }
  // The references keep proxy and sink alive outside the lock, so a sink that registers or
  // unregisters a target does not deadlock.
  if (proxy) {
    proxy->DeliverOne(sink);
    proxy->Release();
  }
  if (sink) sink->Release();
  return 1;
}

}  // namespace

HWND NotifyWindow() {
  std::lock_guard guard(g_lock);
  // A window dies with the thread that made it; a stale handle leads to a new window on the
  // calling thread.
  if (g_window && IsWindow(g_window)) return g_window;
  HINSTANCE instance = ComUtilsGetModuleInstance();
  if (!g_class_registered) {
    WNDCLASSA window_class{};
    window_class.style = CS_DBLCLKS;
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    window_class.lpszClassName = kClassName;
    g_class_registered = RegisterClassA(&window_class) != 0;
    if (!g_class_registered) return nullptr;
  }
  g_window = CreateWindowExA(0, kClassName, "nfy", WS_POPUP, 0, 0, 10, 10, GetDesktopWindow(), nullptr, instance,
                             nullptr);
  return g_window;
}

void CloseNotifyWindow() {
  std::lock_guard guard(g_lock);
  if (g_window && IsWindow(g_window) && !DestroyWindow(g_window)) {
    // Another thread's window cannot be destroyed from here; it must not call into the
    // library once it is gone.
    SetWindowLongPtrA(g_window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcA));
  }
  g_window = nullptr;
  if (g_class_registered) UnregisterClassA(kClassName, ComUtilsGetModuleInstance());
  g_class_registered = false;
}

void RegisterNotifyTarget(NotifyTarget* target) {
  std::lock_guard guard(g_lock);
  live_targets().insert(target);
}

void UnregisterNotifyTarget(NotifyTarget* target) {
  std::lock_guard guard(g_lock);
  live_targets().erase(target);
}

}  // namespace fotrixp
