// The control operations a panel answers through its embedded base implementation.
#include "ctlkit/panel_control_defaults.h"

#include "control/window_ops.h"
#include "win/debug.h"
#include "win/thread.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {

namespace {
// Answers the window side of a control: size, position, visibility, state bits and repainting.
// Changes of size and state end in Invalidate, which hands the redraw flag, the pending region and
// the painting flag to InvalidateControl. While redraw is off, areas collect in pending_ until
// SetRedraw turns it on again. Without a window the size is still kept, but position and rectangle
// calls fail.
constexpr long kOwningPanel = 23;
}  // namespace

// The gone callback answers false throughout, so for a window of another thread EndWindow watches
// IsWindow alone, up to its time-out.
NorvControlImpl::~NorvControlImpl() {
  if (pending_ != nullptr) DeleteObject(pending_);
  if (parent_panel_ != nullptr)
    OutputDebugStringA(
        "PROGRAMMER ERROR: Baseclass implemented NorvControl has been deleted out from under its panel!  (too many "
        "releases called)\n");
  if (HWND hwnd = hwnd_.load(); hwnd != nullptr && IsWindow(hwnd)) EndWindow(hwnd, [] { return false; });
  hwnd_ = nullptr;
}

HRESULT NorvControlImpl::SetAttribute(long id, LONG_PTR value) {
  if (id != kOwningPanel) return E_NOTIMPL;
  // No reference is taken. The pointer has to be set back to null before the last release, or the
  // destructor reports an error.
  parent_panel_ = reinterpret_cast<INorvPanel*>(value);
  return S_OK;
}

HRESULT NorvControlImpl::GetAttribute(long id, void* out) {
  if (out == nullptr) return E_INVALIDARG;
  if (id != kOwningPanel) return E_NOTIMPL;
  *static_cast<INorvPanel**>(out) = parent_panel_;
  return S_OK;
}

HRESULT NorvControlImpl::SetRedraw(BOOL on) {
  // Both sides are reduced to true or false, so a BOOL of 2 counts as on, like TRUE.
  if ((on != FALSE) == (redraw_ != FALSE)) return S_OK;
  redraw_ = on;
  // redraw_ must be on by now; otherwise Invalidate would collect the area in pending_ again
  // instead of painting it.
  if (on) FlushPending(pending_, [this](const RECT& box) { Invalidate(&box, TRUE); });
  return S_OK;
}

HRESULT NorvControlImpl::GetSize(long kind, SIZE* out) {
  if (out == nullptr) return E_FAIL;
  if (kind == 2 || kind == 3) return E_NOTIMPL;
  if (kind != 0 && kind != 1) return E_INVALIDARG;
  if (HWND hwnd = window()) {
    RECT r;
    GetWindowRect(hwnd, &r);
    *out = SIZE{r.right - r.left, r.bottom - r.top};
  } else {
    *out = SIZE{width_, height_};
  }
  return S_OK;
}

HRESULT NorvControlImpl::SetSize(long kind, const SIZE* size) {
  if (size == nullptr) return E_FAIL;
  if (kind == 2) return E_NOTIMPL;
  if (kind != 0 && kind != 1) return E_INVALIDARG;
  // Kept even when there is no window, because GetSize then answers from these fields.
  width_ = size->cx;
  height_ = size->cy;
  if (HWND hwnd = window()) {
    SetWindowPos(hwnd, nullptr, 0, 0, size->cx, size->cy, SWP_NOMOVE | SWP_NOZORDER);
    Invalidate(nullptr, FALSE);
  }
  return S_OK;
}

HRESULT NorvControlImpl::GetPosition(POINT* out) {
  HWND hwnd = window();
  if (hwnd == nullptr || out == nullptr) return E_FAIL;
  *out = PositionInParent(hwnd);
  return S_OK;
}

HRESULT NorvControlImpl::SetPosition(const POINT* position) {
  HWND hwnd = window();
  if (hwnd == nullptr || position == nullptr) return E_FAIL;
  MoveInParent(hwnd, *position);
  return S_OK;
}

HRESULT NorvControlImpl::GetRect(RECT* out) {
  if (out == nullptr) return E_INVALIDARG;
  HWND hwnd = window();
  if (hwnd == nullptr) return E_FAIL;
  GetWindowRect(hwnd, out);
  return S_OK;
}

HRESULT NorvControlImpl::SetState(DWORD bits, DWORD mask) {
  const DWORD m = mask & kStateSettable;
  if (m == 0) return E_NOTIMPL;
  const DWORD old = state_;
  // Only masked bits change. With old 0101, m 0110 and bits 0010 the state becomes 0011, and
  // changed is 0110.
  state_ = (old & ~m) | (bits & m);
  const DWORD changed = old ^ state_;
  HWND hwnd = window();
  if (changed & kStateExcited) {
    if (state_ & kStateExcited) {
      if (hwnd != nullptr) {
        SetTimer(hwnd, kPanelExcitementTimer, kPanelExcitementPeriod, nullptr);
      } else {
        // With no window there is no timer to notice the cursor leaving, so the excited bit is
        // taken back.
        state_ &= ~kStateExcited;
      }
    } else if (hwnd != nullptr) {
      KillTimer(hwnd, kPanelExcitementTimer);
    }
  }
  if ((m & kStateHidden) && hwnd != nullptr) ShowWindow(hwnd, (bits & kStateHidden) ? SW_HIDE : SW_SHOW);
  constexpr DWORD kPanelRepaints = kStateExcited | kStateGhosted | kStateSelected | kStateHidden;
  if ((m & kStateHidden) || (changed & kPanelRepaints)) Invalidate(nullptr, FALSE);
  return S_OK;
}

HRESULT NorvControlImpl::Invalidate(const RECT* area, BOOL update_now) {
  return InvalidateControl(window(), area, update_now, redraw_, pending_, parent_panel_ != nullptr, painting_);
}

HRESULT NorvControlImpl::DestroyWindow() {
  HWND hwnd = window();
  if (hwnd == nullptr) return S_OK;
  // This stops the excitement timer, and is done only on the window's own thread.
  if (GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId()) SetState(0, kStateExcited);
  return EndWindow(hwnd, [this, hwnd] { return hwnd_.load() != hwnd; });
}

LRESULT NorvControlImpl::HandleDefault(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // The timer polls the cursor while the control is excited. Once it is outside the client area,
  // SetState clears the bit and kills the timer.
  if (message == WM_TIMER && (state_ & kStateExcited)) {
    POINT cursor;
    GetCursorPos(&cursor);
    ScreenToClient(hwnd, &cursor);
    RECT client;
    GetClientRect(hwnd, &client);
    if (!PtInRect(&client, cursor)) {
      SetState(0, kStateExcited);
      Invalidate(nullptr, FALSE);
    }
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

}  // namespace ctlkit
