#include "panel/ui_main.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "directory/dir_main.h"
#include "directory/error_reporter.h"
#include "help/help_messages.h"
#include "foundation/dib.h"
#include "layout/page_layout.h"
#include "view/render_window.h"
#include "win/errors.h"
#include "win/module.h"
#include "win/process.h"
#include "win/shellapi.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace help {

namespace {

// Where the page view sits inside the panel window's client area.
constexpr LONG kViewLeft = 82;
constexpr LONG kViewTop = 50;
constexpr LONG kViewRight = 75;
constexpr LONG kViewBottom = 35;
// What an empty page view shows before a page is laid out: the layout's own background.
constexpr COLORREF kEmptyViewColour = 0x808080;

}  // namespace

CUIMain::~CUIMain() {
  DestroyView();
  Detach();
}

void CUIMain::DestroyView() {
  // The directory may be gone already: the view's last messages must not reach it.
  if (viewWindow_ != nullptr && IsWindow(viewWindow_)) {
    SetWindowLongPtrA(viewWindow_, GWL_USERDATA, 0);
    DestroyWindow(viewWindow_);
  }
  viewWindow_ = nullptr;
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
  DestroyView();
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
    SetWindowLongPtrA(viewWindow_, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
    DragAcceptFiles(viewWindow_, TRUE);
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

LRESULT CUIMain::OnViewMessage(HWND view, UINT message, WPARAM wparam, LPARAM lparam) {
  const CPageLayout* layout = directory_ != nullptr ? directory_->Layout() : nullptr;
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(view, &paint);
      RECT client{};
      GetClientRect(view, &client);
      if (dc != nullptr && client.right > 0 && client.bottom > 0) {
        Dib page(client.right, client.bottom);
        page.Clear(layout != nullptr ? layout->BackgroundColour() : kEmptyViewColour);
        if (layout != nullptr) layout->Draw(page, client, scroll_);
        page.PutToDC(dc, 0, 0, 0, 0, client.right, client.bottom);
      }
      EndPaint(view, &paint);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (layout != nullptr) {
        const POINT point{static_cast<LONG>(static_cast<short>(lparam & 0xFFFF)),
                          static_cast<LONG>(static_cast<short>((lparam >> 16) & 0xFFFF))};
        layout->HitTest(point, true, message, scroll_);
      }
      return 0;
    case WM_DROPFILES:
      ShowDroppedPage(reinterpret_cast<HDROP>(wparam));
      return 0;
    default:
      return DefWindowProcA(view, message, wparam, lparam);
  }
}

void CUIMain::ScrollByWheel(int delta) {
  const CPageLayout* layout = directory_ != nullptr ? directory_->Layout() : nullptr;
  if (layout == nullptr || delta == 0) return;
  const long step = std::max(1L, (view_.bottom - view_.top - CPageLayout::kLineHeight) / CPageLayout::kLineHeight);
  const long last = std::max(0L, layout->LineCount() - 1);
  scroll_.lines = std::clamp(scroll_.lines + (delta > 0 ? -step : step), 0L, last);
  Repaint(false);
}

void CUIMain::ShowDroppedPage(HDROP drop) {
  char name[kPagePathBytes] = {};
  const UINT length = DragQueryFileA(drop, 0, nullptr, 0);
  SHFILEINFOA info{};
  if (directory_ != nullptr && length > 0 && length < sizeof name && DragQueryFileA(drop, 0, name, sizeof name) > 0 &&
      SHGetFileInfoA(name, 0, &info, sizeof info, SHGFI_TYPENAME) != 0) {
    std::string type = info.szTypeName;
    for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Only web pages: a page that cannot be read leaves the view as it was, without a message.
    if (type.find("HTM") != std::string::npos && SUCCEEDED(directory_->LoadPage(name))) directory_->PresentPage();
  }
  DragFinish(drop);
}

LinkScope CUIMain::Scope() const {
  char path[kPagePathBytes] = {};
  const DWORD length = GetModuleFileNameA(library_, path, sizeof path);
  return SuiteLinkScope(length > 0 && length < sizeof path ? std::string(path, length) : std::string());
}

bool CUIMain::PageMayStartThings(const LinkScope& scope) const {
  const HelpPageRecord* shown = directory_ != nullptr ? directory_->History().Current() : nullptr;
  return shown != nullptr && Inside(FullPath(shown->GetFullPath()), scope.contentFolder);
}

void CUIMain::ReportLinkFailure(std::int32_t message) {
  if (reporter_ == nullptr) return;
  const HelpError failure{message, 7, E_FAIL};
  reporter_->Report(6, 6, nullptr, &failure);
  Repaint(false);
}

void CUIMain::RunProgramLink() {
  if (directory_ == nullptr || !directory_->LinkTarget()) return;
  const LinkScope scope = Scope();
  const auto launch = PageMayStartThings(scope) ? ProgramForLink(*directory_->LinkTarget(), scope) : std::nullopt;
  if (!launch) return ReportLinkFailure(kMessageCannotLaunch);
  std::vector<const char*> arguments;
  for (const std::string& argument : launch->arguments) arguments.push_back(argument.c_str());
  arguments.push_back(nullptr);
  // Started with its arguments as a list and not waited for: no shell sees the link's text.
  if (_spawnv(_P_NOWAIT, launch->program.c_str(), arguments.data()) == -1) ReportLinkFailure(kMessageCannotLaunch);
}

void CUIMain::OpenViewerLink() {
  if (directory_ == nullptr || !directory_->LinkTarget()) return;
  const LinkScope scope = Scope();
  const auto file = PageMayStartThings(scope) ? FileForViewer(*directory_->LinkTarget(), scope) : std::nullopt;
  if (!file) return ReportLinkFailure(kMessageCannotView);
  const HINSTANCE opened = ShellExecuteA(panelWindow_, "open", file->c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  if (reinterpret_cast<INT_PTR>(opened) <= 32) ReportLinkFailure(kMessageCannotView);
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
      if (panelUp_ && directory_ != nullptr && (wparam == SIZE_RESTORED || wparam == SIZE_MAXIMIZED)) {
        directory_->Relayout();
      }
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
    case WM_MOUSEWHEEL:
      ScrollByWheel(static_cast<short>((wparam >> 16) & 0xFFFF));
      return 0;
    case HSM_RUNPROGRAM:
      RunProgramLink();
      return 0;
    case HSM_OPENVIEWER:
      OpenViewerLink();
      return 0;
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
