/*
 * Answers the picture viewer from the control's state and carries the viewer's requests back to
 * it. Data goes out through CurrentSettings, CurrentPicture and RawData, and comes back through
 * ApplyPicture and ApplySettings. The site also stands between the sound recorder and the viewer,
 * passing news to whichever listener is set at that moment, and it owns the clip window, which
 * calls back into it. The control creates the site on first use and keeps it.
 */
#include "server/fotrix_viewer_site.h"

#include <cstring>

#include "files/path_parts.h"
#include "olecontrol/module_state.h"
#include "server/control_registry.h"
#include "server/fotrix_ctrl.h"
#include "server/fotrix_ui_link.h"
#include "ui/ui_frame.h"
#include "win/memory.h"

namespace fotrix {

// The clip window holds pointers to this site, so it is destroyed in the body, while the site's
// other members and overrides are still intact.
ControlViewerSite::~ControlViewerSite() { clip_.reset(); }

HWND ControlViewerSite::ControlWindow() { return control_.GetSafeHwnd(); }

ViewerSettings ControlViewerSite::CurrentSettings() {
  ViewerSettings settings;
  settings.tint = control_.GetTint();
  settings.saturation = control_.GetSaturation();
  settings.brightness = control_.GetBrightness();
  settings.contrast = control_.GetContrast();
  settings.gamma = control_.GetGamma();
  settings.sharpness = control_.GetSharpness();
  settings.red = control_.GetRed();
  settings.green = control_.GetGreen();
  settings.blue = control_.GetBlue();
  settings.crop_left = control_.GetCropLeft();
  settings.crop_top = control_.GetCropTop();
  settings.crop_right = control_.GetCropRight();
  settings.crop_bottom = control_.GetCropBottom();
  settings.image_width = control_.GetImageWidth();
  settings.image_height = control_.GetImageHeight();
  settings.image_bit_depth = control_.GetImageBitDepth();
  settings.rotate_mode = control_.GetRotateMode();
  settings.width = control_.GetFinalImageWidth();
  settings.height = control_.GetFinalImageHeight();
  return settings;
}

IPictureDisp* ControlViewerSite::CurrentPicture() { return control_.GetPicture(); }

// Returns a copy in either case, so the viewer holds no handle. The result is empty when there is
// no block or it can't be locked.
std::vector<std::uint8_t> ControlViewerSite::RawData() {
  // With the UI shown the device holds the raw frame; without it the control keeps a copy.
  HGLOBAL block = nullptr;
  // Records who frees the block: one fetched from the device is freed below, while the kept block
  // stays with the control.
  bool own = false;
  if (control_.RawDataPresent() && control_.process_ && SUCCEEDED(control_.process_->GetRawData(&block)) &&
      block != nullptr)
    own = true;
  else
    block = control_.kept_raw_block_;
  std::vector<std::uint8_t> data;
  if (block != nullptr) {
    if (const void* bytes = GlobalLock(block); bytes != nullptr) {
      const auto* first = static_cast<const std::uint8_t*>(bytes);
      // GlobalSize can exceed the size once asked for, so the copy may end in spare bytes.
      // ApplyPicture goes by the length in the header instead.
      data.assign(first, first + GlobalSize(block));
      GlobalUnlock(block);
    }
  }
  if (own) GlobalFree(block);
  return data;
}

std::shared_ptr<TempFile> ControlViewerSite::SoundNote() { return control_.movie().sound_file(); }

std::shared_ptr<TempFile> ControlViewerSite::MovieFile() { return control_.movie().movie_file(); }

SIZE ControlViewerSite::MovieFrameSize() { return SIZE{control_.GetFinalImageWidth(), control_.GetFinalImageHeight()}; }

// Does nothing until the frame has a window. A picture saved as cat.jpg adds " - cat.jpg" to the
// title; with no file name the title stays plain.
void ControlViewerSite::PictureShown() {
  if (!control_.frame_ || control_.frame_->window() == nullptr) return;
  // The frame's title names the picture by the file it is saved as.
  std::string title = OwnString(2);
  const PathParts parts = PathParts::Split(control_.save_file_name_);
  if (const std::string name = parts.name + parts.extension; !name.empty()) title += " - " + name;
  SetWindowTextA(control_.frame_->window(), title.c_str());
}

bool ControlViewerSite::IsRecording() { return control_.movie().SoundNoteRecording(); }

std::shared_ptr<TempFile> ControlViewerSite::StartRecording(wave::WaveRecorderListener* listener,
                                                            DWORD limit_ms) {
  // The listener is set before recording starts, so it misses no early tick. The recorder is given
  // this site instead, which lets SetRecordingListener switch viewers during a recording.
  viewer_ = listener;
  return control_.movie().RecordSoundNote(this, limit_ms);
}

void ControlViewerSite::StopRecording() { control_.movie().StopSoundNote(); }

bool ControlViewerSite::PlaySound(const TempFile& note, HWND window, UINT message) {
  return control_.movie().StartSoundFile(note, window, message);
}

void ControlViewerSite::StopSound() { control_.movie().StopPlaying(); }

void ControlViewerSite::OnRecordingFinished(wave::WaveRecorder* recorder) {
  // The pointer is loaded once: the listener may be cleared from another thread between a test and
  // a second load. The atomic covers the pointer alone, so a listener must outlive a call already
  // under way.
  if (auto* listener = viewer_.load()) listener->OnRecordingFinished(recorder);
}

void ControlViewerSite::OnRecordingTick(wave::WaveRecorder* recorder) {
  if (auto* listener = viewer_.load()) listener->OnRecordingTick(recorder);
}

void ControlViewerSite::ShowFullScreen() { control_.ShowPictureAndWait(); }

bool ControlViewerSite::HandleKey(UINT key) { return control_.HandleKey(key); }

bool ControlViewerSite::IsBusy() { return control_.busy_ != FALSE || control_.pad_busy_ != FALSE; }

void ControlViewerSite::Abort() { control_.Abort(); }

bool ControlViewerSite::ConfirmUnsavedPicture() { return control_.ConfirmUnsavedPicture() != FALSE; }

void ControlViewerSite::CloseViewer() { control_.Ui().CloseViewer(); }

// A new clip replaces an earlier one. If the window can't be created the object is dropped, so
// none is kept without its window.
void ControlViewerSite::ShowClip(const RECT& rect) {
  clip_ = std::make_unique<CClipWindow>(nullptr, this, this);
  if (!clip_->Create(rect)) clip_.reset();
}

bool ControlViewerSite::SavesMovies() { return control_.IsAvi(); }

// The picture is set first and stays set even when the raw data is turned down below.
void ControlViewerSite::ApplyPicture(IPictureDisp* picture, std::span<const std::uint8_t> raw_data) {
  control_.SetPicture(picture);
  // A block shorter than its header claims is not handed on: the device would read past it.
  std::uint32_t claimed = 0;
  if (raw_data.size() < sizeof claimed) return;
  // Copied rather than read through a cast, as the bytes may not be aligned for a 32-bit value.
  std::memcpy(&claimed, raw_data.data(), sizeof claimed);
  // The first four bytes give the block's length. A claim of 1000 passes with 1200 bytes present,
  // and 1000 is handed on; with 900 present it is refused, as is a claim of 0.
  if (claimed == 0 || claimed > raw_data.size()) return;
  control_.Ui().SetPictureAvailable(raw_data.data(), claimed, true);
  if (control_.process_) control_.process_->SetRawData(raw_data.data());
}

void ControlViewerSite::ApplySettings(const ViewerSettings& settings, std::shared_ptr<TempFile> note,
                                      std::shared_ptr<TempFile> movie) {
  // Done before the setters, so that the reset can't undo the values they apply.
  if (control_.Ui().IsOnAdjustPage()) control_.Ui().ResetAdjustments();
  control_.SetTint(SHORT(settings.tint));
  control_.SetSaturation(SHORT(settings.saturation));
  control_.SetBrightness(SHORT(settings.brightness));
  control_.SetContrast(SHORT(settings.contrast));
  control_.SetGamma(SHORT(settings.gamma));
  control_.SetSharpness(SHORT(settings.sharpness));
  control_.SetRed(SHORT(settings.red));
  control_.SetGreen(SHORT(settings.green));
  control_.SetBlue(SHORT(settings.blue));
  control_.SetCropLeft(SHORT(settings.crop_left));
  control_.SetCropTop(SHORT(settings.crop_top));
  control_.SetCropRight(SHORT(settings.crop_right));
  control_.SetCropBottom(SHORT(settings.crop_bottom));
  control_.SetImageWidth(SHORT(settings.image_width));
  control_.SetImageHeight(SHORT(settings.image_height));
  control_.SetImageBitDepth(SHORT(settings.image_bit_depth));
  // Ownership moves on to the movie object; the final width and height in the settings are not
  // written back.
  control_.movie().SetSoundFile(std::move(note));
  control_.movie().SetMovieFile(std::move(movie));
  control_.SetRotateMode(SHORT(settings.rotate_mode));
}

void ControlViewerSite::RefreshUI() { control_.Ui().RefreshFromControl(); }

std::span<const std::uint8_t> ControlViewerSite::FinalPicture() { return control_.FinalPicture(); }

void ControlViewerSite::SaveClip(std::span<const std::uint8_t> packed_dib) { control_.SaveCommand(packed_dib); }

HINSTANCE ControlViewerSite::Module() { return AfxGetResourceHandle(); }

// ---- The control's answers about its viewer ---------------------------------------------------

ControlViewerSite& FotrixCtrl::ViewerSiteOfControl() {
  // Made on the first request; later calls return the same site, so its listener and clip window
  // persist between them.
  if (!viewer_site_) viewer_site_ = std::make_unique<ControlViewerSite>(*this);
  return *viewer_site_;
}

PictureViewerSite& FotrixCtrl::ViewerSite() { return ViewerSiteOfControl(); }

// Points to the site owned by the control, so it is not null and the caller must not delete it.
PictureViewerSite* ControlUiLink::ViewerSite() { return &control_.ViewerSite(); }

}  // namespace fotrix
