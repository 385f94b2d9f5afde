// FotrixUIFrame: the capture control's own top-level window (class "FotrixUI"). It holds the panel
// window, which gives it the panel's shape, and passes the control's display requests on to the
// panel window, its status view and its power preview. Closing it asks the container first.
#pragma once

#include <memory>

#include "pixvert/image.h"
#include "ui/panel_window.h"
#include "ui/ui_control.h"
#include "win/types.h"
#include "win/user.h"

namespace fotrix {

class FotrixUIFrame {
 public:
  static constexpr int kClientWidth = 630;
  static constexpr int kClientHeight = 341;
  // The message a container may send to print the picture.
  static constexpr UINT kPrintMessage = 0x8D5;

  // Registers the class and makes and shows the window, owned by `owner` (or none).
  FotrixUIFrame(UiControl& control, HWND owner);
  ~FotrixUIFrame();
  FotrixUIFrame(const FotrixUIFrame&) = delete;
  FotrixUIFrame& operator=(const FotrixUIFrame&) = delete;

  HWND window() const { return window_; }
  // Null when the panel window could not be made.
  FotrixPanelWindow* panel_window() const { return panel_window_.get(); }
  void DestroyWindow();
  // A container's message: 0x8D5 prints; true when taken.
  bool PreTranslateMessage(const MSG& message);

  // ---- What the control asks the UI to show -------------------------------------------------
  void RefreshFromControl();
  void ApplyAdjustments();
  void SetPictureAvailable(HGLOBAL raw_block, bool tell_preview);
  void ShowPreviewPage();
  void ShowPreviewPicture(IPixvertImage* picture);
  void StartNoise();
  void StopNoise();
  void EnableRotationControls(bool enable);
  void SetPreviewRawData(HGLOBAL raw_block);
  void SetPreviewUpdateFlag(bool on);

  void Attach(HWND window) { window_ = window; }
  void Detached() { window_ = nullptr; }
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);

 private:
  void OnClose();
  void PassPaletteChange(HWND changer);

  UiControl& control_;
  HWND window_ = nullptr;
  std::unique_ptr<FotrixPanelWindow> panel_window_;
};

}  // namespace fotrix
