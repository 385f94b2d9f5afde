// The panel window's procedure. Every window it serves answers the palette messages; a window
// that holds a panel then has the panel paint it, choose its cursor, limit its size, hit test
// its window buttons, caption and edges, run their drags and show the panel's popup. Everything
// else goes on to the host's own procedure.
#include <atomic>

#include "foundation/library_palette.h"
#include "ctlkit/control_base.h"
#include "panel/norv_panel.h"
#include "win/gdi.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace ctlkit {
namespace {

std::atomic<bool> g_palette_display{false};

// The cursor provider's kinds the panel shows.
constexpr LONG kCursorArrow = 0;
constexpr LONG kCursorSizeHorizontal = 3;
constexpr LONG kCursorSizeVertical = 4;

// Realizes the library palette in the window, in the foreground or the background, and gives the
// previous palette back; the window is repainted when colours changed (always after another
// window's change). Answers how many entries changed.
LRESULT RealizeInWindow(HWND hwnd, bool foreground) {
  HDC dc = GetDC(hwnd);
  if (dc == nullptr) return 0;
  HPALETTE previous = SelectPalette(dc, GetLibraryPalette(), foreground ? FALSE : TRUE);
  UINT changed = RealizePalette(dc);
  if (changed == GDI_ERROR) changed = 0;
  SelectPalette(dc, previous, TRUE);
  RealizePalette(dc);
  ReleaseDC(hwnd, dc);
  if (changed != 0 || !foreground) InvalidateRect(hwnd, nullptr, FALSE);
  return LRESULT(changed);
}

// The palette rows, answered before the panel is looked for; true when the message is done.
bool HandlePaletteMessage(HWND hwnd, UINT message, WPARAM wparam, LRESULT* result) {
  switch (message) {
    case WM_ACTIVATE:
      if (LOWORD(wparam) != WA_INACTIVE) RealizeLibraryPalette(hwnd);
      return false;
    case WM_LBUTTONDOWN:
      if (GetFocus() != hwnd) RealizeLibraryPalette(hwnd);
      return false;
    case WM_PALETTECHANGED: {
      HWND cause = reinterpret_cast<HWND>(wparam);
      *result = cause == hwnd || IsChild(hwnd, cause) ? 0 : RealizeInWindow(hwnd, false);
      return true;
    }
    case WM_QUERYNEWPALETTE: *result = RealizeInWindow(hwnd, true); return true;
    case WM_DISPLAYCHANGE:
      g_palette_display = wparam <= 8;
      if (wparam <= 8) RealizeLibraryPalette(hwnd);
      return false;
    default: return false;
  }
}

}  // namespace

bool PaletteDisplay() { return g_palette_display; }

LRESULT CALLBACK PanelWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT palette_result = 0;
  if (HandlePaletteMessage(hwnd, message, wparam, &palette_result)) return palette_result;
  NorvPanel* panel = NorvPanel::FromWindow(hwnd);
  if (panel == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
  // The panel may give up its window (and its last reference) while handling the message.
  if (panel->destroying_) return panel->HandleMessage(hwnd, message, wparam, lparam);
  panel->AddRef();
  const LRESULT result = panel->HandleMessage(hwnd, message, wparam, lparam);
  panel->Release();
  return result;
}

LRESULT NorvPanel::HandleMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DESTROY: {
      if (destroying_) return DefaultPath(hwnd, message, wparam, lparam);
      const WNDPROC previous = previous_procedure_;
      RemoveFromWindow();
      if (previous == nullptr || previous == &PanelWindowProc) return 0;
      return CallWindowProcA(previous, hwnd, message, wparam, lparam);
    }
    case WM_SIZE:
      ApplyPanelRegion();
      Arrange();
      return DefaultPath(hwnd, message, wparam, lparam);
    case WM_SETFOCUS: return 0;
    case WM_ERASEBKGND: return -1;
    case WM_PAINT: PaintHost(hwnd); return 0;
    case WM_SETCURSOR: return OnSetCursor(hwnd, wparam, lparam);
    case WM_GETMINMAXINFO:
      if (properties_.sizingBorder <= 0 || lparam == 0) return DefaultPath(hwnd, message, wparam, lparam);
      FillSizeLimits(reinterpret_cast<MINMAXINFO*>(lparam));
      return 0;
    case WM_NCHITTEST: return OnNonClientHitTest(hwnd, wparam, lparam);
    case WM_NCLBUTTONDOWN: return OnNonClientButtonDown(hwnd, wparam, lparam);
    case WM_MOUSEMOVE: {
      if (tracking_.sizing) {
        SizeStep(hwnd, lparam);
      } else if (tracking_.moving) {
        MoveStep(hwnd);
      }
      // An edge drag keeps its edge's cursor; anywhere else the panel shows the arrow.
      HCURSOR cursor = nullptr;
      if (tracking_.sizing) {
        static constexpr LRESULT kEdgeHits[16] = {0, HTLEFT, HTTOP, HTTOPLEFT, HTRIGHT, 0, HTTOPRIGHT, 0,
                                                  HTBOTTOM, HTBOTTOMLEFT, 0, 0, HTBOTTOMRIGHT, 0, 0, 0};
        cursor = CursorFor(kEdgeHits[tracking_.edges & 0xF]);
      }
      SetCursor(cursor != nullptr ? cursor : CursorFor(HTCLIENT));
      return DefaultPath(hwnd, message, wparam, lparam);
    }
    case WM_LBUTTONUP:
      if (!tracking_.sizing && !tracking_.moving) return DefaultPath(hwnd, message, wparam, lparam);
      if (tracking_.sizing) {
        SizeStep(hwnd, lparam);
      } else {
        MoveStep(hwnd);
      }
      EndTracking(hwnd);
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the mouse: the drag ends where it stands.
      if ((tracking_.sizing || tracking_.moving) && reinterpret_cast<HWND>(lparam) != hwnd) EndTracking(hwnd);
      return DefaultPath(hwnd, message, wparam, lparam);
    case WM_RBUTTONUP: return OnRightButtonUp(hwnd, wparam, lparam);
    default: return DefaultPath(hwnd, message, wparam, lparam);
  }
}

LRESULT NorvPanel::DefaultPath(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (previous_procedure_ != nullptr && previous_procedure_ != &PanelWindowProc)
    return CallWindowProcA(previous_procedure_, hwnd, message, wparam, lparam);
  return HandleDefault(hwnd, message, wparam, lparam);
}

HCURSOR NorvPanel::CursorFor(LRESULT hit) const {
  LONG kind = -1;
  LPCSTR system = nullptr;
  switch (hit) {
    case HTCLIENT:
    case HTCAPTION: kind = kCursorArrow, system = IDC_ARROW; break;
    case HTLEFT:
    case HTRIGHT: kind = kCursorSizeHorizontal, system = IDC_SIZEWE; break;
    case HTTOP:
    case HTBOTTOM: kind = kCursorSizeVertical, system = IDC_SIZENS; break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: system = IDC_SIZENWSE; break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: system = IDC_SIZENESW; break;
    default: return nullptr;
  }
  HCURSOR cursor = kind >= 0 && cursors_ != nullptr ? cursors_->GetCursor(kind) : nullptr;
  return cursor != nullptr ? cursor : LoadCursorA(nullptr, system);
}

LRESULT NorvPanel::OnSetCursor(HWND hwnd, WPARAM wparam, LPARAM lparam) {
  const auto hit = LRESULT(SHORT(LOWORD(DWORD(lparam))));
  HCURSOR cursor = CursorFor(hit);
  if (cursor == nullptr) return DefaultPath(hwnd, WM_SETCURSOR, wparam, lparam);
  // The arrow is set only when it changes, so it does not flicker as the mouse moves.
  if ((hit != HTCLIENT && hit != HTCAPTION) || GetCursor() != cursor) SetCursor(cursor);
  return TRUE;
}

void NorvPanel::FillSizeLimits(MINMAXINFO* limits) const {
  limits->ptMaxTrackSize = POINT{2 * GetSystemMetrics(SM_CXSCREEN), 2 * GetSystemMetrics(SM_CYSCREEN)};
  // No smaller than the shape the window is given.
  INorvRegion* region = ShapeRegion();
  long width = 0, height = 0;
  if (region != nullptr && SUCCEEDED(region->GetSize(&width, &height)))
    limits->ptMinTrackSize = POINT{LONG(width), LONG(height)};
}

LRESULT NorvPanel::OnNonClientButtonDown(HWND hwnd, WPARAM wparam, LPARAM lparam) {
  const bool maximized = IsZoomed(hwnd) != FALSE;
  switch (LRESULT(wparam)) {
    case HTCAPTION:
      if (!maximized) StartMoving(hwnd);
      return 0;
    case HTCLOSE: PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); return 0;
    case HTMINBUTTON: PostMessageA(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0); return 0;
    case HTMAXBUTTON: PostMessageA(hwnd, WM_SYSCOMMAND, maximized ? SC_RESTORE : SC_MAXIMIZE, 0); return 0;
    case HTLEFT: StartSizing(hwnd, 1); return 0;
    case HTTOP: StartSizing(hwnd, 2); return 0;
    case HTTOPLEFT: StartSizing(hwnd, 3); return 0;
    case HTRIGHT: StartSizing(hwnd, 4); return 0;
    case HTTOPRIGHT: StartSizing(hwnd, 6); return 0;
    case HTBOTTOM: StartSizing(hwnd, 8); return 0;
    case HTBOTTOMLEFT: StartSizing(hwnd, 9); return 0;
    case HTBOTTOMRIGHT: StartSizing(hwnd, 12); return 0;
    default: return DefaultPath(hwnd, WM_NCLBUTTONDOWN, wparam, lparam);
  }
}

LRESULT NorvPanel::OnRightButtonUp(HWND hwnd, WPARAM wparam, LPARAM lparam) {
  if (popup_ == nullptr) return DefaultPath(hwnd, WM_RBUTTONUP, wparam, lparam);
  POINT at;
  SplitPointParam(&at, lparam);
  ClientToScreen(hwnd, &at);
  // The popup may be replaced while its own loop runs.
  INorvPopup* popup = popup_;
  popup->AddRef();
  long chosen = -1;
  popup->Track(at.x, at.y, &chosen);
  popup->Release();
  return 0;
}

}  // namespace ctlkit
