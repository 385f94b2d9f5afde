// The control's properties: each setter's range, what it hands to the device, and what it stores.
// A device setter that fails leaves the stored value; without a device the value is only stored.
#include <cstring>

#include "fotrix/fotrix_errors.h"
#include "olecontrol/dispatch_error.h"
#include "saving/format_settings.h"
#include "server/control_registry.h"
#include "server/fotrix_ctrl.h"
#include "server/fotrix_ui_link.h"
#include "server/fotrix_dispids.h"
#include "server/raw_block_tokens.h"
#include "win/memory.h"

namespace fotrix {
namespace {

// Both ends belong to the range.
bool InRange(SHORT value, SHORT low, SHORT high) { return value >= low && value <= high; }

}  // namespace

// ---- Names and types -----------------------------------------------------------------------

BSTR FotrixCtrl::GetSaveFileName() { return norv::olecontrol::bstr_from_utf8(save_file_name_); }

void FotrixCtrl::SetSaveFileName(BSTR name) {
  if (name == nullptr) return;
  std::string text = norv::olecontrol::utf8_from_bstr(name);
  // Setting the same name again neither marks the control modified nor fires the event, so a
  // handler that writes the name back does not set off another round.
  if (text == save_file_name_) return;
  save_file_name_ = std::move(text);
  SetModifiedFlag();
  // The event is kept for a running container; in design mode the name changes silently.
  if (AmbientUserMode()) FireEvent(kEventPictureNameChanged, EventArg::bstr(save_file_name_));
}

// The save format takes the value, limited to its maximum when it has one.
void FotrixCtrl::SetSaveFileCompression(SHORT value) {
  // What is stored is the format's answer, so the property may read back differently from the
  // value that was set.
  save_file_compression_ = SHORT(ApplyCompression(save_format_.get(), value));
  SetModifiedFlag();
}

BSTR FotrixCtrl::GetSaveFileType() { return norv::olecontrol::bstr_from_utf8(save_file_type_); }

void FotrixCtrl::SetSaveFileType(LPCSTR extension) {
  std::uint32_t index = 0;
  // FindByExt returns 0 when it finds the extension. A null or unknown extension leaves the
  // present type as it is.
  if (extension != nullptr && catalog_.FindByExt(extension, &index) == 0) SelectTypeByIndex(index);
}

// A loaded setting: the type is taken without asking anyone.
bool FotrixCtrl::SelectSaveType(std::string_view extension) {
  std::uint32_t index = 0;
  return catalog_.FindByExt(extension, &index) == 0 && AdoptSaveType(index);
}

bool FotrixCtrl::SelectSaveTypeById(ULONG id) {
  std::uint32_t index = 0;
  // An id of 0 stands for no type and is refused before the catalog is searched.
  return id != 0 && catalog_.FindByKey(id, &index) == 0 && AdoptSaveType(index);
}

// ---- Plain switches and times ---------------------------------------------------------------

void FotrixCtrl::SetImageAspectCorrect(BOOL value) {
  // Any nonzero value, such as the -1 of VARIANT_TRUE, is stored as TRUE. The picture is not
  // resized here: the switch takes effect the next time a width or height is set.
  image_aspect_correct_ = value ? TRUE : FALSE;
  SetModifiedFlag();
}

void FotrixCtrl::SetImageOptimizedPalette(BOOL value) {
  image_optimized_palette_ = value ? TRUE : FALSE;
  SetModifiedFlag();
}

void FotrixCtrl::SetAutoShow(BOOL value) {
  // Constructed before anything is checked or stored, here and in the other setters that use it,
  // so that it spans every way out, refused values included.
  const ShownSetting shown(*this, UiProperty::kAutoShow);
  auto_show_ = value ? TRUE : FALSE;
  SetModifiedFlag();
  // Showing each picture and snapping again at once exclude each other.
  if (auto_show_ && automatic_snap_mode_ == 1) SetAutomaticSnapMode(0);
}

void FotrixCtrl::SetNewWndOpt(BOOL value) {
  const ShownSetting shown(*this, UiProperty::kNewWndOpt);
  new_wnd_opt_ = value ? TRUE : FALSE;
  SetModifiedFlag();
}

void FotrixCtrl::SetAutomaticSnapMode(SHORT mode) {
  const ShownSetting shown(*this, UiProperty::kAutomaticSnapMode);
  // Every mode but the plain snap runs on the control's timers, which need its window.
  const bool allowed = GetSafeHwnd() != nullptr ? InRange(mode, 0, 4) : mode == 0;
  if (!allowed) {
    FireError(FTX_CTL_E_SNAPMODE, "Unable to set Snap Mode property value");
    return;
  }
  // Into or out of the movie mode, a recorded movie or picture would be lost: the user decides.
  const bool movie_changes = (mode == 3) != (automatic_snap_mode_ == 3);
  if (UIShown() && movie_changes && !ConfirmDiscard(-1)) return;
  automatic_snap_mode_ = mode;
  SetModifiedFlag();
}

void FotrixCtrl::SetAutoSnapTime(SHORT value) {
  // Negative times are ignored without an error, here and in the two setters below; zero is
  // accepted.
  if (value < 0) return;
  auto_snap_time_ = value;
  SetModifiedFlag();
}

void FotrixCtrl::SetDelaySnapTime(SHORT value) {
  if (value < 0) return;
  delay_snap_time_ = value;
  SetModifiedFlag();
}

void FotrixCtrl::SetPreviewTimeOut(SHORT seconds) {
  if (seconds < 0) return;
  preview_time_out_ = seconds;
  SetModifiedFlag();
}

// ---- Acquisition settings -------------------------------------------------------------------

SHORT FotrixCtrl::GetSnapMode() {
  int mode = 0;
  // The device's answer refreshes the stored value, which also serves as the fallback when there
  // is no device or the call fails. The getters below work the same way.
  if (acquire_ && SUCCEEDED(acquire_->GetSnapMode(&mode))) snap_mode_ = SHORT(mode);
  return snap_mode_;
}

void FotrixCtrl::SetSnapMode(SHORT mode) {
  const ShownSetting shown(*this, UiProperty::kSnapMode);
  if (!InRange(mode, 0, 3)) return;
  if (acquire_ && FAILED(acquire_->SetSnapMode(mode))) return;
  snap_mode_ = mode;
  SetModifiedFlag();
}

SHORT FotrixCtrl::GetLPTPort() {
  short port = 0;
  if (port_ && SUCCEEDED(port_->GetLptPort(&port))) lpt_port_ = port;
  return lpt_port_;
}

void FotrixCtrl::SetLPTPort(SHORT port) {
  // Without a device even 0 is stored as it stands, since there is nothing to resolve it for yet.
  if (!port_) {
    lpt_port_ = port;
    SetModifiedFlag();
    return;
  }
  // For a device, 0 means the configured port, read from the registry with 1 as the fallback. The
  // resolved number is what gets stored, so the property does not read back as 0.
  if (port == 0) port = SHORT(ReadRootDword("AcquireOptions", "LPT", 1));
  if (FAILED(port_->SetLptPort(port))) return;
  lpt_port_ = port;
  SetModifiedFlag();
}

BOOL FotrixCtrl::GetCameraSource() {
  BOOL on = FALSE;
  if (acquire_ && SUCCEEDED(acquire_->GetCameraSource(&on))) camera_source_ = on ? TRUE : FALSE;
  return camera_source_;
}

void FotrixCtrl::SetCameraSource(BOOL on) {
  const ShownSetting shown(*this, UiProperty::kCameraSource);
  if (acquire_ && FAILED(acquire_->SetCameraSource(on))) return;
  camera_source_ = on ? TRUE : FALSE;
  SetModifiedFlag();
}

BOOL FotrixCtrl::GetColorSource() {
  BOOL on = FALSE;
  if (acquire_ && SUCCEEDED(acquire_->GetColorSource(&on))) color_source_ = on ? TRUE : FALSE;
  return color_source_;
}

void FotrixCtrl::SetColorSource(BOOL on) {
  const ShownSetting shown(*this, UiProperty::kColorSource);
  if (acquire_ && FAILED(acquire_->SetColorSource(on))) return;
  color_source_ = on ? TRUE : FALSE;
  SetModifiedFlag();
}

BOOL FotrixCtrl::GetNegative() {
  BOOL on = FALSE;
  if (acquire_ && SUCCEEDED(acquire_->GetNegative(&on))) negative_ = on ? TRUE : FALSE;
  return negative_;
}

void FotrixCtrl::SetNegative(BOOL on) {
  const ShownSetting shown(*this, UiProperty::kNegative);
  if (acquire_ && FAILED(acquire_->SetNegative(on))) return;
  negative_ = on ? TRUE : FALSE;
  SetModifiedFlag();
}

SHORT FotrixCtrl::GetTermination() {
  if (port_) {
    BOOL svideo = FALSE;
    BOOL terminated = FALSE;
    // Two device switches are folded into one number. S-Video is asked first because it decides
    // alone and gives 2; otherwise terminated gives 0 and not terminated gives 1. If neither call
    // succeeds, the stored value stands.
    if (SUCCEEDED(port_->GetSVideo(&svideo)) && svideo) termination_ = 2;
    else if (SUCCEEDED(port_->GetTerminated(&terminated))) termination_ = terminated ? 0 : 1;
  }
  return termination_;
}

void FotrixCtrl::SetTermination(SHORT value) {
  const ShownSetting shown(*this, UiProperty::kTermination);
  if (!InRange(value, 0, 2)) return;
  if (port_) {
    // The numbering runs against the flag: 0 turns termination on and 1 turns it off, matching
    // what GetTermination reports.
    const HRESULT hr = value == 2 ? port_->SetSVideo(TRUE) : port_->SetTerminated(value == 0 ? TRUE : FALSE);
    if (FAILED(hr)) return;
  }
  termination_ = value;
  SetModifiedFlag();
}

// ---- Picture adjustments -------------------------------------------------------------------

SHORT FotrixCtrl::DeviceInt(HRESULT (IFotrixProcess::*get)(int*), SHORT& stored) {
  int value = 0;
  // The caller passes both the device method to ask and the field that caches its answer, so one
  // body serves several int properties.
  if (process_ && SUCCEEDED((process_.get()->*get)(&value))) stored = SHORT(value);
  return stored;
}

// The field passed as stored also tells ColourPropertyOf which setting is being changed, so
// callers must pass the control's own member and not a copy. Values outside -50 to 50 are ignored.
void FotrixCtrl::SetDeviceInt(HRESULT (IFotrixProcess::*set)(int), SHORT& stored, SHORT value) {
  const ShownSetting shown(*this, ColourPropertyOf(stored));
  if (!InRange(value, -50, 50)) return;
  if (process_ && FAILED((process_.get()->*set)(value))) return;
  stored = value;
  SetModifiedFlag();
}

// The value must refer to one of the four crop members. The device reports all edges at once, so
// all are refreshed, and the reference then yields the new figure for the edge asked for.
SHORT FotrixCtrl::CropValue(SHORT& value) {
  short left = 0, top = 0, right = 0, bottom = 0;
  if (process_ && SUCCEEDED(process_->GetCrop(&left, &top, &right, &bottom))) {
    crop_left_ = left;
    crop_top_ = top;
    crop_right_ = right;
    crop_bottom_ = bottom;
  }
  return value;
}

void FotrixCtrl::SetCropValue(SHORT& value, SHORT requested) {
  if (value == requested) return;
  // Stored before the device is called, because SetCrop takes the four edges together and reads
  // them from the members.
  value = requested;
  SetModifiedFlag();
  if (process_) process_->SetCrop(crop_left_, crop_top_, crop_right_, crop_bottom_);
}

// ---- The picture -------------------------------------------------------------------------

IPictureDisp* FotrixCtrl::GetPicture() { return picture_.GetPictureDispatch(); }

void FotrixCtrl::SetPicture(IPictureDisp* picture) {
  picture_.SetPictureDispatch(picture);
  SetModifiedFlag();
  InvalidateControl();
}

SHORT FotrixCtrl::GetImageWidth() {
  short width = 0, height = 0, bits = 0;
  // The device reports width, height and depth together, but only the width is taken over here;
  // GetImageHeight refreshes the height.
  if (process_ && SUCCEEDED(process_->GetFinalSize(&width, &height, &bits))) image_width_ = width;
  return image_width_;
}

SHORT FotrixCtrl::GetImageHeight() {
  short width = 0, height = 0, bits = 0;
  if (process_ && SUCCEEDED(process_->GetFinalSize(&width, &height, &bits))) image_height_ = height;
  return image_height_;
}

void FotrixCtrl::SetImageWidth(SHORT width) {
  const ShownSetting shown(*this, UiProperty::kImageWidth);
  if (width < 1) return;
  // With aspect correction the height follows at 4:3, so a width of 640 gives 480. MulDiv rounds
  // to the nearest whole number: 322 gives 241.5 and becomes 242.
  const SHORT height = image_aspect_correct_ ? SHORT(MulDiv(width, 3, 4)) : image_height_;
  SetFinalSize(width, height);
}

void FotrixCtrl::SetImageHeight(SHORT height) {
  const ShownSetting shown(*this, UiProperty::kImageHeight);
  if (height < 1) return;
  // The same ratio the other way: a height of 480 gives a width of 640, and 100 gives 133.
  const SHORT width = image_aspect_correct_ ? SHORT(MulDiv(height, 4, 3)) : image_width_;
  SetFinalSize(width, height);
}

bool FotrixCtrl::SetFinalSize(SHORT width, SHORT height) {
  // The device is always asked for 24 bits; image_bit_depth_ matters only later, when the bitmap
  // is made. If it refuses, both stored sides stay as they were.
  if (process_ && FAILED(process_->SetFinalSize(width, height, 24))) return false;
  if (width != image_width_ || height != image_height_) {
    image_width_ = width;
    image_height_ = height;
    SetModifiedFlag();
    // Must follow the two assignments, since it computes the rotated size from them.
    UpdateRotation();
  }
  return true;
}

void FotrixCtrl::SetImageBitDepth(SHORT depth) {
  const ShownSetting shown(*this, UiProperty::kImageBitDepth);
  // The depth is not sent to the device. OnPictureAvailable uses it, limited to the screen's
  // depth, when it makes the bitmap.
  if (depth != 4 && depth != 8 && depth != 16 && depth != 24) return;
  image_bit_depth_ = depth;
  SetModifiedFlag();
}

// ---- The device and its buffers -------------------------------------------------------------

BSTR FotrixCtrl::GetVideoFormat() { return norv::olecontrol::bstr_from_utf8(video_format_); }

void FotrixCtrl::SetVideoFormat(LPCSTR format) {
  const std::string requested = format != nullptr ? format : "";
  if (!AmbientUserMode()) {
    // A form being designed names no device of its own: the machine's choice stands.
    if (requested != "Default") SetNotSupported();
    video_format_ = requested;
    SetModifiedFlag();
    return;
  }
  // In a running container the format is left to BindDevice, and nothing is stored here.
  BindDevice(requested);
}

void FotrixCtrl::SetPreviewType(SHORT type) {
  const ShownSetting shown(*this, UiProperty::kPreviewType);
  if (!InRange(type, 0, 1)) return;
  // With no device to hold a buffer, the choice is only remembered.
  if (!preview_) {
    preview_type_ = type;
    SetModifiedFlag();
    return;
  }
  const BOOL colour = type == 1 ? TRUE : FALSE;
  // Type 1 is colour and 0 is grey. A buffer that already has the right kind is kept, and only the
  // number is stored.
  if (preview_buffer_ != nullptr && preview_buffer_colour_ == colour) {
    preview_type_ = type;
    SetModifiedFlag();
    return;
  }
  // The old buffer goes before the new one is requested. If that then fails, no buffer is left and
  // the old type stays stored; the next call finds null and allocates again.
  if (preview_buffer_ != nullptr) preview_->FreePreviewBuffer(preview_buffer_);
  preview_buffer_ = nullptr;
  HGLOBAL buffer = nullptr;
  const HRESULT allocated =
      colour ? preview_->AllocColorPreviewBuffer(&buffer) : preview_->AllocGreyPreviewBuffer(&buffer);
  if (FAILED(allocated) || buffer == nullptr) return;
  if (FAILED(preview_->SetPreviewBuffer(buffer))) {
    preview_->FreePreviewBuffer(buffer);
    return;
  }
  preview_buffer_ = buffer;
  preview_buffer_colour_ = colour;
  preview_type_ = type;
  SetModifiedFlag();
}

void FotrixCtrl::SetProcessFilter(SHORT filter) {
  const ShownSetting shown(*this, UiProperty::kProcessFilter);
  // These bounds also protect the index into the table below, so a wider range needs more table
  // entries.
  if (!InRange(filter, 0, 2)) return;
  // The type library numbers the filters by speed; the device numbers them its own way.
  static constexpr int kDeviceFilter[] = {kFotrixFilterFast, kFotrixFilterStandard, kFotrixFilterSlow};
  if (process_ && FAILED(process_->SetProcessFilter(kDeviceFilter[filter]))) return;
  // The type library's number is stored, not the device's, so the property reads back as it was
  // set.
  process_filter_ = filter;
  SetModifiedFlag();
}

// ---- Rotation (not marked modified: it is a viewing choice) ---------------------------------

void FotrixCtrl::SetRotateMode(SHORT mode) {
  const ShownSetting shown(*this, UiProperty::kRotateMode);
  if (mode == rotate_mode_ || !InRange(mode, 0, 4)) return;
  rotate_mode_ = mode;
  UpdateRotation();
}

void FotrixCtrl::SetRotateRise(SHORT value) {
  if (value == rotate_rise_ || !InRange(value, -156, 156)) return;
  rotate_rise_ = value;
  // The value is kept in every mode, but only mode 4 uses it. Switching to mode 4 later runs
  // UpdateRotation, which then picks it up.
  if (rotate_mode_ == 4) UpdateRotation();
}

void FotrixCtrl::SetRotateRun(SHORT value) {
  if (value == rotate_run_ || !InRange(value, -208, 208)) return;
  rotate_run_ = value;
  if (rotate_mode_ == 4) UpdateRotation();
}

// Expresses the rotation as a direction of rise over run. Modes 0 to 3 are quarter steps, (0, 1),
// (1, 0), (0, -1) and (-1, 0), and mode 4 takes the custom pair.
void FotrixCtrl::UpdateRotation() {
  int rise = 0, run = 1;
  switch (rotate_mode_) {
    case 1: rise = 1, run = 0; break;
    case 2: rise = 0, run = -1; break;
    case 3: rise = -1, run = 0; break;
    case 4: rise = rotate_rise_, run = rotate_run_; break;
    default: break;
  }
  // A custom direction of (0, 0) names no angle: the picture stays as it is.
  if (rise == 0 && run == 0) run = 1;
  // A size loaded from a damaged stream turns nothing.
  if (image_width_ < 1 || image_height_ < 1) return;
  // The final size is updated at once, before any picture is processed. MakeFinalPicture later
  // takes its dimensions from the same rotation_.
  rotation_.Setup(rise, run, image_width_, image_height_);
  final_width_ = SHORT(rotation_.output_width());
  final_height_ = SHORT(rotation_.output_height());
}

// ---- The raw frame, handed to scripts as tokens -----------------------------------------------

LONG FotrixCtrl::GetUnprocessedFotrixData() {
  // 0 means there is no token: it is returned in design mode, without a raw frame, or when the
  // device cannot deliver one.
  if (!AmbientUserMode() || !raw_data_present_ || !process_) return 0;
  HGLOBAL block = nullptr;
  if (FAILED(process_->GetRawData(&block)) || block == nullptr) return 0;
  return LONG(AddRawBlockToken(block));
}

void FotrixCtrl::SetUnprocessedFotrixData(LONG token) {
  // SetNotPermitted must leave by throwing, since process_ is used below without another test.
  if (!process_) SetNotPermitted();
  // Token 0 clears the raw frame, so the value GetUnprocessedFotrixData returns for no data can be
  // passed back in.
  if (token == 0) {
    process_->SetRawData(nullptr);
    raw_data_present_ = FALSE;
  } else {
    HGLOBAL block = RawBlockOfToken(std::uint32_t(token));
    // An unknown token throws before the device or the flag has been touched.
    if (block == nullptr) ThrowError(CTL_E_INVALIDPROPERTYVALUE);
    const auto* address = static_cast<const BYTE*>(GlobalLock(block));
    raw_data_present_ = address != nullptr && SUCCEEDED(process_->SetRawData(address)) ? TRUE : FALSE;
    GlobalUnlock(block);
  }
  // Without the UI the control holds its own copy of the raw frame. This renews it, or drops it
  // when the frame was cleared or refused above.
  if (!UIShown()) KeepRawCopyFromDevice();
  SetModifiedFlag();
}

void FotrixCtrl::FreeKeptRawBlock() {
  if (kept_raw_block_ != nullptr) GlobalFree(kept_raw_block_);
  // Clearing the handle makes a repeated call do nothing instead of freeing the block twice.
  kept_raw_block_ = nullptr;
}

void FotrixCtrl::KeepRawCopyFromDevice() {
  // Freed before the checks, so that a control without a raw frame does not go on holding an
  // outdated one.
  FreeKeptRawBlock();
  if (!raw_data_present_ || !process_) return;
  HGLOBAL block = nullptr;
  if (SUCCEEDED(process_->GetRawData(&block))) kept_raw_block_ = block;
}

}  // namespace fotrix
