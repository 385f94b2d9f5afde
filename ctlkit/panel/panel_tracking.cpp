// The panel's own caption drag and edge drag, in place of the system's: the host (or, when the
// host is a child of its top-level frame, that frame) follows the mouse while the host holds the
// capture, within the size limits the host gives at the start.
#include <algorithm>

#include "ctlkit/control_base.h"
#include "panel/norv_panel.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {
namespace {

constexpr unsigned kEdgeLeft = 1, kEdgeTop = 2, kEdgeRight = 4, kEdgeBottom = 8;

// The position of the message being handled, signed.
POINT MessagePoint() {
  const DWORD position = GetMessagePos();
  return POINT{SHORT(LOWORD(position)), SHORT(HIWORD(position))};
}

// Keeps one side's length within [minimum, maximum]; the edge that was not dragged stays.
void Limit(LONG& low, LONG& high, bool low_dragged, LONG minimum, LONG maximum) {
  const LONG length = std::clamp(high - low, std::min(minimum, maximum), maximum);
  if (high - low == length) return;
  if (low_dragged) {
    low = high - length;
  } else {
    high = low + length;
  }
}

}  // namespace

HWND NorvPanel::FrameOf(HWND hwnd) const {
  if (!(GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) || parent_panel() != nullptr) return nullptr;
  HWND parent = GetParent(hwnd);
  if (parent == nullptr || !IsWindow(parent) || parent == GetDesktopWindow()) return nullptr;
  return parent;
}

void NorvPanel::KeepTrackingStart(HWND hwnd) {
  GetWindowRect(hwnd, &tracking_.start);
  if (HWND frame = FrameOf(hwnd)) GetWindowRect(frame, &tracking_.frame_start);
  tracking_.cursor = MessagePoint();
}

void NorvPanel::StartMoving(HWND hwnd) {
  tracking_ = Tracking{};
  tracking_.moving = true;
  SendMessageA(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  KeepTrackingStart(hwnd);
  SetCapture(hwnd);
}

void NorvPanel::StartSizing(HWND hwnd, unsigned edges) {
  tracking_ = Tracking{};
  tracking_.edges = edges;
  tracking_.sizing = true;
  SendMessageA(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  MINMAXINFO& limits = tracking_.limits;
  limits.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMIN), GetSystemMetrics(SM_CYMIN)};
  limits.ptMaxTrackSize = POINT{2 * GetSystemMetrics(SM_CXSCREEN), 2 * GetSystemMetrics(SM_CYSCREEN)};
  SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  KeepTrackingStart(hwnd);
  SetCapture(hwnd);
}

void NorvPanel::PlaceTracked(HWND hwnd, const RECT& rect, UINT flags) {
  if (HWND frame = FrameOf(hwnd)) {
    // The frame's edges move as the host's would, so the host keeps its place inside it.
    const RECT& from = tracking_.start;
    const RECT& was = tracking_.frame_start;
    const RECT to{was.left + rect.left - from.left, was.top + rect.top - from.top,
                  was.right + rect.right - from.right, was.bottom + rect.bottom - from.bottom};
    SetWindowPos(frame, nullptr, to.left, to.top, to.right - to.left, to.bottom - to.top, flags);
    return;
  }
  POINT at{rect.left, rect.top};
  if (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ScreenToClient(GetParent(hwnd), &at);
  SetWindowPos(hwnd, nullptr, at.x, at.y, rect.right - rect.left, rect.bottom - rect.top, flags);
}

void NorvPanel::MoveStep(HWND hwnd) {
  const POINT now = MessagePoint();
  RECT rect = tracking_.start;
  OffsetRect(&rect, now.x - tracking_.cursor.x, now.y - tracking_.cursor.y);
  PlaceTracked(hwnd, rect, SWP_NOSIZE | SWP_NOZORDER);
}

void NorvPanel::SizeStep(HWND hwnd, LPARAM client_point) {
  POINT now;
  SplitPointParam(&now, client_point);
  ClientToScreen(hwnd, &now);
  const LONG dx = now.x - tracking_.cursor.x, dy = now.y - tracking_.cursor.y;
  const unsigned edges = tracking_.edges;
  RECT rect = tracking_.start;
  if (edges & kEdgeLeft) rect.left += dx;
  if (edges & kEdgeTop) rect.top += dy;
  if (edges & kEdgeRight) rect.right += dx;
  if (edges & kEdgeBottom) rect.bottom += dy;
  const MINMAXINFO& limits = tracking_.limits;
  Limit(rect.left, rect.right, (edges & kEdgeLeft) != 0, limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x);
  Limit(rect.top, rect.bottom, (edges & kEdgeTop) != 0, limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y);
  PlaceTracked(hwnd, rect, SWP_NOZORDER);
  ApplyPanelRegion();
  UpdateWindow(hwnd);
}

void NorvPanel::EndTracking(HWND hwnd) {
  tracking_.moving = false;
  tracking_.sizing = false;
  SendMessageA(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace ctlkit
