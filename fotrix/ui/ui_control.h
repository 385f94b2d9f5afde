// What the capture UI needs of the control that opened it: its panel and resources, its
// properties (set through the control's own setters, which put the new value back on the UI),
// its state and its commands, and the events the UI frame fires through it. The control
// implements it; tests give the UI a control of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "capture/timelapse_schedule.h"
#include "ctlkit/control.h"
#include "resourcelib/resource_library.h"
#include "saving/file_type_catalog.h"
#include "ui/power_preview.h"
#include "win/types.h"

namespace fotrix {

class PictureViewerSite;

// The control's properties the UI reads and sets.
enum class UiProperty {
  kSnapMode,
  kLptPort,
  kCameraSource,
  kColorSource,
  kNegative,
  kTermination,
  kAutoShow,
  kNewWndOpt,
  kAutomaticSnapMode,
  kPreviewType,
  kSaveFileTypeId,
  kRotateMode,
  kProcessFilter,
  kImageWidth,
  kImageHeight,
  kImageBitDepth,
  kImageOptimizedPalette,
  kImageAspectCorrect,
  kSaveFileCompression,
  kCropLeft,
  kCropTop,
  kCropRight,
  kCropBottom,
  kTint,
  kSaturation,
  kBrightness,
  kContrast,
  kGamma,
  kSharpness,
  kRed,
  kGreen,
  kBlue,
};

// Reasons the control asks before it leaves or changes the movie mode.
inline constexpr int kConfirmLeaveMovie = -1;
inline constexpr int kConfirmMovieFormat = -2;

class UiControl {
 public:
  virtual ~UiControl() = default;

  // ---- What the UI is made of -------------------------------------------------------------
  // The control's panel, without a reference; null when the control has none.
  virtual INorvPanel* Panel() = 0;
  virtual ResourceLibrary* Resources() = 0;
  // A text of the control's own string table; empty when missing.
  virtual std::string OwnText(unsigned id) = 0;
  // The module whose window classes and icon the UI uses.
  virtual HINSTANCE Instance() = 0;
  // The install folder with a backslash at its end.
  virtual std::string InstallFolder() = 0;
  // The panel's name (the root value "Panel", else the default name) and storing a new one.
  virtual std::string PanelName() = 0;
  virtual void StorePanelName(const std::string& name) = 0;
  virtual bool IsPal() = 0;
  virtual HPALETTE Palette() = 0;
  // The adjust page's preview at `place` in `parent`; null when the control has none.
  virtual std::unique_ptr<PowerPreview> CreatePowerPreview(HWND parent, const RECT& place) = 0;
  // What the frame's picture viewer asks of the control (the frame hands it to the viewer's
  // Create); null when the control gives the viewer nothing to work with.
  virtual PictureViewerSite* ViewerSite() { return nullptr; }

  // ---- Properties --------------------------------------------------------------------------
  virtual long Get(UiProperty property) = 0;
  virtual void Set(UiProperty property, long value) = 0;
  virtual std::string SaveFileType() = 0;
  virtual std::string SaveFileName() = 0;
  virtual void SetSaveFileName(const std::string& name) = 0;
  virtual FileTypeCatalog& FileTypes() = 0;
  virtual void SelectSaveTypeAt(std::uint32_t index) = 0;
  virtual std::uint32_t PreviousFileType() = 0;
  virtual void SetPreviousFileType(std::uint32_t type_id) = 0;
  virtual TimelapseSchedule& Schedule() = 0;
  virtual int WaveOutVolume() = 0;
  virtual void SetWaveOutVolume(int volume) = 0;

  // ---- State -------------------------------------------------------------------------------
  virtual bool Busy() = 0;
  virtual bool PadBusy() = 0;
  virtual bool SequenceActive() = 0;
  virtual void SetSequenceActive(bool active) = 0;
  virtual bool Previewing() = 0;
  virtual void SetPreviewing(bool previewing) = 0;
  virtual bool VideoAvailable() = 0;
  virtual bool RecordingMovie() = 0;
  virtual bool AudioRequested() = 0;
  virtual void SetAudioRequested(bool requested) = 0;
  virtual void MarkForReprocess() = 0;
  virtual bool FullScreenShown() = 0;

  // ---- Commands ----------------------------------------------------------------------------
  virtual bool Snap() = 0;
  virtual bool Preview() = 0;
  virtual bool PrepareToSnap() = 0;
  virtual bool Abort() = 0;
  virtual bool CanProcess() = 0;
  virtual bool Process() = 0;
  // Stops capture and preview but keeps a running snap sequence.
  virtual void StopCaptureKeepSequence() = 0;
  // Ends the snap timers and any processing.
  virtual void StopSnapping() = 0;
  // Asks the user before the movie mode is left or its format changes; true to go on.
  virtual bool ConfirmDiscard(int reason) = 0;
  // The user moved the pointer or a key: a waiting preview restarts, else its time-out is re-armed.
  virtual void NoteUserActivity() = 0;
  // The control's key handling; true when it took the key.
  virtual bool HandleKey(WPARAM key, LPARAM data) = 0;
  // Ends all that runs and leaves the preview page.
  virtual void AbortAll() = 0;
  // The frame was minimized: leave the preview page, restart it later, stop sounds.
  virtual void Minimized() = 0;
  // The one-second timer after which the status graphic comes back.
  virtual void StartStatusTimer() = 0;
  virtual void FinishRecording() = 0;
  // Hands the device the empty crop.
  virtual void ClearDeviceCrop() = 0;
  virtual void SaveAs() = 0;
  virtual void Mail() = 0;
  virtual void OpenSnapPad() = 0;
  virtual void ShowVersionInfo() = 0;
  virtual void PrintPicture() = 0;
  // The custom size dialog; false when cancelled.
  virtual bool AskCustomSize(int* width, int* height, bool keep_aspect) = 0;
  virtual void SaveSettingsAsDefault() = 0;
  // The set-up file dialog for opening or saving; empty when cancelled.
  virtual std::string AskSetupPath(bool save) = 0;
  // Around modal work, so that the container does not act meanwhile.
  virtual void PreModal() = 0;
  virtual void PostModal() = 0;

  // ---- The frame's events -------------------------------------------------------------------
  // Asks the container; true when it cancelled the close.
  virtual bool RequestCloseUI() = 0;
  // Ends what runs and hides the UI (or closes an open editing window); the container hears of
  // it once.
  virtual void CloseUI() = 0;
  virtual void UIOpened() = 0;
  // The frame goes: a UI still marked shown is reported closed.
  virtual void FrameGone() = 0;
};

}  // namespace fotrix
