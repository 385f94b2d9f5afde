// What the control gives its own UI: the control's panel, resources, properties and commands in
// the form the UI asks for them. The capture sequences' state that the snap pipeline owns is kept
// here until the pipeline keeps it itself.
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

  bool Busy() override { return false; }
  bool PadBusy() override { return false; }
  bool SequenceActive() override { return sequence_active_; }
  void SetSequenceActive(bool active) override { sequence_active_ = active; }
  bool Previewing() override { return previewing_; }
  void SetPreviewing(bool previewing) override { previewing_ = previewing; }
  bool VideoAvailable() override;
  bool RecordingMovie() override { return false; }
  bool AudioRequested() override { return audio_requested_; }
  void SetAudioRequested(bool requested) override { audio_requested_ = requested; }
  void MarkForReprocess() override { reprocess_ = true; }
  bool FullScreenShown() override { return false; }

  bool Snap() override;
  bool Preview() override;
  bool PrepareToSnap() override;
  bool Abort() override;
  bool CanProcess() override;
  bool Process() override;
  void StopCaptureKeepSequence() override;
  void StopSnapping() override;
  bool ConfirmDiscard(int reason) override;
  void NoteUserActivity() override {}
  bool HandleKey(WPARAM key, LPARAM data) override;
  void AbortAll() override;
  void Minimized() override;
  void StartStatusTimer() override;
  void FinishRecording() override {}
  void ClearDeviceCrop() override;
  void SaveAs() override;
  void Mail() override {}
  void OpenSnapPad() override {}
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

  bool reprocess() const { return reprocess_; }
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
  bool sequence_active_ = false;
  bool previewing_ = false;
  bool audio_requested_ = false;
  bool reprocess_ = false;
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
