// The control's snapshot pad: opened from the panel, closed when the UI hides, the control's
// window goes or the control does; each finished picture is filed with it, and the pad reaches
// the control's panel, device and saving through the control's site.
#include "server/fotrix_pad_site.h"

#include "olecontrol/module_state.h"
#include "pad/snap_pad.h"
#include "server/control_registry.h"
#include "server/fotrix_ctrl.h"

namespace fotrix {

int ControlPadSite::AskUser(const char* text, UINT style) { return int(control_.AskUser(text, style)); }

bool ControlPadSite::IsAcquiring() { return control_.busy_ != FALSE; }

void ControlPadSite::SetPadBusy(bool busy) {
  control_.SetPadBusy(busy);
  control_.Ui().SetPadBusy(busy);
}

void ControlPadSite::FillSnapRecord(SnapSettingsRecord& record) { control_.FillSnapRecord(record); }

void ControlPadSite::GetMaxCrop(int& width, int& height) {
  width = control_.GetMaxCropWidth();
  height = control_.GetMaxCropHeight();
}

bool ControlPadSite::SaveRawFile(const std::string& path) {
  return control_.process_ && SUCCEEDED(control_.process_->SaveRawFile(path.c_str()));
}

void ControlPadSite::ShowAdjustPage() { control_.Ui().ShowAdjustPage(); }

void ControlPadSite::ApplySnapRecord(const SnapSettingsRecord& record) { control_.ApplySnapRecord(record); }

void ControlPadSite::LoadRawBlock(std::span<const std::uint8_t> block) { control_.LoadRawBlock(block); }

int ControlPadSite::SaveAs() {
  const HRESULT result = control_.SaveCommand();
  if (result == S_OK) return 0;
  return result == 1 ? 1 : 2;
}

bool ControlPadSite::HasSaveFormat() { return static_cast<bool>(control_.save_format_); }

std::string ControlPadSite::SaveFileType() { return control_.save_file_type_; }

bool ControlPadSite::SavePictureAs(const std::string& name) {
  return control_.SaveFileAs(name, control_.save_format_.get()) != FALSE;
}

// ---- The control's pad --------------------------------------------------------------------

void FotrixCtrl::ClosePad() { pad_.reset(); }

bool FotrixCtrl::PadOpen() { return pad_ != nullptr; }

void FotrixCtrl::CreateAndOpenPad() {
  // One pad in the process: another control's pad stays the only one.
  if (pad_ || SnapPad::Open() != nullptr) return;
  if (!pad_site_) pad_site_ = std::make_unique<ControlPadSite>(*this);
  pad_ = std::make_unique<SnapPad>(GetSafeHwnd(), *pad_site_, InstallPath());
  // A pad whose windows or browser could not be made shows nothing until it is closed.
  pad_->Create(AfxGetResourceHandle());
}

bool FotrixCtrl::PadAccepting() { return !pad_ || pad_->accepts_new_snaps(); }

void FotrixCtrl::FileSnapInPad() {
  if (pad_) pad_->FilePicture(final_picture_);
}

bool FotrixCtrl::PadSaveRunning() { return pad_ && pad_->saving(); }

void FotrixCtrl::PadPictureDone() {
  if (pad_) pad_->PictureHandled();
}

std::string FotrixCtrl::NewRawFileForPad() {
  if (!pad_ || !pad_->accepts_new_snaps()) return {};
  const std::optional<std::string> path = pad_->NewRawFileName();
  if (!path) return {};
  pad_->set_current_variant(-1);
  pad_->set_raw_file_saved(true);
  return *path;
}

}  // namespace fotrix
