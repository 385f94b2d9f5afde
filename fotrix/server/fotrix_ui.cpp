// Showing and hiding the control's own UI frame.
#include "olecontrol/module_state.h"
#include "server/fotrix_ctrl.h"
#include "server/device_errors.h"
#include "server/fotrix_dispids.h"
#include "server/fotrix_ui_link.h"
#include "ui/ui_frame.h"
#include "viewer/picture_viewer.h"
#include "win/memory.h"

namespace fotrix {

bool FotrixCtrl::OpenUIFrame() {
  if (AmbientUIDead()) return false;
  if (!frame_) {
    // The frame belongs to the container's window while that shows or the control is active.
    HWND owner = nullptr;
    if (HWND window = GetSafeHwnd(); window != nullptr) {
      HWND container = ::GetParent(window);
      if (container != nullptr && (::IsWindowVisible(container) || IsUIActive())) owner = container;
    }
    if (!ui_link_) ui_link_ = std::make_unique<ControlUiLink>(*this);
    // The viewers of a new frame open at the screen's corner again.
    PictureViewer::ForgetPlacement();
    frame_ = std::make_unique<FotrixUIFrame>(*ui_link_, owner);
    if (frame_->panel_window() == nullptr) {
      frame_.reset();
      return false;
    }
  }
  if (raw_data_present_ && process_) {
    // The frame's preview copies the block; this copy is the control's to free.
    HGLOBAL block = nullptr;
    if (SUCCEEDED(process_->GetRawData(&block)) && block != nullptr) {
      frame_->SetPictureAvailable(block, true);
      GlobalFree(block);
    }
  }
  ui_shown_ = TRUE;
  SetForegroundWindow(frame_->window());
  ::SetFocus(frame_->window());
  if (IsUIActive())
    ::SetWindowPos(frame_->window(), HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
  return true;
}

void FotrixCtrl::CloseUIFrame() {
  // The frame reports a UI still shown as closed when it goes.
  frame_.reset();
}

FotrixPanelWindow* FotrixCtrl::UiPanel(bool shown) {
  if ((shown && !UIShown()) || !frame_) return nullptr;
  return frame_->panel_window();
}

void FotrixCtrl::LeavePreviewForAbort() {
  if (FotrixPanelWindow* panel = UiPanel(); panel != nullptr && panel->current_page() == ui::kPagePreview) {
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(panel->window(), &cursor);
    panel->LeavePreviewAt(cursor);
  }
  StopSounds();
}

void FotrixCtrl::ShowOnPanel(UiProperty property) {
  if (!UIShown() || !frame_ || !ui_link_ || frame_->panel_window() == nullptr) return;
  ui_link_->ShowProperty(*frame_->panel_window(), property);
}

UiProperty FotrixCtrl::ColourPropertyOf(const SHORT& stored) const {
  const std::pair<const SHORT*, UiProperty> fields[] = {
      {&tint_, UiProperty::kTint},       {&saturation_, UiProperty::kSaturation}, {&brightness_, UiProperty::kBrightness},
      {&contrast_, UiProperty::kContrast}, {&gamma_, UiProperty::kGamma},         {&sharpness_, UiProperty::kSharpness},
      {&red_, UiProperty::kRed},         {&green_, UiProperty::kGreen},           {&blue_, UiProperty::kBlue}};
  for (auto [field, property] : fields)
    if (field == &stored) return property;
  return UiProperty::kTint;
}

BOOL FotrixCtrl::ShowUI(BOOL show) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  if (show) {
    const bool existed = frame_ != nullptr;
    const bool was_shown = UIShown();
    if (!OpenUIFrame()) return FALSE;
    // The viewer belongs to the control's window, not the frame: it comes and goes with the UI
    // by itself.
    if (const PictureViewer* viewer = frame_->viewer(); viewer != nullptr && viewer->window() != nullptr)
      ::SetWindowPos(viewer->window(), HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
    ::SetWindowPos(frame_->window(), HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
    frame_->RefreshFromControl();
    // A new frame reported its opening when its window was made.
    if (existed && !was_shown) FireEvent(kEventUIOpened);
    ui_shown_ = TRUE;
    return TRUE;
  }
  if (frame_ && frame_->window() != nullptr) {
    ::SetWindowPos(frame_->window(), HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    if (const PictureViewer* viewer = frame_->viewer(); viewer != nullptr && viewer->window() != nullptr)
      ::SetWindowPos(viewer->window(), HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  }
  ClosePad();
  if (UIShown()) FireEvent(kEventUIClose);
  ui_shown_ = FALSE;
  return TRUE;
}

}  // namespace fotrix
