#include "panel/ui_main.h"

#include "directory/dir_main.h"
#include "directory/error_reporter.h"
#include "help/help_messages.h"
#include "view/render_window.h"
#include "win/errors.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace help {

namespace {

// Where the page view sits inside the panel window's client area.
constexpr LONG kViewLeft = 82;
constexpr LONG kViewTop = 50;
constexpr LONG kViewRight = 75;
constexpr LONG kViewBottom = 35;

}  // namespace

CUIMain::~CUIMain() {
  if (viewWindow_ != nullptr && IsWindow(viewWindow_)) DestroyWindow(viewWindow_);
  Detach();
}

void CUIMain::Detach() {
  if (panelWindow_ == nullptr) return;
  // Only a procedure that is still ours is given back: the host may have put its own in front.
  if (IsWindow(panelWindow_) &&
      GetWindowLongPtrA(panelWindow_, GWL_WNDPROC) == reinterpret_cast<LONG_PTR>(&CUIMain::PanelWindowProc)) {
    SetWindowLongPtrA(panelWindow_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
    SetWindowLongPtrA(panelWindow_, GWL_USERDATA, previousUserData_);
  }
  panelWindow_ = nullptr;
  previous_ = nullptr;
  panelUp_ = false;
}

HRESULT CUIMain::AttachWindow(HWND panelWindow) {
  if (panelWindow == nullptr || !IsWindow(panelWindow)) return E_FAIL;
  if (panelWindow == panelWindow_) return S_OK;
  if (viewWindow_ != nullptr && IsWindow(viewWindow_)) DestroyWindow(viewWindow_);
  viewWindow_ = nullptr;
  Detach();
  panelWindow_ = panelWindow;
  previousUserData_ = SetWindowLongPtrA(panelWindow, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
  previous_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(panelWindow, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&CUIMain::PanelWindowProc)));
  return S_OK;
}

HRESULT CUIMain::Init(CDirMain* directory, CHelpErrorReporter* reporter) {
  directory_ = directory;
  reporter_ = reporter;
  if (panelWindow_ == nullptr) return E_FAIL;
  if (viewWindow_ == nullptr) {
    viewWindow_ = CreateWindowExA(0, kRenderWindowClass, kRenderWindowClass, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                                  0, 0, view_.right, view_.bottom, panelWindow_, nullptr, library_, nullptr);
    if (viewWindow_ == nullptr) return E_FAIL;
  }
  panelUp_ = true;
  return Layout();
}

HRESULT CUIMain::Layout() {
  RECT client{};
  if (panelWindow_ == nullptr || !GetClientRect(panelWindow_, &client)) return E_FAIL;
  view_ = {client.left + kViewLeft, client.top + kViewTop, client.right - kViewRight, client.bottom - kViewBottom};
  // A window smaller than the frame around the view leaves an empty view, never a negative one.
  if (view_.right < view_.left) view_.right = view_.left;
  if (view_.bottom < view_.top) view_.bottom = view_.top;
  if (viewWindow_ != nullptr) {
    MoveWindow(viewWindow_, view_.left, view_.top, view_.right - view_.left, view_.bottom - view_.top, TRUE);
  }
  return S_OK;
}

void CUIMain::Repaint(bool) {
  if (!panelUp_ || viewWindow_ == nullptr) return;
  InvalidateRect(viewWindow_, nullptr, TRUE);
  UpdateWindow(viewWindow_);
}

LRESULT CALLBACK CUIMain::PanelWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<CUIMain*>(GetWindowLongPtrA(window, GWL_USERDATA));
  if (self == nullptr || self->panelWindow_ != window) return DefWindowProcA(window, message, wparam, lparam);
  return self->OnMessage(message, wparam, lparam);
}

LRESULT CUIMain::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  const HWND window = panelWindow_;
  const WNDPROC previous = previous_;
  switch (message) {
    case WM_SIZE:
      Layout();
      break;
    case HSM_SHOWPAGE: {
      if (directory_ == nullptr) return 0;
      const HelpError presented = directory_->PresentPage();
      if ((presented.category != kHelpSuccess.category || presented.code != kHelpSuccess.code) && reporter_ != nullptr) {
        reporter_->Report(6, 6, nullptr, &presented);
      }
      Repaint(false);
      return 0;
    }
    case WM_DESTROY:
      // The host's window goes: the view goes with it, and the host's procedure finishes the job.
      viewWindow_ = nullptr;
      Detach();
      return previous != nullptr ? CallWindowProcA(previous, window, message, wparam, lparam)
                                 : DefWindowProcA(window, message, wparam, lparam);
    default:
      break;
  }
  return previous != nullptr ? CallWindowProcA(previous, window, message, wparam, lparam)
                             : DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace help
