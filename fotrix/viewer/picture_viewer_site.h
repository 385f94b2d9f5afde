// What the picture viewer asks of the control it shows pictures for (through the control's UI).
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "files/temp_file.h"
#include "foundation/wave_io.h"
#include "win/olectl.h"
#include "win/types.h"

namespace fotrix {

// The PCM player and recorder the capture control shares with the show programs.
namespace wave = norv::foundation::wave;

// The control's settings when a picture was shown; width and height are the final picture's.
struct ViewerSettings {
  int tint = 0, saturation = 0, brightness = 0, contrast = 0, gamma = 0, sharpness = 0;
  int red = 0, green = 0, blue = 0;
  int crop_left = 0, crop_top = 0, crop_right = 0, crop_bottom = 0;
  int image_width = 0, image_height = 0, image_bit_depth = 24, rotate_mode = 0;
  int width = 0, height = 0;
  bool operator==(const ViewerSettings&) const = default;
};

class PictureViewerSite {
 public:
  virtual HWND ControlWindow() = 0;
  virtual ViewerSettings CurrentSettings() = 0;
  // The control's Picture (a new reference), or null.
  virtual IPictureDisp* CurrentPicture() = 0;
  // The control's raw frame as a block (header and lines); empty without one.
  virtual std::vector<std::uint8_t> RawData() = 0;
  virtual std::shared_ptr<TempFile> SoundNote() = 0;
  virtual std::shared_ptr<TempFile> MovieFile() = 0;
  virtual SIZE MovieFrameSize() = 0;
  // The UI frame shows the picture's title once the viewer shows it.
  virtual void PictureShown() = 0;

  // Sound notes: the recorder tells `listener` on its own thread of ticks and of the end.
  virtual bool HasRecorder() = 0;
  virtual bool IsRecording() = 0;
  virtual void SetRecordingListener(wave::WaveRecorderListener* listener) = 0;
  virtual std::shared_ptr<TempFile> StartRecording(wave::WaveRecorderListener* listener, DWORD limit_ms) = 0;
  virtual void StopRecording() = 0;
  // Plays the note and posts `message` to `window` when it ends; false when it cannot.
  virtual bool PlaySound(const TempFile& note, HWND window, UINT message) = 0;
  virtual void StopSound() = 0;

  virtual void ShowFullScreen() = 0;
  // The control's key handling; true when it took the key.
  virtual bool HandleKey(UINT key) = 0;
  // Acquiring, or the UI is busy.
  virtual bool IsBusy() = 0;
  virtual void Abort() = 0;
  // False when the user keeps an unsaved picture open.
  virtual bool ConfirmUnsavedPicture() = 0;
  // The UI frame closes (and destroys) the viewer.
  virtual void CloseViewer() = 0;
  // The clip window shows the part of the picture inside `rect` (picture coordinates); or hides.
  virtual void ShowClip(const RECT& rect) = 0;
  virtual void HideClip() = 0;

  // Putting the viewer's picture back into the control.
  virtual bool SavesMovies() = 0;
  virtual void ApplyPicture(IPictureDisp* picture, std::span<const std::uint8_t> raw_data) = 0;
  virtual void ApplySettings(const ViewerSettings& settings, std::shared_ptr<TempFile> note,
                             std::shared_ptr<TempFile> movie) = 0;
  virtual void RefreshUI() = 0;

 protected:
  ~PictureViewerSite() = default;
};

}  // namespace fotrix
