// The power preview's crop handles and rotation markers: their drags, cursors and colours.
#include <algorithm>
#include <cstdlib>

#include "dialogs/power_preview.h"
#include "win/gdi.h"
#include "win/kernel.h"

namespace fotrix {

namespace {

// Turns mouse input on the small child windows over the power preview into crop and rotation
// changes. A press captures the mouse and keeps the pressed spot; a move adds the pointer's
// distance from that spot to the window's present place and hands the result to the preview.
// DragCropHandle holds the crop arithmetic and touches no window. kSize serves as the markers'
// side and as the least distance the limits keep between a dragged edge and the opposite one.
constexpr int kSize = 8;

// Markers blink: each paint of either flips it.
bool blink = false;

int Halve(int value) { return value / 2; }

// The coordinates are signed: with the mouse captured the pointer can be left of or above the
// window, and a low word of 0xFFFB must read as -5, not 65531.
POINT Point(LPARAM lparam) {
  return {static_cast<short>(LOWORD(static_cast<DWORD>(lparam))), static_cast<short>(HIWORD(static_cast<DWORD>(lparam)))};
}

// The window's rectangle in its parent's client coordinates.
RECT RectInParent(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  // The RECT goes in as its two corner points; the null source window stands for screen
  // coordinates, which GetWindowRect gives.
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

}  // namespace

// The edge or corner opposite the handle stays fixed, and the remaining extent is derived with
// MulDiv, which rounds to nearest. Both sides of `reference` must be non-zero, for MulDiv answers
// -1 on a zero divisor.
RECT DragCropHandle(int id, const RECT& crop, const RECT& moved, SIZE reference, bool zoom_mode) {
  RECT r = crop;
  const int W = reference.cx, H = reference.cy;
  auto clamp = [zoom_mode](LONG value, LONG low, LONG high) {
    // The high < low test keeps std::clamp from being called with crossed limits, which is
    // undefined: a right edge at 5 would give an upper limit of -3.
    return zoom_mode || high < low ? value : std::clamp(value, low, high);
  };
  switch (id) {
    case kHandleTopLeft: {
      const LONG y = clamp(moved.top, 0, r.bottom - kSize), x = clamp(moved.left, 0, r.right - kSize);
      if (x == r.left && y == r.top) return crop;
      // The side that gives the larger rectangle leads. With reference 320x240, crop 0,0,320,240
      // and the corner at 80,30, 210 * 320 = 67200 exceeds 240 * 240 = 57600, so y leads: top 30,
      // left 320 - 280 = 40.
      if (std::labs(r.bottom - y) * W <= std::labs(r.right - x) * H) {
        r.left = x;
        r.top = r.bottom - MulDiv(r.right - x, H, W);
      } else {
        r.top = y;
        r.left = r.right - MulDiv(r.bottom - y, W, H);
      }
      break;
    }
    case kHandleTopRight: {
      const LONG y = clamp(moved.top, 0, r.bottom - kSize), x = clamp(moved.right, r.left + kSize, W);
      if (x == r.right && y == r.top) return crop;
      if (std::labs(r.bottom - y) * W <= std::labs(r.left - x) * H) {
        r.right = x;
        r.top = r.bottom - MulDiv(x - r.left, H, W);
      } else {
        r.top = y;
        r.right = r.left + MulDiv(r.bottom - y, W, H);
      }
      break;
    }
    case kHandleBottomLeft: {
      const LONG y = clamp(moved.bottom, r.top + kSize, H), x = clamp(moved.left, 0, r.right - kSize);
      if (x == r.left && y == r.bottom) return crop;
      if (std::labs(r.top - y) * W <= std::labs(r.right - x) * H) {
        r.left = x;
        r.bottom = r.top + MulDiv(r.right - x, H, W);
      } else {
        r.bottom = y;
        r.left = r.right - MulDiv(y - r.top, W, H);
      }
      break;
    }
    case kHandleBottomRight: {
      const LONG y = clamp(moved.bottom, r.top + kSize, H), x = clamp(moved.right, r.left + kSize, W);
      if (x == r.right && y == r.bottom) return crop;
      // This corner compares plain distances.
      if (std::labs(r.top - y) <= std::labs(r.left - x)) {
        r.right = x;
        r.bottom = r.top + MulDiv(x - r.left, H, W);
      } else {
        r.bottom = y;
        r.right = r.left + MulDiv(y - r.top, W, H);
      }
      break;
    }
    case kHandleLeft:
    case kHandleRight: {
      const LONG x = id == kHandleLeft ? clamp(moved.left, 0, r.right - kSize) : clamp(moved.right, r.left + kSize, W);
      if (x == (id == kHandleLeft ? r.left : r.right)) return crop;
      (id == kHandleLeft ? r.left : r.right) = x;
      // The height changes about its old middle. With reference 320x240 and the full crop, left
      // dragged to 80 gives width 240, h 180, top 120 - 90 = 30 and bottom 210.
      const int h = MulDiv(r.right - r.left, H, W);
      r.top = Halve(r.top + r.bottom) - Halve(h);
      r.bottom = r.top + h;
      break;
    }
    case kHandleTop:
    case kHandleBottom: {
      const LONG y = id == kHandleTop ? clamp(moved.top, 0, r.bottom - kSize) : clamp(moved.bottom, r.top + kSize, H);
      if (y == (id == kHandleTop ? r.top : r.bottom)) return crop;
      (id == kHandleTop ? r.top : r.bottom) = y;
      // The same about the horizontal middle: bottom dragged from 240 to 120 gives w 160, left 80,
      // right 240.
      const int w = MulDiv(r.bottom - r.top, W, H);
      r.left = Halve(r.left + r.right) - Halve(w);
      r.right = r.left + w;
      break;
    }
    default:
      return crop;
  }
  return r;
}

POINT ClampMarkerPoint(POINT point) {
  point.y = std::clamp<LONG>(point.y, 4, 152);
  if (point.x < 4) point.x = 4;
  if (point.x > 204) point.x = 204;
  return point;
}

LRESULT CCropHandleWnd::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_SETCURSOR: {
      if (LOWORD(static_cast<DWORD>(lparam)) != HTCLIENT) break;
      LPCSTR shape = IDC_SIZEWE;
      if (id_ == kHandleTopLeft || id_ == kHandleBottomRight) shape = IDC_SIZENWSE;
      else if (id_ == kHandleTopRight || id_ == kHandleBottomLeft) shape = IDC_SIZENESW;
      else if (id_ == kHandleTop || id_ == kHandleBottom) shape = IDC_SIZENS;
      SetCursor(LoadCursorA(nullptr, shape));
      return TRUE;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(m_hWnd, &paint);
      RECT client{};
      GetClientRect(&client);
      FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      EndPaint(m_hWnd, &paint);
      return 0;
    }
    case WM_LBUTTONDOWN:
      // Capture keeps the moves coming when the pointer leaves this tiny window.
      SetCapture(m_hWnd);
      press_ = Point(lparam);
      preview_.ShowHandles(FALSE);
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() != m_hWnd) return 0;
      ReleaseCapture();
      preview_.ShowHandles(TRUE);
      return 0;
    case WM_MOUSEMOVE: {
      if (GetCapture() != m_hWnd) return 0;
      const POINT at = Point(lparam);
      RECT moved = RectInParent(m_hWnd);
      // The pointer position is relative to the window as it stands now, so press_ stays unchanged
      // through the drag: once the window has followed, the same offset means no further move.
      OffsetRect(&moved, at.x - press_.x, at.y - press_.y);
      preview_.ApplyHandleDrag(id_, moved);
      return 0;
    }
    default: break;
  }
  return CWnd::WindowProc(msg, wparam, lparam);
}

LRESULT CRotationMarkerWnd::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_SETCURSOR:
      if (LOWORD(static_cast<DWORD>(lparam)) != HTCLIENT) break;
      SetCursor(LoadCursorA(nullptr, IDC_ARROW));
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(m_hWnd, &paint);
      // One flag serves both markers, so two paints in a row, of the same marker or of both, show
      // different colours.
      blink = !blink;
      const COLORREF colour = blink ? (enabled_ ? RGB(0, 255, 0) : RGB(0, 95, 0))
                                    : (enabled_ ? RGB(255, 0, 0) : RGB(95, 0, 0));
      HBRUSH brush = CreateSolidBrush(colour);
      RECT client{};
      GetClientRect(&client);
      FillRect(dc, &client, brush);
      // The brush is made anew at each paint and would leak without this.
      DeleteObject(brush);
      EndPaint(m_hWnd, &paint);
      return 0;
    }
    case WM_LBUTTONDOWN:
      SetCapture(m_hWnd);
      press_ = Point(lparam);
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == m_hWnd) ReleaseCapture();
      return 0;
    case WM_MOUSEMOVE: {
      if (GetCapture() != m_hWnd) return 0;
      const POINT at = Point(lparam);
      // The marker's point is its window's centre, moved as far as the pointer moved.
      const RECT window = RectInParent(m_hWnd);
      // Pressed at 3,3 and now at 13,3 in a window at 20,78, the point is 34,82.
      preview_.MoveMarker(id_, POINT{window.left + kSize / 2 + at.x - press_.x, window.top + kSize / 2 + at.y - press_.y});
      return 0;
    }
    default: break;
  }
  return CWnd::WindowProc(msg, wparam, lparam);
}

}  // namespace fotrix
