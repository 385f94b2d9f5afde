// FotrixUIFrame: the capture control's own top-level window (class "FotrixUI"). It holds the panel
// window, which gives it the panel's shape, and passes the control's display requests on to the
// panel window, its status view and its power preview. Closing it asks the container first.
#pragma once

#include <memory>

#include "pixvert/image.h"
#include "ui/panel_window.h"
#include "ui/ui_control.h"
#include "viewer/picture_viewer.h"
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

  // ---- The picture viewer (at most one, from the first picture until it is closed) ----------
  // Readies the viewer for the picture being made: in movie mode when the save type is "AVI",
  // with a sound note when the control was asked for sound, else a still; the first picture
  // makes the viewer (hidden until AfterPicture), a later one shows in it again. No viewer is
  // made while the control's new-window option is off; E_FAIL when none can be made.
  HRESULT ShowPicture();
  // A movie: the viewer, made in movie mode when there is none, takes the control's movie and
  // sound note again when `reload`.
  HRESULT ShowMovie(bool reload);
  // The picture is done: the viewer shows it and, unless the full-screen picture shows, takes
  // the focus.
  void AfterPicture();
  // Closes the viewer (the power preview drops its picture with it); the power preview then
  // processes its picture again in any case.
  void CloseViewer();
  void MinimiseViewer();
  // Null while there is none.
  PictureViewer* viewer() const { return viewer_.get(); }

  void Attach(HWND window) { window_ = window; }
  void Detached() { window_ = nullptr; }
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);

 private:
  void OnClose();
  void PassPaletteChange(HWND changer);
  int ViewerMode();
  HRESULT MakeViewer(int mode);

  UiControl& control_;
  HWND window_ = nullptr;
  std::unique_ptr<FotrixPanelWindow> panel_window_;
  std::unique_ptr<PictureViewer> viewer_;
};

}  // namespace fotrix
