// The control's window: what it draws, the messages it answers and its verbs.
#include "olecontrol/module_state.h"
#include "server/fotrix_ctrl.h"
#include "win/gdi.h"
#include "win/user.h"
#include "win/user_icon.h"

namespace fotrix {
namespace {

// The verb that starts the power preview (named by own string 9).
constexpr LONG kPowerPreviewVerb = 1;
// The library's own picture shown while the control holds none.
constexpr UINT kIdleBitmap = 261;

// A close that shuts the UI frame can close the control again; the framework's close runs once.
bool g_closing = false;

}  // namespace

void FotrixCtrl::OnDraw(HDC dc, const RECT& bounds, const RECT&) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  const SHORT type = picture_.GetType();
  if (type != PICTYPE_NONE && type != PICTYPE_UNINITIALIZED) {
    picture_.Render(dc, bounds, bounds);
    return;
  }
  HBITMAP idle = LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kIdleBitmap));
  if (idle == nullptr) return;
  BITMAP size{};
  GetObjectA(idle, sizeof size, &size);
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ previous = SelectObject(source, idle);
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchBlt(dc, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, source, 0, 0,
             size.bmWidth, size.bmHeight, SRCCOPY);
  SelectObject(source, previous);
  DeleteDC(source);
  DeleteObject(idle);
}

BOOL FotrixCtrl::OnDoVerb(LONG verb, LPMSG msg, HWND parent, LPCRECT position) {
  if (verb != kPowerPreviewVerb) return COleControl::OnDoVerb(verb, msg, parent, position);
  if (AmbientUserMode()) Preview();
  return TRUE;
}

void FotrixCtrl::OnClose(DWORD save_option) {
  Abort();
  if (g_closing) return;
  g_closing = true;
  COleControl::OnClose(save_option);
  g_closing = false;
}

LRESULT FotrixCtrl::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  switch (msg) {
    case WM_RBUTTONDOWN:
      // The right button stops a running snap or preview, unless the container froze the UI.
      if (!AmbientUIDead()) UserAbort();
      break;
    case WM_TIMER: OnControlTimer(UINT_PTR(wparam)); return 0;
    case WM_KEYDOWN:
      if (HandleKey(UINT(wparam))) return 0;
      break;
    case WM_MOUSEMOVE: RearmPreviewTimeout(); break;
    case WM_ACTIVATE: {
      const LRESULT result = COleControl::WindowProc(msg, wparam, lparam);
      RearmPreviewTimeout();
      return result;
    }
    // The pad's Close posts this to close the pad; the window itself stays.
    case WM_DESTROY: ClosePad(); break;
    case WM_ENDSESSION:
      if (wparam && acquire_) acquire_->Abort();
      break;
    default: break;
  }
  return COleControl::WindowProc(msg, wparam, lparam);
}

}  // namespace fotrix
