// The panel window's non-client hit test: the resize edges found by probing the window's shape
// near the cursor, then the window-button areas and the caption, which the property block gives
// in the coordinates of the background picture. Mouse positions are signed, so monitors left of
// or above the first one work too.
#include "ctlkit/control_base.h"
#include "panel/norv_panel.h"
#include "win/gdi.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {
namespace {

// The window's shape in window coordinates: its rectangle, cut to its region when it has one.
class WindowShape {
 public:
  explicit WindowShape(HWND hwnd) {
    RECT window{};
    GetWindowRect(hwnd, &window);
    bounds_ = RECT{0, 0, window.right - window.left, window.bottom - window.top};
    region_ = CreateRectRgn(0, 0, 0, 0);
    if (region_ != nullptr && GetWindowRgn(hwnd, region_) == ERROR) {
      DeleteObject(region_);
      region_ = nullptr;
    }
  }
  ~WindowShape() {
    if (region_ != nullptr) DeleteObject(region_);
  }
  WindowShape(const WindowShape&) = delete;
  WindowShape& operator=(const WindowShape&) = delete;

  bool Contains(LONG x, LONG y) const {
    const POINT p{x, y};
    return PtInRect(&bounds_, p) && (region_ == nullptr || PtInRegion(region_, int(x), int(y)));
  }

 private:
  RECT bounds_{};
  HRGN region_ = nullptr;
};

// How far the shape's edge lies from p in the direction (step_x, step_y), capped at `border`:
// the probes from `border` points away towards p are counted while they lie outside the shape.
LONG EdgeDistance(const WindowShape& shape, POINT p, LONG step_x, LONG step_y, LONG border) {
  LONG outside = 0;
  for (LONG k = border; k >= 1; --k) {
    if (shape.Contains(p.x + k * step_x, p.y + k * step_y)) break;
    ++outside;
  }
  return border - outside;
}

}  // namespace

LRESULT NorvPanel::EdgeAt(HWND hwnd, POINT screen) const {
  const LONG border = properties_.sizingBorder;
  RECT window{};
  GetWindowRect(hwnd, &window);
  const POINT p{screen.x - window.left, screen.y - window.top};
  const WindowShape shape(hwnd);
  const LONG left = EdgeDistance(shape, p, -1, 0, border);
  const LONG right = EdgeDistance(shape, p, 1, 0, border);
  const LONG top = EdgeDistance(shape, p, 0, -1, border);
  const LONG bottom = EdgeDistance(shape, p, 0, 1, border);
  const bool near_left = left < border, near_right = right < border;
  const bool near_top = top < border, near_bottom = bottom < border;
  if (top != bottom && left != right) {
    if (near_top) return near_left ? HTTOPLEFT : HTTOPRIGHT;
    return near_left ? HTBOTTOMLEFT : HTBOTTOMRIGHT;
  }
  if (top != bottom) {
    if (near_top) return HTTOP;
    if (near_bottom) return HTBOTTOM;
    return 0;
  }
  if (left == 0 && right == 0) return 0;
  if (near_right) return HTRIGHT;
  if (near_left) return HTLEFT;
  return 0;
}

POINT NorvPanel::IntoPicture(POINT client) const {
  // Points in the repeated band show the picture's stretch column (row); beyond it the picture
  // continues shifted by the band's width (height).
  POINT p = client;
  if (stretch_.dx > 0) {
    if (p.x >= stretch_.sx + stretch_.dx) {
      p.x -= stretch_.dx;
    } else if (p.x >= stretch_.sx) {
      p.x = stretch_.sx;
    }
  }
  if (stretch_.dy > 0) {
    if (p.y >= stretch_.sy + stretch_.dy) {
      p.y -= stretch_.dy;
    } else if (p.y >= stretch_.sy) {
      p.y = stretch_.sy;
    }
  }
  return p;
}

LRESULT NorvPanel::OnNonClientHitTest(HWND hwnd, WPARAM wparam, LPARAM lparam) {
  // The system's answer decides whether the point is the panel's at all.
  if (DefWindowProcA(hwnd, WM_NCHITTEST, wparam, lparam) != HTCLIENT)
    return DefaultPath(hwnd, WM_NCHITTEST, wparam, lparam);
  POINT screen;
  SplitPointParam(&screen, lparam);
  const bool maximized = IsZoomed(hwnd) != FALSE;
  if (!maximized && properties_.sizingBorder > 0) {
    if (const LRESULT edge = EdgeAt(hwnd, screen)) return edge;
  }
  POINT point = screen;
  ScreenToClient(hwnd, &point);
  point = IntoPicture(point);
  if (PtInRect(&properties_.closeRect, point)) return HTCLOSE;
  if (PtInRect(&properties_.maximizeRect, point)) return HTMAXBUTTON;
  if (PtInRect(&properties_.minimizeRect, point)) return HTMINBUTTON;
  if (!maximized && PtInRect(&properties_.captionRect, point)) return HTCAPTION;
  return DefaultPath(hwnd, WM_NCHITTEST, wparam, lparam);
}

}  // namespace ctlkit
