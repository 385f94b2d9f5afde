// The control's window: its class, the window procedure that finds the control and dispatches
// each message to the control's handlers, the window's reference on the control, and ending the
// window from any thread.
#include "control/window_ops.h"
#include "ctlkit/control_base.h"
#include "foundation/library_palette.h"
#include "win/thread.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

namespace {

NorvControl* ControlOf(HWND hwnd) {
  // The user data holds the INorvControl pointer that went in as the create parameter, so the cast
  // goes back through that base before stepping down to NorvControl. It is null until WM_CREATE
  // stores it, and again after OnDestroyMessage.
  auto* control = reinterpret_cast<INorvControl*>(GetWindowLongPtrA(hwnd, GWL_USERDATA));
  return static_cast<NorvControl*>(control);
}

LRESULT RealizePaletteFor(HWND hwnd, UINT message) {
  if (NorvControl* control = ControlOf(hwnd); control && control->text_renderer())
    control->text_renderer()->Render();
  HDC dc = GetDC(hwnd);
  if (dc == nullptr) return 0;
  HPALETTE previous = SelectPalette(dc, GetLibraryPalette(), message == WM_PALETTECHANGED);
  UINT changed = RealizePalette(dc);
  SelectPalette(dc, previous, TRUE);
  RealizePalette(dc);
  ReleaseDC(hwnd, dc);
  if (changed > 0) InvalidateRect(hwnd, nullptr, FALSE);
  return LRESULT(changed);
}

}  // namespace

BOOL RegisterControlWindowClass(HINSTANCE instance, UINT style) {
  WNDCLASSA wc{};
  wc.style = style;
  wc.lpfnWndProc = ControlWindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kNorvControlClass;
  return RegisterClassA(&wc) != 0;
}

void UnregisterControlWindowClass(HINSTANCE instance) { UnregisterClassA(kNorvControlClass, instance); }

LRESULT CALLBACK ControlWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PALETTECHANGED) {
    // wparam names the window that realized its palette. Realizing again in answer to a change
    // made by this window or a child could set off an endless exchange of palette messages.
    auto source = reinterpret_cast<HWND>(wparam);
    if (source == hwnd || IsChild(hwnd, source)) return 0;
  }
  if (message == WM_PALETTECHANGED || message == WM_QUERYNEWPALETTE) return RealizePaletteFor(hwnd, message);
  if (message == WM_CREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
    auto* control = static_cast<NorvControl*>(static_cast<INorvControl*>(create->lpCreateParams));
    // Messages sent before this point, such as WM_NCCREATE, find no control and get default
    // handling. hwnd_ is set here too, so handlers that run before CreateWindowExA returns can
    // already use it.
    SetWindowLongPtrA(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    if (control != nullptr) {
      control->hwnd_ = hwnd;
      control->state_ &= ~kStatePressed;
      DragAcceptFiles(hwnd, TRUE);
      if (control->attributes_.register_drop_target) RegisterDragDrop(hwnd, static_cast<IDropTarget*>(control));
    }
    RealizeLibraryPalette(hwnd);
    return 0;
  }
  NorvControl* control = ControlOf(hwnd);
  if (control == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
  // A nonzero answer reports the background as erased, so nothing is filled in before WM_PAINT
  // composes the face over what lies behind.
  if (message == WM_ERASEBKGND) return -1;
  // A control that is ending has no count left to raise.
  if (control->destroying_) return control->Dispatch(hwnd, message, wparam, lparam);
  // The extra reference keeps the control alive while its handler runs: WM_DESTROY gives back the
  // window's reference, which may be the last one besides this. Release may then delete the
  // control, so only the local result is used afterwards.
  control->AddRef();
  LRESULT result = control->Dispatch(hwnd, message, wparam, lparam);
  control->Release();
  return result;
}

LRESULT NorvControl::Dispatch(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  const bool inactive = (state_ & kStateDisabled) != 0;
  switch (message) {
    case WM_DESTROY:
      OnDestroyMessage();
      return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_SETFOCUS:
      return inactive ? DefWindowProcA(hwnd, message, wparam, lparam) : OnSetFocus(hwnd, message, wparam, lparam);
    case WM_KILLFOCUS:
      return inactive ? DefWindowProcA(hwnd, message, wparam, lparam) : OnKillFocus(hwnd, message, wparam, lparam);
    case WM_PAINT: return OnPaint(hwnd, message, wparam, lparam);
    case WM_SETCURSOR: return 1;
    case WM_KEYDOWN: return OnKeyDown(hwnd, message, wparam, lparam);
    case WM_KEYUP:
      if (inactive || !(state_ & kStateFocused)) return PassToParent(hwnd, message, wparam, lparam);
      return OnKeyUp(hwnd, message, wparam, lparam);
    case WM_CHAR:
      if (inactive || !(state_ & kStateFocused)) return PassToParent(hwnd, message, wparam, lparam);
      return OnChar(hwnd, message, wparam, lparam);
    case WM_TIMER:
      if (wparam == kExcitementTimer) {
        OnExcitementTick();
        return 0;
      }
      return OnTimer(hwnd, message, wparam, lparam);
    case WM_MOUSEMOVE:
      if (inactive && !(state_ & kStateGhosted)) {
        SetControlCursor();
        return 0;
      }
      return OnMouseMove(hwnd, message, wparam, lparam);
    case WM_LBUTTONDOWN:
      return inactive ? DefWindowProcA(hwnd, message, wparam, lparam) : OnLButtonDown(hwnd, message, wparam, lparam);
    case WM_LBUTTONUP:
      if (inactive) return DefWindowProcA(hwnd, message, wparam, lparam);
      // Setting a timer whose id is already in use on the window replaces it, so the release
      // starts the period afresh: with the default of 100, the next tick is due about 100 ms
      // later.
      if (state_ & kStateExcited) SetTimer(hwnd, kExcitementTimer, UINT(ExcitementPeriod()), nullptr);
      return OnLButtonUp(hwnd, message, wparam, lparam);
    case WM_RBUTTONDOWN: return OnRButtonDown(hwnd, message, wparam, lparam);
    case WM_RBUTTONUP: return OnRButtonUp(hwnd, message, wparam, lparam);
    case WM_CAPTURECHANGED: return OnCaptureChanged(hwnd, message, wparam, lparam);
    case WM_DROPFILES:
      // Only S_OK counts as handled; any other result, S_FALSE included, passes the drop on to the
      // parent, as does a null notify_.
      if (notify_ != nullptr &&
          notify_->OnDropFiles(static_cast<INorvControl*>(this), reinterpret_cast<HDROP>(wparam), nullptr) == S_OK)
        return 0;
      return PassToParent(hwnd, message, wparam, lparam);
    default: return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

void NorvControl::OnDestroyMessage() {
  HWND hwnd = window();
  DragAcceptFiles(hwnd, FALSE);
  RevokeDragDrop(hwnd);
  SetState(0, kStateExcited);
  // With the user data cleared, later messages such as WM_NCDESTROY find no control. Nulling hwnd_
  // is what turns the test in DestroyWindow true.
  SetWindowLongPtrA(hwnd, GWL_USERDATA, 0);
  hwnd_ = nullptr;
  // Gives back the reference taken in CreateControlWindow. ControlWindowProc holds its own during
  // the dispatch, so the control outlives this call; a control already ending has no count to
  // lower.
  if (!destroying_) Release();
}

LRESULT NorvControl::PassToParent(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  HWND parent = GetParent(hwnd);
  // The parent's procedure is called directly, with the parent's handle but wparam and lparam
  // unchanged. The stored value may be a handle rather than an address, which is why it goes
  // through CallWindowProcA.
  auto procedure = parent ? reinterpret_cast<WNDPROC>(GetWindowLongPtrA(parent, GWL_WNDPROC)) : nullptr;
  if (procedure == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
  return CallWindowProcA(procedure, parent, message, wparam, lparam);
}

HWND NorvControl::CreateControlWindow(HWND parent, long x, long y, DWORD style, const char* name) {
  AddRef();  // the window's reference, given back by WM_DESTROY
  HWND hwnd = CreateWindowExA(WS_EX_TRANSPARENT, kNorvControlClass, name, style | WS_CHILD, x, y, size_.cx, size_.cy, parent,
                              nullptr, nullptr, static_cast<INorvControl*>(this));
  if (hwnd == nullptr) {
    Release();
    return nullptr;
  }
  hwnd_ = hwnd;
  // Layout comes before the region because it can resize the control, and the region is cut from
  // size_ unless the attributes supply one. ShowWindow comes after both, and only while the hidden
  // bit is clear.
  RecalcLayout();
  ApplyWindowRegion();
  if (!(state_ & kStateHidden)) ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

HRESULT NorvControl::DestroyWindow() {
  HWND hwnd = window();
  if (hwnd == nullptr) return S_OK;
  // On another thread, WM_DESTROY clears the excited bit on the window's own thread.
  if (GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId()) SetState(0, kStateExcited);
  return EndWindow(hwnd, [this, hwnd] { return hwnd_.load() != hwnd; });
}

// ---- Default handlers ---------------------------------------------------------------------------

LRESULT NorvControl::OnDropFiles(HDROP, LPARAM) { return 0; }
LRESULT NorvControl::OnTimer(HWND, UINT, WPARAM, LPARAM) { return 0; }

LRESULT NorvControl::OnDefault(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

LRESULT NorvControl::OnSetFocus(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

LRESULT NorvControl::OnKillFocus(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  state_ &= ~kStateFocused;
  // ShowCursor returns the new display count, and the cursor is visible from 0 up. From -3 the
  // calls return -2, -1 and 0, so the third ends the loop.
  while (ShowCursor(TRUE) < 0) {
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

LRESULT NorvControl::OnChar(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return PassToParent(hwnd, message, wparam, lparam);
}

LRESULT NorvControl::OnKeyDown(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return PassToParent(hwnd, message, wparam, lparam);
}

LRESULT NorvControl::OnKeyUp(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return PassToParent(hwnd, message, wparam, lparam);
}

LRESULT NorvControl::OnCaptureChanged(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // lparam is the window gaining the capture. It is null when the capture is merely released, so
  // the press ends then too; it survives only when this same window takes the capture again.
  if (reinterpret_cast<HWND>(lparam) != hwnd) state_ &= ~kStatePressed;
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

}  // namespace ctlkit
