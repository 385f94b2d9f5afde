// The panel window's life: creation and placing, the messages it answers, the frame's shape and
// the teardown.
#include "ui/panel_window.h"

#include "ui/window_glue.h"
#include "win/com.h"
#include "win/gdi.h"
#include "win/registry.h"

namespace fotrix {
namespace {

using namespace ui;

// Runs the panel window from creation to teardown. The constructor creates the window, and its
// WM_CREATE comes back through Handle to OnCreate, which builds the controls and loads the panel
// file; if that worked, PlaceWindows sizes the frame and adds the status view and the power
// preview. Handle reports user activity to the control and passes caption messages on to the
// frame. Teardown releases popups, controls and panel before it destroys the window.
constexpr char kClassName[] = "FotrixPanelWindow";
// The size is 630 by 341: 629 - (-1) across and 340 - (-1) down. The panel starts one pixel above
// and left of the frame's client corner, and the frame takes the same full size.
constexpr RECT kWindowRect{-1, -1, 629, 340};
// The strip along the top by which the panel drags the frame.
constexpr RECT kCaptionArea{0, 0, 1000, 80};
// Same order as status_texts_, which OnCreate fills slot by slot: slot 2 holds text 98. Both need
// five entries.
constexpr unsigned kStatusTextIds[] = {12, 15, 98, 13, 14};

// The registry's new-window option: 2 is the third choice.
bool NewWindowOptionIsSecond() {
  // A missing key or value, a type other than REG_DWORD, or a number other than 2 gives false.
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\FotrixVideoSnapshot\\ProcessOptions", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return false;
  DWORD value = 0, type = 0, size = sizeof value;
  const bool read = RegQueryValueExA(key, "NewWndOpt", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                        ERROR_SUCCESS &&
                    type == REG_DWORD;
  RegCloseKey(key);
  return read && value == 2;
}

// `place` moved by the top-left corner of `label`, in the coordinates of `window`.
RECT BesideLabel(INorvControl* label, HWND window, RECT place) {
  // With `place` {5, 5, 105, 25} and the label's corner at client point (200, 100), the result is
  // {205, 105, 305, 125}. A missing label or a failed GetRect returns `place` unmoved.
  RECT label_rect{};
  if (label == nullptr || FAILED(label->GetRect(&label_rect))) return place;
  POINT corner{label_rect.left, label_rect.top};
  ScreenToClient(window, &corner);
  OffsetRect(&place, corner.x, corner.y);
  return place;
}

}  // namespace

FotrixPanelWindow::FotrixPanelWindow(UiControl& control, HWND frame) : control_(control), frame_(frame) {
  const HINSTANCE instance = control.Instance();
  if (!RegisterUiClass(instance, kClassName, &RoutedWindowProc<FotrixPanelWindow>, CS_DBLCLKS)) return;
  const HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  CreateWindowExA(0, kClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, kWindowRect.left, kWindowRect.top,
                  kWindowRect.right - kWindowRect.left, kWindowRect.bottom - kWindowRect.top, frame, nullptr,
                  instance, this);
  if (window_ != nullptr) PlaceWindows();
  SetCursor(previous);
}

FotrixPanelWindow::~FotrixPanelWindow() {
  DestroyPanelUI();
  power_preview_.reset();
  status_view_.reset();
  CoFreeUnusedLibraries();
}

INorvControl* FotrixPanelWindow::control(int id) const {
  if (id < 0 || std::size_t(id) >= controls_.size()) return nullptr;
  return controls_[std::size_t(id)];
}

int FotrixPanelWindow::OnCreate() {
  panel_ = control_.Panel();
  // A result of -1 from WM_CREATE makes CreateWindowExA destroy the window and return null.
  if (panel_ == nullptr) return -1;
  panel_->AddRef();
  panel_->SetPanelValue(ctlkit::kPanelValueLookCount, 0, reinterpret_cast<void*>(LONG_PTR{kPageCount}));
  controls_.assign(kControlSlots, nullptr);
  // The controls must exist before the panel file is put in the window, and the tab formats can be
  // read only after that, since they come from the file.
  if (!BuildControls()) return -1;
  for (std::size_t i = 0; i < status_texts_.size(); ++i) status_texts_[i] = ResourceText(kStatusTextIds[i]);
  const std::string path = control_.InstallFolder() + "Panels\\" + control_.PanelName() + ".pnl";
  if (panel_->PutInWindow(window_, path.c_str()) < 0) return -1;
  ReadTabFormats();
  UpdateFrameRegion();
  RefreshFromControl();
  return 0;
}

void FotrixPanelWindow::PlaceWindows() {
  RECT frame_rect{};
  GetWindowRect(frame_, &frame_rect);
  const int width = kWindowRect.right - kWindowRect.left;
  const int height = kWindowRect.bottom - kWindowRect.top;
  // The frame takes the panel's size, centred on its owner (or the screen).
  RECT around{};
  HWND owner = GetWindow(frame_, GW_OWNER);
  if (owner != nullptr) GetWindowRect(owner, &around);
  else around = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  // For an owner spanning 0 to 1920 and 0 to 1080 this gives x = (1920 - 630) / 2 = 645 and y =
  // (1080 - 341) / 2 = 369.
  SetWindowPos(frame_, nullptr, (around.left + around.right - width) / 2, (around.top + around.bottom - height) / 2,
               width, height, SWP_NOZORDER | SWP_NOACTIVATE);

  ResourceLibrary* resources = control_.Resources();
  RECT place{};
  if (resources != nullptr) resources->LoadRect(kStatusViewRect, &place);
  // Each page is shown before the rectangle of its label is read. Positions are in the frame's
  // coordinates because both views are made in the frame, not in the panel window.
  SetPage(kPagePreview);
  status_view_ = std::make_unique<FotrixStatusView>(control_, frame_,
                                                    BesideLabel(control(kStatusViewLabel), frame_, place));
  place = {};
  if (resources != nullptr) resources->LoadRect(kPowerPreviewRect, &place);
  SetPage(kPageAdjust);
  power_preview_ = control_.CreatePowerPreview(frame_, BesideLabel(control(kPowerPreviewLabel), frame_, place));
  if (power_preview_ != nullptr) {
    power_preview_->SetOutputSize(int(control_.Get(UiProperty::kImageWidth)),
                                  int(control_.Get(UiProperty::kImageHeight)));
    power_preview_->SetCropMargins(int(control_.Get(UiProperty::kCropLeft)), int(control_.Get(UiProperty::kCropTop)),
                                   int(control_.Get(UiProperty::kCropRight)),
                                   int(control_.Get(UiProperty::kCropBottom)));
  }
  new_window_option2_ = NewWindowOptionIsSecond();
  SetPage(kPageMain);
  SetHidden(kSnapStop, true);
  SetFocus(window_);
  // The status view and the power preview stay above the panel.
  SetWindowPos(window_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EndProgress();
}

void FotrixPanelWindow::UpdateFrameRegion() {
  if (panel_ == nullptr || window_ == nullptr) return;
  RECT caption = kCaptionArea;
  panel_->SetPanelValue(ctlkit::kPanelValueCaptionRect, 0, &caption);
  // GetWindowRgn copies into a region that must already exist. If the panel has no region, the
  // call fails and this large rectangle remains, which in practice leaves the frame unclipped.
  HRGN region = CreateRectRgn(0, 0, 10000, 10000);
  GetWindowRgn(window_, region);
  // The frame owns the region from here on.
  if (!SetWindowRgn(frame_, region, TRUE)) DeleteObject(region);
}

void FotrixPanelWindow::DestroyPanelUI() {
  for (INorvPopupMenu*& popup : popups_) {
    if (popup != nullptr) popup->Release();
    popup = nullptr;
  }
  for (INorvControl*& control : controls_) {
    if (control == nullptr) continue;
    // Notification is cut before the release, because a control that someone else still holds
    // could otherwise send events to the sink during teardown.
    control->SetNotify(nullptr);
    control->Release();
    control = nullptr;
  }
  controls_.clear();
  if (panel_ != nullptr) {
    panel_->RemoveFromWindow();
    panel_->Release();
    panel_ = nullptr;
  }
  if (window_ != nullptr) DestroyWindow(window_);
  CoFreeUnusedLibraries();
}

void FotrixPanelWindow::NoteActivityAt(POINT point) {
  // Windows can send mouse moves while the pointer is at rest; only a new position counts as
  // activity.
  if (point.x == last_cursor_.x && point.y == last_cursor_.y) return;
  control_.NoteUserActivity();
  last_cursor_ = point;
}

LRESULT FotrixPanelWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: return OnCreate();
    case WM_ERASEBKGND: return TRUE;
    case WM_MOUSEMOVE: NoteActivityAt({GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}); return 0;
    case WM_NCMOUSEMOVE: {
      SendMessageA(frame_, message, wparam, lparam);
      POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      // Nonclient messages carry screen coordinates; last_cursor_ holds client ones, as
      // WM_MOUSEMOVE delivers them.
      ScreenToClient(window_, &point);
      NoteActivityAt(point);
      return 0;
    }
    case WM_SETFOCUS: {
      const LRESULT result = DefWindowProcA(window_, message, wparam, lparam);
      control_.NoteUserActivity();
      return result;
    }
    // This window is a child, so the caption drag has to start on the frame to move the whole UI.
    case WM_NCLBUTTONDOWN: return SendMessageA(frame_, message, wparam, lparam);
    case WM_NCRBUTTONUP: {
      const LRESULT result = DefWindowProcA(window_, message, wparam, lparam);
      control_.AbortAll();
      return result;
    }
    case WM_KEYDOWN:
      // Tab and the arrows go to the panel's own OnKeyDown and do not reach HandleKey; other keys
      // get default handling only when HandleKey declines them.
      if (wparam == VK_TAB || wparam == VK_UP || wparam == VK_DOWN || wparam == VK_LEFT || wparam == VK_RIGHT) {
        OnKeyDown(wparam, lparam);
        return 0;
      }
      if (control_.HandleKey(wparam, lparam)) return 0;
      break;
    default: break;
  }
  return DefWindowProcA(window_, message, wparam, lparam);
}

// ---- Helpers -----------------------------------------------------------------------------------

void FotrixPanelWindow::SetState(int id, DWORD bits, DWORD mask) {
  if (INorvControl* c = control(id)) c->SetState(bits, mask);
}

DWORD FotrixPanelWindow::State(int id) const {
  INorvControl* c = control(id);
  return c != nullptr ? c->GetState() : 0;
}

void FotrixPanelWindow::SetText(int id, const std::string& text) {
  if (INorvControl* c = control(id)) c->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>(text.c_str()));
}

void FotrixPanelWindow::SetAttribute(int id, long attribute, LONG_PTR value) {
  if (INorvControl* c = control(id)) c->SetAttribute(attribute, value);
}

void FotrixPanelWindow::Repaint(int id) {
  if (INorvControl* c = control(id)) c->Invalidate(nullptr, FALSE);
}

void FotrixPanelWindow::RepaintNow() {
  // Paints at once what earlier Repaint calls invalidated, without waiting for the message queue.
  if (window_ != nullptr) UpdateWindow(window_);
}

void FotrixPanelWindow::ShowHide(const std::vector<int>& show, const std::vector<int>& hide) {
  if (panel_ == nullptr) return;
  std::vector<INorvControl*> shown, hidden;
  for (int id : show) shown.push_back(control(id));
  for (int id : hide) hidden.push_back(control(id));
  // Both lists go in one call, and either may be empty, as in SetHidden.
  panel_->SetControlsHidden(shown.data(), long(shown.size()), hidden.data(), long(hidden.size()));
}

}  // namespace fotrix
