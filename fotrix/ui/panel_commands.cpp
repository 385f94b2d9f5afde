// The capture UI's events by control id, its choice buttons and the buttons that mirror the
// control's settings.
#include <cstdio>

#include "capture/time_of_day.h"
#include "ctlkit/message_box.h"
#include "setupfiles/panel_choice.h"
#include "ui/panel_window.h"
#include "win/com.h"
#include "win/process.h"
#include "win/user.h"

namespace fotrix {
namespace {

using namespace ui;

// Also serves as the mask argument of SetState: value kDown presses a button, value 0 with the
// same mask releases it.
constexpr DWORD kDown = ctlkit::kStateOn;
// Given as both value and mask to grey a control out, and as mask with value 0 to make it usable
// again.
constexpr DWORD kDisabled = 0x60;
constexpr long kTextLimit = 256;

// A null control and a failed attribute read both come back as -1, so the event handlers can go
// straight to their switch without a null check of their own.
long IdOf(INorvControl* control) {
  LONG id = -1;
  if (control == nullptr || FAILED(control->GetAttribute(ctlkit::kAttrControlId, &id))) return -1;
  return id;
}

// The buffer is filled to size first and then cut at the first zero byte, so size must be positive
// and text that fills the buffer without a terminator is still bounded. Null or failing controls
// give an empty string.
std::string TextOf(INorvControl* control, long size) {
  std::string text(std::size_t(size), '\0');
  if (control == nullptr || FAILED(control->GetText(text.data(), size))) return {};
  text.resize(strnlen(text.c_str(), std::size_t(size)));
  return text;
}

// Takes a position in the catalogue, not a type id. A name and extension that do not fit are cut
// to 299 characters, since snprintf keeps room for the terminator.
std::string FileTypeText(FileTypeCatalog& types, std::uint32_t index) {
  char text[300];
  std::snprintf(text, sizeof text, "%s (%s)", types.GetName(index).c_str(), types.GetExt(index).c_str());
  return text;
}

// The upper end is one past kLastTab, the same bound that OnClick, OnTrack and OnReleaseUnchanged
// use for the odd ids they treat as sliders.
bool IsAdjustDownId(long id) {
  return (id >= kFirstTab && id <= kLastTab + 1) || id == kAdjustCrop || id == kAdjustZoom;
}

}  // namespace

// ---- Events ----------------------------------------------------------------------------------

HRESULT FotrixPanelWindow::OnPress(INorvControl* pressed) {
  // Anything but a label is declined, so its press is left to the other handlers.
  if (pressed == nullptr || pressed->GetType() != ctlkit::kTypeLabel) return E_NOTIMPL;
  // A label is a handle for the whole window.
  POINT cursor{};
  GetCursorPos(&cursor);
  // Windows takes this for a press on the title bar and runs its own move loop, which is why the
  // position is in screen coordinates. The call returns when the move is over.
  SendMessageA(frame_, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(cursor.x, cursor.y));
  return S_OK;
}

// Toggle buttons are split over two events: kAudioOn, kProcessSpeed and the weekday buttons switch
// their setting on here, and OnClick switches it off again. A change to one half needs the
// matching change in the other.
HRESULT FotrixPanelWindow::OnDown(INorvControl* pressed) {
  const long id = IdOf(pressed);
  TimelapseSchedule& schedule = control_.Schedule();
  switch (id) {
    case kSnap:
      if (!control_.Busy()) {
        Repaint(kSnap);
        // Preparation starts on the press so that it is under way when the click in OnClick takes
        // the picture. It is left out in mode 2 and while a sequence is active.
        if (control_.Get(UiProperty::kAutomaticSnapMode) != 2 && !control_.SequenceActive()) control_.PrepareToSnap();
      }
      return S_OK;
    case kPreview:
      // The question comes up when a movie is being recorded or the save type is AVI. With no
      // recording and another type the first operand is true, so ConfirmDiscard is not called and
      // the preview starts at once.
      if ((!control_.RecordingMovie() && control_.SaveFileType() != "AVI") ||
          control_.ConfirmDiscard(kConfirmLeaveMovie))
        control_.Preview();
      return S_OK;
    case kAdjust: ShowAdjustPage(); return S_OK;
    case kSetup: ShowSetupPage(); return S_OK;
    case kAudioOn: control_.SetAudioRequested(true); return S_OK;
    case kProcessSpeed: control_.Set(UiProperty::kProcessFilter, 2); return S_OK;
    case kTimeLapse: ShowTimeLapsePage(); return S_OK;
    case kAllDay:
      schedule.SetDailyPeriod(false);
      // Without a daily period the two times have no use, so both boxes are greyed until
      // kSpecificTimes is pressed.
      SetState(kFromTime, kDisabled, kDisabled);
      SetState(kToTime, kDisabled, kDisabled);
      return E_NOTIMPL;
    case kSpecificTimes:
      schedule.SetDailyPeriod(true);
      SetState(kFromTime, 0, kDisabled);
      SetState(kToTime, 0, kDisabled);
      return E_NOTIMPL;
    default: break;
  }
  if (id >= kSunday && id <= kSaturday) {
    // Each weekday is one bit counted from kSunday: the button two ids after it gives 1 << 2 = 4.
    // Setting a bit that is already set changes nothing.
    schedule.SetDays(schedule.days() | (1u << (id - kSunday)));
    return E_NOTIMPL;
  }
  if (IsAdjustDownId(id)) return OnAdjustDown(id);
  return E_NOTIMPL;
}

HRESULT FotrixPanelWindow::OnClick(INorvControl* clicked) {
  const long id = IdOf(clicked);
  TimelapseSchedule& schedule = control_.Schedule();
  switch (id) {
    case kQuit:
    case kClose: PostMessageA(frame_, WM_CLOSE, 0, 0); return S_OK;
    case kMinimize:
    case kMin: ShowWindow(frame_, SW_MINIMIZE); return S_OK;
    case kRestore: SetPage(kPageMini); return S_OK;
    case kMax: SetPage(kPageMain); return S_OK;
    case kSnap:
      // This is the second half of the snap that OnDown prepared. Both the control and the pad
      // must be idle at the moment of the click.
      if (!control_.Busy() && !control_.PadBusy()) control_.Snap();
      return S_OK;
    case kSave: control_.SaveAs(); return S_OK;
    case kPrint:
      // If the preview page is open, SetPage stops its running sequence or preview, so that has
      // ended before printing begins.
      SetPage(kPageMain);
      Print();
      return S_OK;
    case kEmail: control_.Mail(); return S_OK;
    case kHelp:
      // The high bit tells whether Shift is held at this moment, which turns the help button into
      // the version display.
      if ((GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0) ShowVersionInfo();
      else LaunchHelp();
      return S_OK;
    case kAbout: ShowAbout(); return E_NOTIMPL;
    case kOpenSnapPad: control_.OpenSnapPad(); return E_NOTIMPL;
    case kMixer:
      // The volume control is the system's; a failed start is left to the user to notice.
      WinExec("sndvol32.exe", SW_SHOW);
      return E_NOTIMPL;
    case kAudioOn: control_.SetAudioRequested(false); return S_OK;
    case kProcessSpeed: control_.Set(UiProperty::kProcessFilter, 1); return 1;
    case kRotationChoice:
    case kCameraSourceChoice:
    case kSnapModeChoice:
    case kColourChoice:
    case kTerminationChoice:
    case kNewWindowChoice:
    case kShowAfterSnapChoice:
    case kPreviewTypeChoice:
    case kIntervalUnitChoice:
    // An id added to this group also needs a row in kSlots and a case in ChooseFromPopup, or the
    // pick has no menu or no effect.
    case kTimeLapseFormat: return ChooseFromPopup(int(id));
    case kAutoSnapModeChoice: ChooseAutomaticSnapMode(); return 1;
    case kPictureFormat:
      // Mode 3 goes with the AVI type that ChooseAutomaticSnapMode selects. A format picked now
      // would also overwrite the previous type that is restored when the mode is left.
      if (control_.Get(UiProperty::kAutomaticSnapMode) != 3) ChoosePictureFormat(true);
      return 1;
    case kPanelName: ChoosePanel(); return 1;
    case kSetupLoad: LoadSetupCommand(); return S_OK;
    case kSetupSave: SaveSetupCommand(); return S_OK;
    case kIntervalCount:
      if (INorvControl* box = control(kIntervalCount)) schedule.SetInterval(std::uint32_t(box->GetInt()));
      return E_NOTIMPL;
    case kFileName: control_.SetSaveFileName(TextOf(clicked, 260)); return S_OK;
    case kFromTime:
    case kToTime: {
      const std::int32_t time = ParseTime(TextOf(clicked, kTextLimit));
      if (id == kFromTime) schedule.SetStart(time);
      else schedule.SetStop(time);
      // The box is rewritten from the schedule instead of from the typed text, so the user sees
      // the time that is really in force.
      SetText(int(id), FormatTime(id == kFromTime ? schedule.start() : schedule.stop()));
      return S_OK;
    }
    case kSnapStop: StopSnapping(); return E_NOTIMPL;
    default: break;
  }
  if (id >= kSunday && id <= kSaturday) {
    // Counterpart of the weekday branch in OnDown: the inverted mask clears this day's bit and
    // keeps the others.
    schedule.SetDays(schedule.days() & ~(1u << (id - kSunday)));
    return E_NOTIMPL;
  }
  if (id >= kFirstTab + 1 && id <= kLastTab + 1 && (id & 1) != 0) {
    // The slider has been let go. While this flag is set RevertStatus returns early, so the status
    // line could not go back to its graphic.
    slider_dragging_ = false;
    ShowTabLabels();
    return E_NOTIMPL;
  }
  if (id == kTabValueBox || id == kAdjustProcess || id == kAdjustReset || id == kAdjustCrop || id == kAdjustZoom ||
      id == kPictureSizeChoice || id == kBitDepthChoice)
    return OnAdjustClick(id);
  return E_NOTIMPL;
}

// Runs while a slider moves. The volume is applied right away, whereas an odd tab id just
// refreshes the displayed value.
HRESULT FotrixPanelWindow::OnTrack(INorvControl* moved) {
  const long id = IdOf(moved);
  if (id == kVolume) {
    control_.SetWaveOutVolume(int(moved->GetInt()));
  } else if (id >= kFirstTab + 1 && id <= kLastTab + 1 && (id & 1) != 0) {
    ShowTabValue();
  }
  return S_OK;
}

HRESULT FotrixPanelWindow::OnReleaseUnchanged(INorvControl* released) {
  const long id = IdOf(released);
  // A slider let go at its old value needs no new labels, but the drag flag must still be cleared,
  // as in OnClick.
  if (id >= kFirstTab + 1 && id <= kLastTab + 1 && (id & 1) != 0) slider_dragging_ = false;
  return S_OK;
}

// ---- Choices ---------------------------------------------------------------------------------

int FotrixPanelWindow::TrackChoice(INorvPopupMenu* popup, int button_id) {
  // Gives the index of the picked item, or -1 when there is no menu, tracking fails or nothing was
  // picked. Callers treat a negative result as "leave the setting alone".
  POINT cursor{};
  GetCursorPos(&cursor);
  // The button is drawn released before the menu opens, because tracking holds up this method
  // until the user has decided. Id 0 means there is no button to reset.
  if (button_id != 0) {
    SetState(button_id, 0, kDown | ctlkit::kStateExcited);
    Repaint(button_id);
  }
  // Starting at -1 covers a Track call that succeeds without storing a choice.
  long chosen = -1;
  if (popup == nullptr || FAILED(popup->Track(cursor.x, cursor.y, &chosen))) return -1;
  return int(chosen);
}

// Finds the menu that belongs to the button, lets the user pick and turns the item index into a
// setting. The indexes are tied to the order of the menu items, so reordering a menu means
// changing its case here and its display method below.
HRESULT FotrixPanelWindow::ChooseFromPopup(int id) {
  static constexpr std::pair<int, int> kSlots[] = {
      {kRotationChoice, kPopupRotation},       {kCameraSourceChoice, kPopupCameraSource},
      {kSnapModeChoice, kPopupSnapMode},       {kColourChoice, kPopupColour},
      {kTerminationChoice, kPopupTermination}, {kNewWindowChoice, kPopupNewWindow},
      {kShowAfterSnapChoice, kPopupShowAfterSnap}, {kPreviewTypeChoice, kPopupPreviewType},
      {kIntervalUnitChoice, kPopupIntervalUnit}, {kTimeLapseFormat, kPopupPictureFormat}};
  int slot = -1;
  for (auto [button, popup_slot] : kSlots)
    if (button == id) slot = popup_slot;
  const int sel = TrackChoice(popup(slot), id);
  if (sel < 0) return 1;
  switch (id) {
    case kRotationChoice:
      if (sel <= 4) control_.Set(UiProperty::kRotateMode, sel);
      // The value is read back from the control, so an item above 4 or a refused change leaves the
      // button showing the mode in force.
      ShowRotation(int(control_.Get(UiProperty::kRotateMode)));
      break;
    case kCameraSourceChoice: control_.Set(UiProperty::kCameraSource, sel); break;
    case kSnapModeChoice: control_.Set(UiProperty::kSnapMode, sel); break;
    case kColourChoice:
      if (sel <= 3) {
        // Four items encode two settings: 0 is colour, 1 is no colour, 2 is colour negative and 3
        // is negative without colour. ShowColourAndNegative does the reverse.
        control_.Set(UiProperty::kColorSource, sel == 0 || sel == 2 ? 1 : 0);
        control_.Set(UiProperty::kNegative, sel >= 2 ? 1 : 0);
      }
      break;
    case kTerminationChoice: control_.Set(UiProperty::kTermination, sel); break;
    case kNewWindowChoice:
      if (sel <= 2) {
        // The control has a single value for items 1 and 2, so this flag remembers which was
        // meant. It is stored first because ShowNewWindowOption reads it to choose the item.
        new_window_option2_ = sel == 2;
        control_.Set(UiProperty::kNewWndOpt, sel == 0 ? 0 : 1);
      }
      break;
    case kShowAfterSnapChoice:
      if (sel == 0) {
        new_window_option2_ = false;
        control_.Set(UiProperty::kAutoShow, 1);
      } else if (sel == 1) {
        control_.Set(UiProperty::kAutoShow, 0);
      }
      break;
    case kPreviewTypeChoice: control_.Set(UiProperty::kPreviewType, sel); break;
    case kIntervalUnitChoice:
      // Keeps the index inside kUnits; negative picks have already returned. Item 1 gives 60, a
      // unit of one minute in seconds.
      if (sel <= 2) {
        static constexpr std::uint32_t kUnits[] = {1, 60, 3600};
        control_.Schedule().SetUnit(kUnits[sel]);
        ShowIntervalUnit();
      }
      break;
    // The menu index is used as a catalogue index, so the picture format menu must list the types
    // in catalogue order.
    case kTimeLapseFormat: control_.SelectSaveTypeAt(std::uint32_t(sel)); break;
    default: break;
  }
  return 1;
}

void FotrixPanelWindow::ChooseAutomaticSnapMode() {
  const int sel = TrackChoice(popup(kPopupAutoSnapMode), kAutoSnapModeChoice);
  if (sel < 0) return;
  // Read before the change, since the steps below depend on whether mode 3 is being entered or
  // left.
  const long old_mode = control_.Get(UiProperty::kAutomaticSnapMode);
  // The setter asks the user before the movie mode is entered or left.
  control_.Set(UiProperty::kAutomaticSnapMode, sel);
  const long new_mode = control_.Get(UiProperty::kAutomaticSnapMode);
  // A different value means the change was not taken, and then the file type must stay as it is
  // too.
  if (new_mode != sel) return;
  FileTypeCatalog& types = control_.FileTypes();
  if (new_mode == 3) {
    // Remembered on entry to mode 3 alone. Picking mode 3 again would otherwise store AVI as the
    // type to return to.
    if (old_mode != 3) control_.SetPreviousFileType(std::uint32_t(control_.Get(UiProperty::kSaveFileTypeId)));
    std::uint32_t avi = 0;
    if (control_.SaveFileType() != "AVI" && types.FindByExt("AVI", &avi) == 0) control_.SelectSaveTypeAt(avi);
  } else if (old_mode == 3) {
    std::uint32_t previous = 0;
    // The remembered value is a type id while SelectSaveTypeAt wants an index, so it is looked up
    // first. If the id is no longer found, the current type stays.
    if (types.FindByKey(control_.PreviousFileType(), &previous) == 0) control_.SelectSaveTypeAt(previous);
  }
}

void FotrixPanelWindow::ChoosePictureFormat(bool) {
  const int sel = TrackChoice(popup(kPopupPictureFormat), kPictureFormat);
  if (sel < 0) return;
  // Must come before the selection, or the new type would be stored as the previous one.
  control_.SetPreviousFileType(std::uint32_t(control_.Get(UiProperty::kSaveFileTypeId)));
  control_.SelectSaveTypeAt(std::uint32_t(sel));
}

// ---- Displays --------------------------------------------------------------------------------

std::string FotrixPanelWindow::PopupItem(int slot, long index) const {
  INorvPopupMenu* menu = popup(slot);
  char text[kTextLimit] = {};
  // A missing menu or item gives an empty string. ShowChoiceItem does its own lookup, because from
  // an empty result it could not tell a missing item from one with no text.
  if (menu == nullptr || index < 0 || FAILED(menu->GetItemText(index, text, kTextLimit))) return {};
  return std::string(text, strnlen(text, sizeof text));
}

void FotrixPanelWindow::ShowChoiceItem(int button_id, int slot, long index) {
  INorvPopupMenu* menu = popup(slot);
  char text[kTextLimit] = {};
  // An item the menu lacks leaves the button as it is.
  if (menu == nullptr || index < 0 || FAILED(menu->GetItemText(index, text, kTextLimit))) return;
  SetText(button_id, std::string(text, strnlen(text, sizeof text)));
  Repaint(button_id);
}

void FotrixPanelWindow::ShowSnapMode(int mode) { ShowChoiceItem(kSnapModeChoice, kPopupSnapMode, mode); }
// The flag converts to the item index: false shows item 0 and true shows item 1.
void FotrixPanelWindow::ShowCameraSource(bool on) { ShowChoiceItem(kCameraSourceChoice, kPopupCameraSource, on); }
void FotrixPanelWindow::ShowColourAndNegative(bool colour, bool negative) {
  // For example, no colour with negative gives 1 + 2 = 3, the item that ChooseFromPopup turns back
  // into the same pair.
  ShowChoiceItem(kColourChoice, kPopupColour, (colour ? 0 : 1) + (negative ? 2 : 0));
}
void FotrixPanelWindow::ShowTermination(int termination) {
  ShowChoiceItem(kTerminationChoice, kPopupTermination, termination);
}
// The order is reversed here: item 0 stands for on and item 1 for off.
void FotrixPanelWindow::ShowAutoShow(bool on) { ShowChoiceItem(kShowAfterSnapChoice, kPopupShowAfterSnap, on ? 0 : 1); }
void FotrixPanelWindow::ShowNewWindowOption(bool on) {
  // Off is item 0; on is item 1 or 2, depending on the flag kept by ChooseFromPopup.
  ShowChoiceItem(kNewWindowChoice, kPopupNewWindow, on ? 1 + (new_window_option2_ ? 1 : 0) : 0);
}
void FotrixPanelWindow::ShowAutomaticSnapMode(int mode) {
  ShowChoiceItem(kAutoSnapModeChoice, kPopupAutoSnapMode, mode);
}
void FotrixPanelWindow::ShowPreviewType(int type) { ShowChoiceItem(kPreviewTypeChoice, kPopupPreviewType, type); }

void FotrixPanelWindow::ShowFileTypeOn(int button_id, std::uint32_t type_id) {
  FileTypeCatalog& types = control_.FileTypes();
  std::uint32_t index = 0;
  // An id the catalogue does not know leaves the button's text unchanged.
  if (types.FindByKey(type_id, &index) != 0) return;
  SetText(button_id, FileTypeText(types, index));
  Repaint(button_id);
}

void FotrixPanelWindow::ShowPictureFormat(std::uint32_t type_id) { ShowFileTypeOn(kPictureFormat, type_id); }
void FotrixPanelWindow::ShowTimeLapseFormat(std::uint32_t type_id) { ShowFileTypeOn(kTimeLapseFormat, type_id); }
void FotrixPanelWindow::ShowTimeLapseFileName(const std::string& name) { SetText(kFileName, name); }

void FotrixPanelWindow::ShowIntervalCount(int count) {
  if (INorvControl* box = control(kIntervalCount)) box->SetInt(count);
}

void FotrixPanelWindow::ShowIntervalUnit() {
  TimelapseSchedule& schedule = control_.Schedule();
  std::string text;
  // The unit is held in seconds. Any other value leaves the text empty, which then clears the
  // button.
  switch (schedule.unit()) {
    case 1:
      text = PopupItem(kPopupIntervalUnit, 0);
      // Pictures come no faster than every 15 seconds.
      SetAttribute(kIntervalCount, 16, 15);
      // Raises the stored interval along with the box: 5 seconds becomes 15, and the box is
      // rewritten to match. The longer units keep the count as it is.
      if (schedule.interval() < 15) schedule.SetInterval(15);
      ShowIntervalCount(int(schedule.interval()));
      break;
    case 60:
      text = PopupItem(kPopupIntervalUnit, 1);
      SetAttribute(kIntervalCount, 16, 1);
      break;
    case 3600:
      text = PopupItem(kPopupIntervalUnit, 2);
      SetAttribute(kIntervalCount, 16, 1);
      break;
    default: break;
  }
  SetText(kIntervalUnitChoice, text);
  SetAttribute(kIntervalUnitChoice, ctlkit::kAttrKeepText, 1);
  RepaintNow();
}

void FotrixPanelWindow::ShowRotation(int mode) {
  ShowChoiceItem(kRotationChoice, kPopupRotation, mode);
  // The preview's rotation markers belong to mode 4; every other mode switches them off.
  if (power_preview_ != nullptr) power_preview_->ShowRotationMarkers(mode == 4);
}

void FotrixPanelWindow::ShowProcessFilter(int filter) {
  SetState(kProcessSpeed, filter == 2 ? kDown : 0, kDown);
}

// Brings the whole panel in line with the control's settings by running each display method once
// with the current value.
void FotrixPanelWindow::RefreshFromControl() {
  auto get = [this](UiProperty property) { return int(control_.Get(property)); };
  ShowSnapMode(get(UiProperty::kSnapMode));
  ShowCameraSource(get(UiProperty::kCameraSource) != 0);
  ShowColourAndNegative(get(UiProperty::kColorSource) != 0, get(UiProperty::kNegative) != 0);
  ShowTermination(get(UiProperty::kTermination));
  ShowAutoShow(get(UiProperty::kAutoShow) != 0);
  ShowNewWindowOption(get(UiProperty::kNewWndOpt) != 0);
  ShowAutomaticSnapMode(get(UiProperty::kAutomaticSnapMode));
  ShowPreviewType(get(UiProperty::kPreviewType));
  const auto type_id = std::uint32_t(control_.Get(UiProperty::kSaveFileTypeId));
  ShowPictureFormat(type_id);
  ShowTimeLapseFileName(control_.SaveFileName());
  ShowTimeLapseFormat(type_id);
  ShowIntervalCount(int(control_.Schedule().interval()));
  ShowIntervalUnit();
  ShowBitDepth(get(UiProperty::kImageBitDepth));
  ShowSizeBy(get(UiProperty::kImageWidth), get(UiProperty::kImageHeight));
  ShowBitDepth(get(UiProperty::kImageBitDepth));
  ShowPictureSize(get(UiProperty::kImageWidth), get(UiProperty::kImageHeight));
  ShowRotation(get(UiProperty::kRotateMode));
  // The preview's update flag is held off during the nine colour values below and then put back as
  // it was, so a flag that was already off stays off.
  const bool update = power_preview_ != nullptr && power_preview_->UpdateFlag();
  if (power_preview_ != nullptr) power_preview_->SetUpdateFlag(false);
  ShowSaturation(get(UiProperty::kSaturation));
  ShowBrightness(get(UiProperty::kBrightness));
  ShowContrast(get(UiProperty::kContrast));
  ShowGamma(get(UiProperty::kGamma));
  ShowSharpness(get(UiProperty::kSharpness));
  ShowTint(get(UiProperty::kTint));
  ShowRed(get(UiProperty::kRed));
  ShowGreen(get(UiProperty::kGreen));
  ShowBlue(get(UiProperty::kBlue));
  if (power_preview_ != nullptr) power_preview_->SetUpdateFlag(update);
  ShowProcessFilter(get(UiProperty::kProcessFilter));
  ShowTabLabels();
}

// ---- Commands --------------------------------------------------------------------------------

void FotrixPanelWindow::LaunchHelp() {
  // The names below are appended without a separator, so the folder must end in a backslash.
  const std::string folder = control_.InstallFolder();
  const std::string program = folder + "help\\fhelp.exe";
  const std::string working = folder + "help";
  STARTUPINFOA start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION started{};
  // The help program finds its page by itself; a failed start leaves nothing to clean up.
  if (CreateProcessA(program.c_str(), nullptr, nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, working.c_str(),
                     &start, &started)) {
    // Closing the handles gives up this program's hold on them; the help program keeps running.
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
  }
}

void FotrixPanelWindow::ShowVersionInfo() { control_.ShowVersionInfo(); }

void FotrixPanelWindow::ShowAbout() {
  INorvMessageBox* box = nullptr;
  if (FAILED(CoCreateInstance(CLSID_NorvMessageDialog, nullptr, CLSCTX_INPROC_SERVER, IID_INorvMessageBox,
                              reinterpret_cast<void**>(&box))) ||
      box == nullptr)
    return;
  // The text goes through a "%s" format so that percent signs in the resource are printed as they
  // are.
  box->Printf("%s", ResourceText(109).c_str());
  POINT cursor{};
  GetCursorPos(&cursor);
  long pressed = 0;
  box->Show(cursor.x, cursor.y, ctlkit::kMessageBoxOk, &pressed);
  box->Release();
}

void FotrixPanelWindow::Print() {
  // PreModal and PostModal enclose the printing and must stay paired.
  control_.PreModal();
  control_.PrintPicture();
  control_.PostModal();
}

void FotrixPanelWindow::StopSnapping() {
  control_.StopSnapping();
  // Brings the snap button back, unlocks the navigation buttons and clears snapping_, so later
  // page switches show kSnap again.
  ShowSnap();
}

void FotrixPanelWindow::ChoosePanel() {
  INorvPopupMenu* menu = nullptr;
  if (FAILED(CoCreateInstance(CLSID_NorvPopupMenu, nullptr, CLSCTX_INPROC_SERVER, IID_INorvPopupMenu,
                              reinterpret_cast<void**>(&menu))) ||
      menu == nullptr)
    return;
  const std::string folder = control_.InstallFolder();
  // The name is read back from the menu after the pick, so the list itself need not be kept.
  for (const std::string& name : ListPanelChoices(folder)) menu->AddItem(name.c_str(), -1);
  const int sel = TrackChoice(menu, kPanelName);
  if (sel >= 0) {
    char name[kTextLimit] = {};
    if (SUCCEEDED(menu->GetItemText(sel, name, kTextLimit))) {
      const std::string path = folder + "Panels\\" + name + ".PNL";
      // The name is shown and stored only after the panel has reported exactly S_OK; otherwise the
      // old name stays in both places.
      if (panel_ != nullptr && panel_->SetPanelPath(path.c_str()) == S_OK) {
        ReadTabFormats();
        ShowTabLabels();
        SetText(kPanelName, name);
        control_.StorePanelName(name);
      }
    }
    // The segments and the frame shape are reset after any pick, whether or not the new panel
    // could be loaded.
    EndProgress();
    UpdateFrameRegion();
    // A null window makes Windows redraw all windows on the screen, including what a changed frame
    // shape uncovers.
    InvalidateRect(nullptr, nullptr, TRUE);
  }
  menu->Release();
}

}  // namespace fotrix
