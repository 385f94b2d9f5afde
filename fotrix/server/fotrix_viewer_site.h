// The control's side of the picture viewer its UI frame shows: the control's picture, settings,
// raw frame, sound note and movie for the viewer, and the viewer's requests (full screen, keys,
// the clip window, closing, Apply) carried out on the control.
#pragma once

#include <atomic>
#include <memory>

#include "dialogs/clip_window.h"
#include "viewer/picture_viewer_site.h"

namespace fotrix {

class FotrixCtrl;

class ControlViewerSite final : public PictureViewerSite,
                                public ClipOwner,
                                public wave::WaveRecorderListener {
 public:
  explicit ControlViewerSite(FotrixCtrl& control) : control_(control) {}
  ~ControlViewerSite() override;
  ControlViewerSite(const ControlViewerSite&) = delete;
  ControlViewerSite& operator=(const ControlViewerSite&) = delete;

  // The recorder's listener for a sound note recorded with a snap: a viewer that shows the
  // picture hears of its ticks and its end.
  wave::WaveRecorderListener* recording_listener() { return this; }

  // ---- PictureViewerSite --------------------------------------------------------------------
  HWND ControlWindow() override;
  ViewerSettings CurrentSettings() override;
  IPictureDisp* CurrentPicture() override;
  std::vector<std::uint8_t> RawData() override;
  std::shared_ptr<TempFile> SoundNote() override;
  std::shared_ptr<TempFile> MovieFile() override;
  SIZE MovieFrameSize() override;
  void PictureShown() override;
  bool HasRecorder() override { return true; }
  bool IsRecording() override;
  void SetRecordingListener(wave::WaveRecorderListener* listener) override { viewer_ = listener; }
  std::shared_ptr<TempFile> StartRecording(wave::WaveRecorderListener* listener, DWORD limit_ms) override;
  void StopRecording() override;
  bool PlaySound(const TempFile& note, HWND window, UINT message) override;
  void StopSound() override;
  void ShowFullScreen() override;
  bool HandleKey(UINT key) override;
  bool IsBusy() override;
  void Abort() override;
  bool ConfirmUnsavedPicture() override;
  void CloseViewer() override;
  void ShowClip(const RECT& rect) override;
  void HideClip() override { clip_.reset(); }
  bool SavesMovies() override;
  void ApplyPicture(IPictureDisp* picture, std::span<const std::uint8_t> raw_data) override;
  void ApplySettings(const ViewerSettings& settings, std::shared_ptr<TempFile> note,
                     std::shared_ptr<TempFile> movie) override;
  void RefreshUI() override;

  // ---- ClipOwner ------------------------------------------------------------------------------
  std::span<const std::uint8_t> FinalPicture() override;
  void SaveClip(std::span<const std::uint8_t> packed_dib) override;
  HINSTANCE Module() override;

 private:
  // The recorder's thread passes its news on to the viewer that listens now.
  void OnRecordingFinished(wave::WaveRecorder* recorder) override;
  void OnRecordingTick(wave::WaveRecorder* recorder) override;

  FotrixCtrl& control_;
  std::atomic<wave::WaveRecorderListener*> viewer_{nullptr};
  std::unique_ptr<CClipWindow> clip_;
};

}  // namespace fotrix
