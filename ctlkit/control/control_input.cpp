// Mouse input of a control: the host's events, clicks passed through to the window below when the
// host leaves them, the hover highlight with its timer, the shape test, and the state bits.
#include "ctlkit/control_base.h"
#include "win/gdi.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

// The halves are read as signed 16-bit numbers, because a point can lie left of or above the
// client origin: 0xFFFF gives -1, not 65535.
void SplitPointParam(POINT* out, LPARAM lparam) {
  out->x = static_cast<std::int16_t>(lparam & 0xFFFF);
  out->y = static_cast<std::int16_t>((lparam >> 16) & 0xFFFF);
}

HCURSOR NorvControl::ProviderCursor(LONG kind, LPCSTR fallback) const {
  HCURSOR cursor = cursors_ != nullptr ? cursors_->GetCursor(kind) : nullptr;
  return cursor != nullptr ? cursor : LoadCursorA(nullptr, fallback);
}

void NorvControl::SetControlCursor() { SetCursor(ProviderCursor(0, IDC_ARROW)); }

// Neither the period nor the present state is tested here, so the caller decides whether the
// highlight may start.
void NorvControl::BeginExcitement(HWND hwnd, UINT period) {
  INorvPanel* panel_focus = nullptr;
  if (INorvPanel* owner = panel();
      owner != nullptr && SUCCEEDED(owner->QueryInterface(IID_INorvPanel2, reinterpret_cast<void**>(&panel_focus))) &&
      panel_focus != nullptr) {
    panel_focus->SetFocusControl(this);
    panel_focus->Release();
  }
  state_ |= kStateExcited;
  // Setting a timer with the same window and id replaces the running one, so a control has one
  // highlight timer at most.
  SetTimer(hwnd, kExcitementTimer, period, nullptr);
  Invalidate(nullptr, FALSE);
}

// Walks the siblings under this window in z-order and sends the message to the first one that
// contains the point. A client point (5, 5) in a window at screen (100, 100) is screen (105, 105),
// which a sibling at (90, 80) with no frame receives as (15, 25). The parent is not among the
// siblings; with no match the default procedure answers.
LRESULT NorvControl::PassToWindowBelow(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, bool usable_only) {
  POINT screen;
  SplitPointParam(&screen, lparam);
  ClientToScreen(hwnd, &screen);
  for (HWND below = GetWindow(hwnd, GW_HWNDNEXT); below != nullptr; below = GetWindow(below, GW_HWNDNEXT)) {
    if (usable_only && (!IsWindowEnabled(below) || !IsWindowVisible(below))) continue;
    RECT r;
    GetWindowRect(below, &r);
    if (!PtInRect(&r, screen)) continue;
    POINT client = screen;
    ScreenToClient(below, &client);
    return SendMessageA(below, message, wparam, MAKELPARAM(client.x, client.y));
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

namespace {

using MouseEvent = HRESULT (INorvNotify::*)(INorvControl*);

// Whether the host took the event (a result that is not a failure).
bool HostTakes(INorvNotify* sink, MouseEvent event, INorvControl* control) {
  // S_FALSE counts as taken too; a missing sink counts as a refusal.
  return sink != nullptr && SUCCEEDED((sink->*event)(control));
}

}  // namespace

// Press and release are each offered to the host separately, so it may take one and let the other
// go to the window below.
LRESULT NorvControl::OnLButtonDown(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (HostTakes(notify_, &INorvNotify::OnPress, this)) return 0;
  return PassToWindowBelow(hwnd, message, wparam, lparam, true);
}

LRESULT NorvControl::OnLButtonUp(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (HostTakes(notify_, &INorvNotify::OnRelease, this)) return 0;
  return PassToWindowBelow(hwnd, message, wparam, lparam, true);
}

// Unlike the left button, a refused right button is not sent to the window below.
LRESULT NorvControl::OnRButtonDown(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (HostTakes(notify_, &INorvNotify::OnRightPress, this)) return 0;
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

// The default procedure turns an unhandled right release into WM_CONTEXTMENU, so a host that wants
// that message must return a failure here.
LRESULT NorvControl::OnRButtonUp(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (HostTakes(notify_, &INorvNotify::OnRightClick, this)) return 0;
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

LRESULT NorvControl::OnMouseMove(HWND hwnd, UINT, WPARAM wparam, LPARAM lparam) {
  const long period = ExcitementPeriod();
  // Control classes test their own parts of the face against the message's point.
  POINT point;
  SplitPointParam(&point, lparam);
  // A period below 1 turns the highlight off. The test for the excited bit keeps each further move
  // from restarting the timer, which would put off its tick for as long as the mouse moves.
  if (HitTest(point) && period >= 1 && !(state_ & kStateExcited)) {
    INorvPanel* focus_panel = nullptr;
    if (attributes_.panel != nullptr &&
        SUCCEEDED(attributes_.panel->QueryInterface(IID_INorvPanel2, reinterpret_cast<void**>(&focus_panel))) && focus_panel) {
      focus_panel->SetFocusControl(static_cast<INorvControl*>(this));
      focus_panel->Release();
    }
    state_ |= kStateExcited;
    SetTimer(hwnd, kExcitementTimer, UINT(period), nullptr);
    Invalidate(nullptr, FALSE);
  }
  // A host that accepts the hover also owns the cursor, so the control leaves it alone.
  if (notify_ != nullptr && SUCCEEDED(notify_->OnHover(static_cast<INorvControl*>(this), wparam, lparam))) return 0;
  if (!(state_ & kStateGhosted)) SetControlCursor();
  return 0;
}

// The timer polls the cursor because no move message reaches the control once the mouse has left
// it. The highlight stays while the cursor is still on the shape.
void NorvControl::OnExcitementTick() {
  HWND hwnd = window();
  if (!(state_ & kStateExcited) || hwnd == nullptr) return;
  POINT cursor;
  GetCursorPos(&cursor);
  ScreenToClient(hwnd, &cursor);
  if (HitTest(cursor)) return;
  KillTimer(hwnd, kExcitementTimer);
  SetState(0, kStateExcited);
  Invalidate(nullptr, FALSE);
}

// The base test ignores its argument and asks for the current cursor position. It works relative
// to the window's corner, not the client area, since window regions are measured from there.
BOOL NorvControl::HitTest(POINT) {
  HWND hwnd = window();
  if (hwnd == nullptr) return FALSE;
  POINT cursor;
  GetCursorPos(&cursor);
  RECT r;
  GetWindowRect(hwnd, &r);
  cursor.x -= r.left;
  cursor.y -= r.top;
  if (HRGN shape = CreateRectRgn(0, 0, 0, 0)) {
    // GetWindowRgn copies into an existing region, hence the empty one made first. A window
    // without a region gives an error and falls through to the plain rectangle.
    const int kind = GetWindowRgn(hwnd, shape);
    if (kind == SIMPLEREGION || kind == COMPLEXREGION) {
      const BOOL inside = PtInRegion(shape, cursor.x, cursor.y);
      DeleteObject(shape);
      return inside;
    }
    DeleteObject(shape);
  }
  const RECT local{0, 0, r.right - r.left, r.bottom - r.top};
  return PtInRect(&local, cursor);
}

// Only settable bits named in the mask change. With old state 0101, mask 0011 and bits 0010, the
// new state is 0110 and the changed bits are 0011.
HRESULT NorvControl::SetState(DWORD bits, DWORD mask) {
  const DWORD m = mask & kStateSettable;
  if (m == 0) return E_NOTIMPL;
  const DWORD old = state_;
  DWORD now = (old & ~m) | (bits & m);
  const DWORD changed = old ^ now;
  state_ = now;
  HWND hwnd = window();
  if (changed & kStateExcited) {
    if (now & kStateExcited) {
      const long period = ExcitementPeriod();
      if (hwnd != nullptr && period > 0) {
        SetTimer(hwnd, kExcitementTimer, UINT(period), nullptr);
      } else {
        // Without a window or a period no timer could end the highlight, so the bit is taken back;
        // the call still succeeds.
        state_ &= ~kStateExcited;
      }
    } else if (hwnd != nullptr) {
      KillTimer(hwnd, kExcitementTimer);
    }
  }
  // This goes by the mask, not by the changed bits, so naming the hidden bit shows or hides the
  // window even when the state already agreed. The async call does not wait for the window's
  // thread.
  if ((m & kStateHidden) && hwnd != nullptr) ShowWindowAsync(hwnd, (bits & kStateHidden) ? SW_HIDE : SW_SHOW);
  if (changed & kStateRepaints) Invalidate(nullptr, FALSE);
  return S_OK;
}

}  // namespace ctlkit
