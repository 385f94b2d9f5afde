// Moving, invalidating and ending control windows.
#include "control/window_ops.h"

#include "win/errors.h"
#include "win/thread.h"
#include "win/timing.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "win/user_send.h"

namespace ctlkit {

namespace {

// Moves, repaints and ends control windows. RectInParent supplies the coordinates for
// PositionInParent and MoveInParent. InvalidateControl repaints or, with redraw off, collects
// areas through AddToRegion in a region that FlushPending later reduces to one box. EndWindow
// destroys a window directly on its own thread and otherwise sends it WM_CLOSE.
RECT RectInParent(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace

POINT PositionInParent(HWND hwnd) {
  const RECT r = RectInParent(hwnd);
  return POINT{r.left, r.top};
}

bool MoveInParent(HWND hwnd, POINT position) {
  const RECT old_rect = RectInParent(hwnd);
  if (old_rect.left == position.x && old_rect.top == position.y) return false;
  SetWindowPos(hwnd, nullptr, position.x, position.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
  RECT new_rect = old_rect;
  OffsetRect(&new_rect, position.x - old_rect.left, position.y - old_rect.top);
  HWND parent = GetParent(hwnd);
  InvalidateRect(parent, &old_rect, FALSE);
  InvalidateRect(parent, &new_rect, FALSE);
  return true;
}

void AddToRegion(HRGN& region, const RECT& area) {
  HRGN piece = CreateRectRgnIndirect(&area);
  if (piece == nullptr) return;
  if (region == nullptr) {
    // The first piece becomes the region and now belongs to the caller, so it is not deleted here
    // as later pieces are.
    region = piece;
    return;
  }
  CombineRgn(region, region, piece, RGN_OR);
  DeleteObject(piece);
}

HRESULT InvalidateControl(HWND hwnd, const RECT* area, BOOL update_now, BOOL redraw, HRGN& pending, bool in_panel,
                          BOOL& updating) {
  if (hwnd == nullptr) return E_FAIL;
  RECT whole{};
  GetClientRect(hwnd, &whole);
  if (!redraw) {
    AddToRegion(pending, area != nullptr ? *area : whole);
    return S_OK;
  }
  if (in_panel) {
    HWND parent = GetParent(hwnd);
    RECT in_parent = area != nullptr ? *area : whole;
    MapWindowPoints(hwnd, parent, reinterpret_cast<POINT*>(&in_parent), 2);
    // The children in the area too: a host that clips its children would otherwise leave the
    // control's own window showing what it showed before.
    RedrawWindow(parent, &in_parent, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    // RDW_UPDATENOW paints before it returns, so a paint handler that invalidates again would
    // start a nested update without this flag.
    if (update_now && !updating) {
      updating = TRUE;
      RedrawWindow(parent, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
      updating = FALSE;
    }
    return S_OK;
  }
  InvalidateRect(hwnd, area, FALSE);
  if (update_now) UpdateWindow(hwnd);
  return S_OK;
}

void FlushPending(HRGN& pending, const std::function<void(const RECT&)>& invalidate_now) {
  if (pending == nullptr) return;
  RECT box{};
  // The bounding box also covers gaps: strips at 0 to 10 and 90 to 100 repaint 0 to 100.
  GetRgnBox(pending, &box);
  DeleteObject(pending);
  // Cleared before the callback, so areas collected during it start a new region instead of using
  // the deleted handle.
  pending = nullptr;
  invalidate_now(box);
}

HRESULT EndWindow(HWND hwnd, const std::function<bool()>& gone) {
  if (GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId()) {
    DestroyWindow(hwnd);
    return S_OK;
  }
  DWORD_PTR answer = 0;
  // Taken before the send, so the request and the wait share one time-out. Unsigned subtraction
  // survives the tick count wrapping: from 0xFFFFFFF0 to 0x10 is 32.
  const DWORD start = GetTickCount();
  if (!SendMessageTimeoutA(hwnd, WM_CLOSE, 0, 0, SMTO_NORMAL, kCrossThreadDestroyTimeout, &answer))
    return IsWindow(hwnd) ? HRESULT_FROM_WIN32(ERROR_TIMEOUT) : S_OK;
  if (answer != 0) return S_OK;
  while (!gone() && IsWindow(hwnd)) {
    if (GetTickCount() - start >= kCrossThreadDestroyTimeout) return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
    Sleep(10);
  }
  return S_OK;
}

}  // namespace ctlkit
