// What the control gives its own UI: the control's panel, resources, properties and commands in
// the form the UI asks for them.
#pragma once

#include "ui/ui_control.h"

namespace fotrix {

class FotrixCtrl;
class FotrixPanelWindow;

class ControlUiLink final : public UiControl {
 public:
  explicit ControlUiLink(FotrixCtrl& control) : control_(control) {}

  INorvPanel* Panel() override;
  ResourceLibrary* Resources() override;
  std::string OwnText(unsigned id) override;
  HINSTANCE Instance() override;
  std::string InstallFolder() override;
  std::string PanelName() override;
  void StorePanelName(const std::string& name) override;
  bool IsPal() override;
  HPALETTE Palette() override;
  std::unique_ptr<PowerPreview> CreatePowerPreview(HWND parent, const RECT& place) override;
  PictureViewerSite* ViewerSite() override;

  long Get(UiProperty property) override;
  void Set(UiProperty property, long value) override;
  std::string SaveFileType() override;
  std::string SaveFileName() override;
  void SetSaveFileName(const std::string& name) override;
  FileTypeCatalog& FileTypes() override;
  void SelectSaveTypeAt(std::uint32_t index) override;
  std::uint32_t PreviousFileType() override;
  void SetPreviousFileType(std::uint32_t type_id) override;
  TimelapseSchedule& Schedule() override;
  int WaveOutVolume() override;
  void SetWaveOutVolume(int volume) override;

  // The state of the control's snap sequences.
  bool Busy() override;
  bool PadBusy() override;
  bool SequenceActive() override;
  void SetSequenceActive(bool active) override;
  bool Previewing() override;
  void SetPreviewing(bool previewing) override;
  bool VideoAvailable() override;
  bool RecordingMovie() override;
  bool AudioRequested() override;
  void SetAudioRequested(bool requested) override;
  void MarkForReprocess() override;
  bool FullScreenShown() override;

  bool Snap() override;
  bool Preview() override;
  bool PrepareToSnap() override;
  bool Abort() override;
  bool CanProcess() override;
  bool Process() override;
  void StopCaptureKeepSequence() override;
  void StopSnapping() override;
  bool ConfirmDiscard(int reason) override;
  void NoteUserActivity() override;
  bool HandleKey(WPARAM key, LPARAM data) override;
  void AbortAll() override;
  void Minimized() override;
  void StartStatusTimer() override;
  void FinishRecording() override;
  void ClearDeviceCrop() override;
  void SaveAs() override;
  void Mail() override;
  void OpenSnapPad() override;
  void ShowVersionInfo() override;
  void PrintPicture() override;
  bool AskCustomSize(int* width, int* height, bool keep_aspect) override;
  void SaveSettingsAsDefault() override;
  std::string AskSetupPath(bool save) override;
  void PreModal() override;
  void PostModal() override;

  bool RequestCloseUI() override;
  void CloseUI() override;
  void UIOpened() override;
  void FrameGone() override;

  // The control's current picture drawn into `rect`, and its report of the system's last error.
  void RenderPicture(HDC dc, const RECT& rect);
  void ReportLastError();
  // No camera answers on the port: the user may choose another LPT port or type a port's address;
  // a port the device then reports is kept as the default.
  void AskForHardwarePort();
  // The property's current value on the panel window.
  void ShowProperty(FotrixPanelWindow& panel, UiProperty property);

 private:
  FotrixCtrl& control_;
};

// A setter's value goes onto the panel when the setter ends, however it ends (a refused value
// shows the value kept).
class ShownSetting {
 public:
  ShownSetting(FotrixCtrl& control, UiProperty property) : control_(control), property_(property) {}
  ~ShownSetting();
  ShownSetting(const ShownSetting&) = delete;
  ShownSetting& operator=(const ShownSetting&) = delete;

 private:
  FotrixCtrl& control_;
  UiProperty property_;
};

}  // namespace fotrix
