/*
 * Runs the top-level window and routes between the control and what it shows. Creating the window
 * builds the panel window inside WM_CREATE, before the constructor goes on; later display requests
 * pass through it to the status view or power preview and are dropped when the target is null.
 * Window messages go the other way, as calls on the control. The picture viewer is separate:
 * ShowPicture or ShowMovie makes it on demand, AfterPicture refreshes and focuses it, and
 * CloseViewer or DestroyWindow ends it.
 */
#include "ui/ui_frame.h"

#include <cctype>
#include <string>

#include "ui/window_glue.h"
#include "win/gdi.h"
#include "win/user_icon.h"

namespace fotrix {
namespace {

constexpr char kClassName[] = "FotrixUI";
// There is no caption bar in this style; the WM_NCHITTEST handling is what lets the user drag the
// window.
constexpr DWORD kStyle = WS_POPUP | WS_BORDER | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr UINT kIcon = 247;
constexpr unsigned kTitleText = 2;

RECT AdjustedFrame() {
  RECT frame{0, 0, FotrixUIFrame::kClientWidth, FotrixUIFrame::kClientHeight};
  // The rectangle grows outwards from the client area, so left and top can turn negative and
  // callers must take differences. A one-pixel border gives -1, -1, 631, 342, which is 632 by 343.
  AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
  return frame;
}

bool RegisterFrameClass(HINSTANCE instance) {
  // The hollow brush leaves the background unpainted.
  return ui::RegisterUiClass(instance, kClassName, &ui::RoutedWindowProc<FotrixUIFrame>, CS_DBLCLKS,
                             static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH)),
                             LoadIconA(instance, MAKEINTRESOURCEA(kIcon)));
}

}  // namespace

FotrixUIFrame::FotrixUIFrame(UiControl& control, HWND owner) : control_(control) {
  const HINSTANCE instance = control.Instance();
  if (!RegisterFrameClass(instance)) return;
  const RECT frame = AdjustedFrame();
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  CreateWindowExA(0, kClassName, nullptr, kStyle, 0, 0, width, height, owner, nullptr, instance, this);
  // WM_CREATE has already run by now, so panel_window_ may be set; window_ is null if the window
  // could not be made.
  if (window_ == nullptr) return;
  RECT placed{};
  GetWindowRect(window_, &placed);
  const int screen_width = GetSystemMetrics(SM_CXSCREEN);
  const int screen_height = GetSystemMetrics(SM_CYSCREEN);
  // Half of the space left over goes on each side: a window 632 wide on a 1024 wide screen starts
  // at 196.
  SetWindowPos(window_, nullptr, (screen_width - (placed.right - placed.left)) / 2,
               (screen_height - (placed.bottom - placed.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  // The window is still hidden while its size is set, so ShowWindow first reveals it already
  // centred.
  SetWindowPos(window_, HWND_TOP, 0, 0, width, height, SWP_NOMOVE | SWP_HIDEWINDOW);
  ShowWindow(window_, SW_SHOWNORMAL);
}

FotrixUIFrame::~FotrixUIFrame() {
  // The control is told while the windows still exist. The class is unregistered last, because
  // that fails as long as a window of the class is left.
  control_.FrameGone();
  DestroyWindow();
  UnregisterClassA(kClassName, control_.Instance());
}

void FotrixUIFrame::DestroyWindow() {
  // The viewer, owned by the control's window, goes with the frame; the panel lets go of its
  // window before the window goes.
  viewer_.reset();
  panel_window_.reset();
  // An explicit call before the destructor is allowed for: the pointers above are then empty, and
  // window_ is null once Detached has run.
  if (window_ != nullptr) ::DestroyWindow(window_);
}

void FotrixUIFrame::OnClose() {
  // True means that the container cancelled the close. WM_CLOSE never reaches the default
  // handling, which would destroy the window; CloseUI decides what happens to it.
  if (control_.RequestCloseUI()) return;
  control_.CloseUI();
}

void FotrixUIFrame::PassPaletteChange(HWND changer) {
  // The system sends palette messages to top-level windows only, so children depend on this. The
  // changer travels along so that a receiver can recognise its own change, as the status view
  // does.
  if (panel_window_ != nullptr && panel_window_->window() != nullptr)
    SendMessageA(panel_window_->window(), WM_PALETTECHANGED, reinterpret_cast<WPARAM>(changer), 0);
  for (HWND child = GetWindow(window_, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    SendMessageA(child, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(changer), 0);
}

bool FotrixUIFrame::PreTranslateMessage(const MSG& message) {
  // Without a panel window the message is reported as not taken.
  if (message.message != kPrintMessage || panel_window_ == nullptr) return false;
  panel_window_->Print();
  return true;
}

LRESULT FotrixUIFrame::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  // Read before the switch, so it is still null during WM_CREATE.
  const HWND panel = panel_window_ != nullptr ? panel_window_->window() : nullptr;
  switch (message) {
    case WM_CREATE: {
      const std::string title = control_.OwnText(kTitleText);
      SetWindowTextA(window_, title.c_str());
      // Returning -1 makes the creation of the window fail.
      if (DefWindowProcA(window_, message, wparam, lparam) == -1) return -1;
      panel_window_ = std::make_unique<FotrixPanelWindow>(control_, window_);
      if (panel_window_->window() == nullptr) {
        // The frame lives on without a panel, and the control gets no UIOpened call.
        panel_window_.reset();
        return 0;
      }
      control_.UIOpened();
      return 0;
    }
    case WM_CLOSE: OnClose(); return 0;
    case WM_QUERYNEWPALETTE: {
      if (panel == nullptr || !IsChild(window_, panel)) return FALSE;
      const LRESULT realized = SendMessageA(panel, WM_QUERYNEWPALETTE, 0, 0);
      // A nonzero answer means the panel changed system colours, so the children must adapt, with
      // the panel named as the changer.
      if (realized != 0) PassPaletteChange(panel);
      return realized;
    }
    case WM_PALETTECHANGED: PassPaletteChange(reinterpret_cast<HWND>(wparam)); break;
    case WM_SHOWWINDOW:
    case WM_SETFOCUS: {
      const LRESULT result = DefWindowProcA(window_, message, wparam, lparam);
      // The frame hands the keyboard focus on to the panel both when it is shown and when it
      // receives the focus itself.
      if ((message == WM_SETFOCUS || wparam != 0) && panel != nullptr) SetFocus(panel);
      return result;
    }
    case WM_ENDSESSION: {
      const LRESULT result = DefWindowProcA(window_, message, wparam, lparam);
      // A zero wparam means the session does not end after all, so running work goes on.
      if (wparam != 0) control_.Abort();
      return result;
    }
    case WM_SIZE: {
      const LRESULT result = DefWindowProcA(window_, message, wparam, lparam);
      if (wparam == SIZE_MINIMIZED) control_.Minimized();
      return result;
    }
    case WM_NCHITTEST: {
      // Any point the panel leaves uncovered drags the window.
      const LRESULT hit = DefWindowProcA(window_, message, wparam, lparam);
      return hit == HTCLIENT ? HTCAPTION : hit;
    }
    case kPrintMessage: {
      // Wrapping the values in an MSG lets a message sent straight to the window take the same
      // path as one offered by the container.
      MSG print{window_, message, wparam, lparam, 0, {}};
      PreTranslateMessage(print);
      return 0;
    }
    default: break;
  }
  return DefWindowProcA(window_, message, wparam, lparam);
}

// ---- Forwarding ------------------------------------------------------------------------------

void FotrixUIFrame::RefreshFromControl() {
  if (panel_window_ != nullptr) panel_window_->RefreshFromControl();
}

void FotrixUIFrame::ApplyAdjustments() {
  if (panel_window_ != nullptr) panel_window_->ApplyAdjustments();
}

void FotrixUIFrame::SetPictureAvailable(HGLOBAL raw_block, bool tell_preview) {
  if (panel_window_ != nullptr) panel_window_->SetPictureAvailable(raw_block, tell_preview);
}

void FotrixUIFrame::ShowPreviewPage() {
  if (panel_window_ != nullptr) panel_window_->SetPage(ui::kPagePreview);
}

void FotrixUIFrame::ShowPreviewPicture(IPixvertImage* picture) {
  if (panel_window_ != nullptr && panel_window_->status_view() != nullptr)
    panel_window_->status_view()->SetPicture(picture);
}

void FotrixUIFrame::StartNoise() {
  if (panel_window_ != nullptr && panel_window_->status_view() != nullptr) panel_window_->status_view()->SetNoise(true);
}

void FotrixUIFrame::StopNoise() {
  if (panel_window_ != nullptr && panel_window_->status_view() != nullptr)
    panel_window_->status_view()->SetNoise(false);
  // A viewer of anything but a still (a movie's) has nothing to show once the noise stops.
  if (viewer_ != nullptr && !viewer_->ShowsBitmap()) CloseViewer();
}

void FotrixUIFrame::EnableRotationControls(bool enable) {
  if (panel_window_ != nullptr && panel_window_->power_preview() != nullptr)
    panel_window_->power_preview()->EnableRotationMarkers(enable);
}

void FotrixUIFrame::SetPreviewRawData(HGLOBAL raw_block) {
  if (panel_window_ != nullptr && panel_window_->power_preview() != nullptr)
    panel_window_->power_preview()->LoadRawData(raw_block);
}

void FotrixUIFrame::SetPreviewUpdateFlag(bool on) {
  if (panel_window_ != nullptr && panel_window_->power_preview() != nullptr)
    panel_window_->power_preview()->SetUpdateFlag(on);
}

// ---- The picture viewer ----------------------------------------------------------------------

int FotrixUIFrame::ViewerMode() {
  const std::string type = control_.SaveFileType();
  // Case does not matter but the length does: "avi" matches, "AVI2" does not. The casts keep
  // toupper defined for characters above 127.
  const bool movie = type.size() == 3 && std::toupper(static_cast<unsigned char>(type[0])) == 'A' &&
                     std::toupper(static_cast<unsigned char>(type[1])) == 'V' &&
                     std::toupper(static_cast<unsigned char>(type[2])) == 'I';
  if (movie) return PictureViewer::kMovie;
  return control_.AudioRequested() ? PictureViewer::kStillWithSound : PictureViewer::kStill;
}

HRESULT FotrixUIFrame::MakeViewer(int mode) {
  // The new-window option is the user's choice of a window of its own for each picture: without
  // it the picture stays in the frame.
  if (control_.Get(UiProperty::kNewWndOpt) == 0) return S_OK;
  PictureViewerSite* site = control_.ViewerSite();
  if (site == nullptr) return E_FAIL;
  auto viewer = std::make_unique<PictureViewer>(mode);
  // A viewer whose window could not be made is not kept (it would show nothing for ever).
  if (!viewer->Create(*site, control_.Instance())) return E_FAIL;
  viewer_ = std::move(viewer);
  return S_OK;
}

HRESULT FotrixUIFrame::ShowPicture() {
  const int mode = ViewerMode();
  // A new viewer gets its mode from the constructor and is not refreshed here; an existing one
  // needs the mode set before Refresh.
  if (viewer_ == nullptr) return MakeViewer(mode);
  viewer_->SetMode(mode);
  viewer_->Refresh();
  return S_OK;
}

HRESULT FotrixUIFrame::ShowMovie(bool reload) {
  if (viewer_ == nullptr) {
    // With the new-window option off this returns S_OK without a viewer, so having none is no
    // error.
    if (const HRESULT made = MakeViewer(PictureViewer::kMovie); FAILED(made) || viewer_ == nullptr) return made;
  }
  viewer_->RefreshMovie(reload);
  return S_OK;
}

void FotrixUIFrame::AfterPicture() {
  if (viewer_ == nullptr) return;
  viewer_->Refresh();
  if (!control_.FullScreenShown()) SetFocus(viewer_->window());
}

void FotrixUIFrame::CloseViewer() {
  if (viewer_ != nullptr) {
    // The panel hears that the picture is gone while the viewer still exists.
    SetPictureAvailable(nullptr, true);
    viewer_.reset();
  }
  // Runs even when there was no viewer to close.
  if (panel_window_ != nullptr && panel_window_->power_preview() != nullptr) panel_window_->power_preview()->ProcessAll();
}

void FotrixUIFrame::MinimiseViewer() {
  if (viewer_ == nullptr || viewer_->window() == nullptr) return;
  WINDOWPLACEMENT placement{};
  // GetWindowPlacement fails unless the length is filled in first.
  placement.length = sizeof placement;
  if (!GetWindowPlacement(viewer_->window(), &placement) || placement.showCmd == SW_SHOWMINIMIZED ||
      placement.showCmd == SW_MINIMIZE)
    return;
  placement.showCmd = SW_MINIMIZE;
  // Only showCmd differs from what was read, so the position to restore to is kept.
  SetWindowPlacement(viewer_->window(), &placement);
}

}  // namespace fotrix
