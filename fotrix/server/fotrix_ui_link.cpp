// The control as its UI sees it.
#include "server/fotrix_ui_link.h"

#include "olecontrol/dispatch_error.h"
#include "olecontrol/module_state.h"
#include "server/control_registry.h"
#include "server/device_errors.h"
#include "server/fotrix_ctrl.h"
#include "server/fotrix_dispids.h"
#include "server/fotrix_module.h"
#include "sound/sound_note_devices.h"
#include "ui/ui_frame.h"
#include "view/control_palette.h"

namespace fotrix {

// The pointer is borrowed from the control's smart pointer: it is null while the control has no
// panel, and the caller must not release it.
INorvPanel* ControlUiLink::Panel() { return control_.panel_.get(); }
ResourceLibrary* ControlUiLink::Resources() { return ModuleResources(); }
std::string ControlUiLink::OwnText(unsigned id) { return OwnString(id); }
HINSTANCE ControlUiLink::Instance() { return AfxGetInstanceHandle(); }
std::string ControlUiLink::InstallFolder() { return InstallPath(); }
// The qualifier picks the namespace function. Unqualified, the name would find this method first
// and call itself without end.
std::string ControlUiLink::PanelName() { return fotrix::PanelName(); }
void ControlUiLink::StorePanelName(const std::string& name) { SetPanelName(name); }
bool ControlUiLink::IsPal() { return control_.pal_ != FALSE; }
HPALETTE ControlUiLink::Palette() { return GetControlPalette(); }

// Reads through the control's own getters, so the UI sees what a container would read. The switch
// has no default: a value without a case falls through to the 0 at the end, which the caller can't
// tell from a real 0.
long ControlUiLink::Get(UiProperty property) {
  FotrixCtrl& c = control_;
  switch (property) {
    case UiProperty::kSnapMode: return c.GetSnapMode();
    case UiProperty::kLptPort: return c.GetLPTPort();
    case UiProperty::kCameraSource: return c.GetCameraSource();
    case UiProperty::kColorSource: return c.GetColorSource();
    case UiProperty::kNegative: return c.GetNegative();
    case UiProperty::kTermination: return c.GetTermination();
    case UiProperty::kAutoShow: return c.GetAutoShow();
    case UiProperty::kNewWndOpt: return c.GetNewWndOpt();
    case UiProperty::kAutomaticSnapMode: return c.GetAutomaticSnapMode();
    case UiProperty::kPreviewType: return c.GetPreviewType();
    // The type id is read straight from the field and widened to long; Set takes it back as a
    // ULONG, so it keeps its full width both ways.
    case UiProperty::kSaveFileTypeId: return long(c.save_file_type_id_);
    case UiProperty::kRotateMode: return c.GetRotateMode();
    case UiProperty::kProcessFilter: return c.GetProcessFilter();
    case UiProperty::kImageWidth: return c.GetImageWidth();
    case UiProperty::kImageHeight: return c.GetImageHeight();
    case UiProperty::kImageBitDepth: return c.GetImageBitDepth();
    case UiProperty::kImageOptimizedPalette: return c.GetImageOptimizedPalette();
    case UiProperty::kImageAspectCorrect: return c.GetImageAspectCorrect();
    case UiProperty::kSaveFileCompression: return c.GetSaveFileCompression();
    case UiProperty::kCropLeft: return c.GetCropLeft();
    case UiProperty::kCropTop: return c.GetCropTop();
    case UiProperty::kCropRight: return c.GetCropRight();
    case UiProperty::kCropBottom: return c.GetCropBottom();
    case UiProperty::kTint: return c.GetTint();
    case UiProperty::kSaturation: return c.GetSaturation();
    case UiProperty::kBrightness: return c.GetBrightness();
    case UiProperty::kContrast: return c.GetContrast();
    case UiProperty::kGamma: return c.GetGamma();
    case UiProperty::kSharpness: return c.GetSharpness();
    case UiProperty::kRed: return c.GetRed();
    case UiProperty::kGreen: return c.GetGreen();
    case UiProperty::kBlue: return c.GetBlue();
  }
  return 0;
}

// Both narrowed forms of the value are made up front and each case picks the one its setter takes.
// Numeric properties pass through SHORT, so callers must stay within -32768 to 32767: 70000 would
// arrive as 4464. Nothing is reported back; a caller that needs to know what the control kept
// reads it with Get.
void ControlUiLink::Set(UiProperty property, long value) {
  FotrixCtrl& c = control_;
  const auto s = SHORT(value);
  // Any non-zero value counts as TRUE, so 2 and -1 both switch a flag on and the setter sees
  // exactly TRUE or FALSE.
  const BOOL b = value != 0 ? TRUE : FALSE;
  switch (property) {
    case UiProperty::kSnapMode: c.SetSnapMode(s); break;
    case UiProperty::kLptPort: c.SetLPTPort(s); break;
    case UiProperty::kCameraSource: c.SetCameraSource(b); break;
    case UiProperty::kColorSource: c.SetColorSource(b); break;
    case UiProperty::kNegative: c.SetNegative(b); break;
    case UiProperty::kTermination: c.SetTermination(s); break;
    case UiProperty::kAutoShow: c.SetAutoShow(b); break;
    case UiProperty::kNewWndOpt: c.SetNewWndOpt(b); break;
    case UiProperty::kAutomaticSnapMode: c.SetAutomaticSnapMode(s); break;
    case UiProperty::kPreviewType: c.SetPreviewType(s); break;
    // An id is not a small number like the others, so it bypasses the SHORT form, which would cut
    // off its upper half.
    case UiProperty::kSaveFileTypeId: c.SelectSaveTypeById(ULONG(value)); break;
    case UiProperty::kRotateMode: c.SetRotateMode(s); break;
    case UiProperty::kProcessFilter: c.SetProcessFilter(s); break;
    case UiProperty::kImageWidth: c.SetImageWidth(s); break;
    case UiProperty::kImageHeight: c.SetImageHeight(s); break;
    case UiProperty::kImageBitDepth: c.SetImageBitDepth(s); break;
    case UiProperty::kImageOptimizedPalette: c.SetImageOptimizedPalette(b); break;
    case UiProperty::kImageAspectCorrect: c.SetImageAspectCorrect(b); break;
    case UiProperty::kSaveFileCompression: c.SetSaveFileCompression(s); break;
    case UiProperty::kCropLeft: c.SetCropLeft(s); break;
    case UiProperty::kCropTop: c.SetCropTop(s); break;
    case UiProperty::kCropRight: c.SetCropRight(s); break;
    case UiProperty::kCropBottom: c.SetCropBottom(s); break;
    case UiProperty::kTint: c.SetTint(s); break;
    case UiProperty::kSaturation: c.SetSaturation(s); break;
    case UiProperty::kBrightness: c.SetBrightness(s); break;
    case UiProperty::kContrast: c.SetContrast(s); break;
    case UiProperty::kGamma: c.SetGamma(s); break;
    case UiProperty::kSharpness: c.SetSharpness(s); break;
    case UiProperty::kRed: c.SetRed(s); break;
    case UiProperty::kGreen: c.SetGreen(s); break;
    case UiProperty::kBlue: c.SetBlue(s); break;
  }
}

std::string ControlUiLink::SaveFileType() { return control_.save_file_type_; }
std::string ControlUiLink::SaveFileName() { return control_.save_file_name_; }

// The name is taken as UTF-8 and turned into a BSTR that belongs to this method. It is freed as
// soon as the setter returns, so the setter has to copy the text rather than keep the pointer.
void ControlUiLink::SetSaveFileName(const std::string& name) {
  BSTR text = norv::olecontrol::bstr_from_utf8(name);
  control_.SetSaveFileName(text);
  SysFreeString(text);
}

// The UI gets the control's own catalog, not a copy: what it changes there is changed for the
// control as well.
FileTypeCatalog& ControlUiLink::FileTypes() { return control_.catalog_; }

// Turns a position in the catalog into a type id and selects that. The bound is tested before
// GetKey is asked: with three types 0 to 2 pass and 3 is ignored, and with an empty catalog
// nothing is selected. The control is marked modified when the selection succeeds, so a refused
// type leaves the flag as it was.
void ControlUiLink::SelectSaveTypeAt(std::uint32_t index) {
  if (index < control_.catalog_.Count() && control_.SelectSaveTypeById(control_.catalog_.GetKey(index)))
    control_.SetModifiedFlag();
}

std::uint32_t ControlUiLink::PreviousFileType() { return control_.previous_file_type_id_; }
void ControlUiLink::SetPreviousFileType(std::uint32_t type_id) { control_.previous_file_type_id_ = type_id; }
// Also a live reference: edits to the schedule act on the control directly and must not outlast
// it.
TimelapseSchedule& ControlUiLink::Schedule() { return control_.schedule_; }

// The volume of both channels as one 0..255 value.
int ControlUiLink::WaveOutVolume() { return int((GetWaveOutVolume() & 0xFFFFu) >> 8); }

// The qualifier again keeps the method from calling itself. The mask keeps the low byte, so
// callers stay within 0 to 255: 255 is full volume, but 256 would become 0.
void ControlUiLink::SetWaveOutVolume(int volume) { fotrix::SetWaveOutVolume(std::uint8_t(volume & 0xFF)); }

bool ControlUiLink::VideoAvailable() { return control_.video_available_ != FALSE; }

// The commands here answer with a BOOL, in which any non-zero value means yes. Comparing with
// FALSE rather than TRUE keeps that meaning.
bool ControlUiLink::Snap() { return control_.Snap() != FALSE; }
bool ControlUiLink::Preview() { return control_.Preview() != FALSE; }
bool ControlUiLink::PrepareToSnap() { return control_.PrepareToSnap() != FALSE; }
bool ControlUiLink::Abort() { return control_.Abort() != FALSE; }
bool ControlUiLink::CanProcess() { return control_.CanProcess() != FALSE; }
bool ControlUiLink::Process() { return control_.Process() != FALSE; }

// This flag and the pad's are separate. Code that must wait for both asks for both, as
// ControlViewerSite::IsBusy does.
bool ControlUiLink::Busy() { return control_.busy_ != FALSE; }
bool ControlUiLink::PadBusy() { return control_.pad_busy_ != FALSE; }
bool ControlUiLink::SequenceActive() { return control_.sequence_active_ != FALSE; }
// Sets the flag and nothing else: no snap is started or stopped here. Snap and StopSnapping are
// the calls that act.
void ControlUiLink::SetSequenceActive(bool active) { control_.sequence_active_ = active ? TRUE : FALSE; }
bool ControlUiLink::Previewing() { return control_.previewing_ != FALSE; }
void ControlUiLink::SetPreviewing(bool previewing) { control_.previewing_ = previewing ? TRUE : FALSE; }
bool ControlUiLink::AudioRequested() { return control_.audio_requested_ != FALSE; }
void ControlUiLink::SetAudioRequested(bool requested) { control_.audio_requested_ = requested ? TRUE : FALSE; }
void ControlUiLink::MarkForReprocess() { control_.SetReprocess(); }
bool ControlUiLink::FullScreenShown() { return control_.FullScreenVisible(); }
// Rearms the same timeout that mouse movement and activation of the control's window rearm in
// WindowProc.
void ControlUiLink::NoteUserActivity() { control_.RearmPreviewTimeout(); }
void ControlUiLink::OpenSnapPad() { control_.OpenSnapPad(); }

void ControlUiLink::StopCaptureKeepSequence() { control_.StopCapture(); }
void ControlUiLink::StopSnapping() { control_.StopSequence(); }
bool ControlUiLink::ConfirmDiscard(int reason) { return control_.ConfirmDiscard(reason) != FALSE; }
// The key's LPARAM is dropped, so repeat count and key state don't reach the control. WindowProc
// and the viewer's site call the same handler, which gives a key one meaning wherever it is
// pressed.
bool ControlUiLink::HandleKey(WPARAM key, LPARAM) { return control_.HandleKey(UINT(key)); }

// Takes the same route as a right click on the control's window, whereas Abort goes to the
// control's plain Abort.
void ControlUiLink::AbortAll() { control_.UserAbort(); }

// The flag is cleared first, so code reached from LeavePreview already finds the preview over. The
// frame or its panel window may be missing; the sounds are stopped in either case.
void ControlUiLink::Minimized() {
  control_.previewing_ = FALSE;
  if (control_.frame_ && control_.frame_->panel_window()) control_.frame_->panel_window()->LeavePreview();
  StopSounds();
}

// The panel's status line goes back to its normal text a second after a message.
void ControlUiLink::StartStatusTimer() { control_.StartStatusTimer(); }

// An all-zero crop goes to the device alone. The control's crop properties are not written here,
// and without a device the call does nothing.
void ControlUiLink::ClearDeviceCrop() {
  if (control_.process_) control_.process_->SetCrop(0, 0, 0, 0);
}

// The empty span means no clip is handed over. ControlViewerSite::SaveClip uses the same command
// with a packed DIB.
void ControlUiLink::SaveAs() { control_.SaveCommand({}); }
void ControlUiLink::Mail() { control_.EmailPicture(); }
bool ControlUiLink::RecordingMovie() { return control_.movie().recording(); }
void ControlUiLink::FinishRecording() { control_.movie().FinishRecording(); }

void ControlUiLink::SaveSettingsAsDefault() { control_.SaveSettingsAsDefault(); }

void ControlUiLink::PreModal() { control_.PreModalDialog(); }
void ControlUiLink::PostModal() { control_.PostModalDialog(); }

// Takes the property's name but no value: the value is read back with Get, so the panel shows what
// the control holds now, even if a setter adjusted or refused what was asked.
void ControlUiLink::ShowProperty(FotrixPanelWindow& panel, UiProperty property) {
  auto value = [this](UiProperty p) { return int(Get(p)); };
  switch (property) {
    case UiProperty::kAutoShow: panel.ShowAutoShow(value(property) != 0); break;
    case UiProperty::kNewWndOpt: panel.ShowNewWindowOption(value(property) != 0); break;
    case UiProperty::kAutomaticSnapMode: panel.ShowAutomaticSnapMode(value(property)); break;
    // A change to either of these refreshes both displays, the snap mode first.
    case UiProperty::kSnapMode:
    case UiProperty::kCameraSource:
      panel.ShowSnapMode(value(UiProperty::kSnapMode));
      panel.ShowCameraSource(value(UiProperty::kCameraSource) != 0);
      break;
    // The panel takes these two in one call, so a change to one has to bring the current value of
    // the other with it.
    case UiProperty::kColorSource:
    case UiProperty::kNegative:
      panel.ShowColourAndNegative(value(UiProperty::kColorSource) != 0, value(UiProperty::kNegative) != 0);
      break;
    case UiProperty::kTermination: panel.ShowTermination(value(property)); break;
    // Width and height are shown as a pair: a width changed to 640 beside a height of 480 shows
    // 640 by 480.
    case UiProperty::kImageWidth:
    case UiProperty::kImageHeight:
      panel.ShowPictureSize(value(UiProperty::kImageWidth), value(UiProperty::kImageHeight));
      break;
    case UiProperty::kImageBitDepth: panel.ShowBitDepth(value(property)); break;
    case UiProperty::kPreviewType: panel.ShowPreviewType(value(property)); break;
    case UiProperty::kProcessFilter: panel.ShowProcessFilter(value(property)); break;
    case UiProperty::kRotateMode: panel.ShowRotation(value(property)); break;
    case UiProperty::kSaturation: panel.ShowSaturation(value(property)); break;
    case UiProperty::kBrightness: panel.ShowBrightness(value(property)); break;
    case UiProperty::kContrast: panel.ShowContrast(value(property)); break;
    case UiProperty::kGamma: panel.ShowGamma(value(property)); break;
    case UiProperty::kSharpness: panel.ShowSharpness(value(property)); break;
    case UiProperty::kTint: panel.ShowTint(value(property)); break;
    case UiProperty::kRed: panel.ShowRed(value(property)); break;
    case UiProperty::kGreen: panel.ShowGreen(value(property)); break;
    case UiProperty::kBlue: panel.ShowBlue(value(property)); break;
    // Properties without a display of their own here, such as the crop sides, the LPT port and the
    // save type, leave the panel alone.
    default: break;
  }
}

// A destructor is noexcept by default, so ShowOnPanel must not let an exception out: it would end
// the process.
ShownSetting::~ShownSetting() { control_.ShowOnPanel(property_); }

// The event carries a reference to the local flag, which a handler may set before FireEvent
// returns. True means the container refuses the close; with no handler the flag stays FALSE and
// the close may go on.
bool ControlUiLink::RequestCloseUI() {
  BOOL cancel = FALSE;
  control_.FireEvent(kEventRequestCloseUI, EventArg::boolean_ref(cancel));
  return cancel != FALSE;
}

// Running work is aborted before the window goes. A control open in its own window closes that
// window; otherwise its UI is hidden.
void ControlUiLink::CloseUI() {
  control_.Abort();
  if (control_.IsOpen()) control_.CloseOpenWindow();
  else control_.ShowUI(FALSE);
  // Hiding reported the close already; the container hears of it once.
  if (control_.UIShown()) {
    // The flag drops before the event fires, so a handler that calls back into the control doesn't
    // find it still set.
    control_.ui_shown_ = FALSE;
    control_.FireEvent(kEventUIClose);
  }
}

void ControlUiLink::UIOpened() { control_.FireEvent(kEventUIOpened); }

// For a frame that goes away by itself. After CloseUI has already reported the close, the test
// ends the call here and no second event is fired.
void ControlUiLink::FrameGone() {
  if (!control_.UIShown()) return;
  control_.ui_shown_ = FALSE;
  control_.FireEvent(kEventUIClose);
}

}  // namespace fotrix
