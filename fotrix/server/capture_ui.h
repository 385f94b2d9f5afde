// What the control asks of its UI frame and panel while it snaps, previews and takes pictures.
// The control calls these only while its UI is shown (or, for the frame's viewer, while a frame
// exists); every call does nothing in the base class, which is what the control uses while it
// has no UI.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/bitmap.h"
#include "win/unknown.h"

namespace fotrix {

struct SnapSettingsRecord;

class CaptureUi {
 public:
  virtual ~CaptureUi() = default;

  // ---- The panel: navigation, snap buttons and progress ----
  virtual void LockNavigation() {}
  virtual void UnlockNavigation() {}
  virtual void ShowSnap() {}
  virtual void ShowSnapStop() {}
  virtual void ShowStatusGraphic(bool) {}
  virtual void EnableSave(bool) {}
  virtual void EndProgress() {}
  // True when the user asked the running work to stop.
  virtual bool IsAbortRequested() { return false; }
  // Shows line of total on the progress display; true when the user asked to stop.
  virtual bool ShowProgress(int, int) { return false; }
  virtual void ShowText12() {}
  virtual void ShowText14() {}
  virtual void ShowStatusText(const char*) {}
  virtual void RevertStatus() {}
  virtual void ShowColourCount(int) {}
  virtual void NotePreviewRunning() {}

  // ---- The panel's pages ----
  virtual bool IsOnPreviewPage() { return false; }
  virtual bool IsOnAdjustPage() { return false; }
  virtual void LeavePreview() {}
  // Leaves the preview page where the cursor is.
  virtual void LeavePreviewAt() {}
  virtual void ShowTimelapsePage() {}
  virtual void ShowAdjustPage() {}
  virtual void ShowSetupPage() {}
  virtual void StartCountdown(int) {}
  virtual void ShowCountdown(int, int) {}

  // The snapshot pad works: the panel greys out what must not run meanwhile.
  virtual void SetPadBusy(bool) {}

  // ---- Panel commands the keys reach ----
  virtual void ApplyAndProcess() {}
  virtual void ResetAdjustments() {}
  virtual void SaveSetupCommand() {}
  virtual void LaunchHelp() {}

  // ---- Saving ----
  virtual void ShowText15() {}
  virtual void ShowText98() {}
  // The save type's key as the picture format and the time-lapse format.
  virtual void ShowSaveType(std::uint32_t) {}
  // The power preview's custom-rotation controls, which a movie type does without.
  virtual void EnableRotationControls(bool) {}

  // ---- A new picture ----
  virtual void ApplyAdjustments() {}
  virtual void RefreshFromControl() {}
  virtual void EnablePictureCommands(bool) {}
  // The raw block of the new picture (`size` bytes; null: none); with_power_preview also loads it
  // there. The block stays the caller's.
  virtual void SetPictureAvailable(const BYTE*, std::size_t, bool) {}
  virtual void SetPreviewUpdateFlag(int) {}
  virtual void RefreshPowerPreview() {}
  // The crop values and colour settings of a reopened snap.
  virtual void ApplySnapSettings(const SnapSettingsRecord&) {}
  virtual bool CropFrameOn() { return false; }

  // ---- The UI frame: its preview page, viewer and status view ----
  virtual bool HasFrame() { return false; }
  virtual void ShowPreviewPage() {}
  virtual void ShowPicture() {}
  virtual void AfterPicture() {}
  virtual void ShowPreviewPicture(IUnknown*) {}
  virtual void StartNoise() {}
  virtual void StopNoise() {}
  virtual bool HasViewer() { return false; }
  virtual bool ViewerPictureSaved() { return true; }
  virtual void SetViewerPictureSaved(bool) {}
  // The viewer puts its picture back into the control.
  virtual void ApplyViewerPicture() {}
  virtual void CloseViewer() {}
  virtual void MinimiseViewer() {}
};

}  // namespace fotrix
