// Building the capture UI's controls. The order in which they are added to the panel is the order
// in which the panel file stores them, and so part of the file's contract.
#include <cstdio>

#include "ctlkit/popup.h"
#include "capture/time_of_day.h"
#include "ui/panel_window.h"
#include "win/com.h"

namespace fotrix {
namespace {

using namespace ui;

constexpr long kAttrToggle = 13;
constexpr long kAttrMaximum = 15;
constexpr long kAttrMinimum = 16;
constexpr long kAttrRadio = 22;
constexpr long kLinkRing = 1;
constexpr long kLinkValue = 5;

// S_OK is asked for exactly, so another success code counts as failure. out is cleared first, so a
// failed creation leaves null rather than a stale pointer, which AddChoice relies on after
// releasing the old popup.
template <class T>
bool Create(REFCLSID clsid, REFIID iid, T** out) {
  *out = nullptr;
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(out)) == S_OK &&
         *out != nullptr;
}

}  // namespace

std::string FotrixPanelWindow::ResourceText(unsigned id) const {
  ResourceLibrary* resources = control_.Resources();
  const char* text = resources != nullptr ? resources->LoadText(id) : nullptr;
  // A missing library or string becomes an empty text, since a std::string must not be built from
  // null.
  return text != nullptr ? text : "";
}

// Fills slot id, which owns one reference to its control. The new control is created before the
// old one goes, so a failure leaves the slot as it was. id is used as an index unchecked and must
// be below kControlSlots.
bool FotrixPanelWindow::MakeControl(REFCLSID clsid, int id) {
  INorvControl* made = nullptr;
  if (!Create(clsid, IID_INorvControl, &made)) return false;
  if (controls_[std::size_t(id)] != nullptr) {
    // Other holders may keep the old control alive past this Release, so it is cut off from the
    // sink first.
    controls_[std::size_t(id)]->SetNotify(nullptr);
    controls_[std::size_t(id)]->Release();
  }
  controls_[std::size_t(id)] = made;
  return true;
}

bool FotrixPanelWindow::AddButton(const char* text, int id, bool disabled, bool toggle, bool show_text, bool down) {
  if (!MakeControl(CLSID_NorvButton, id)) return false;
  INorvControl* button = controls_[std::size_t(id)];
  if (down) button->SetState(ctlkit::kStateOn, ctlkit::kStateOn);
  if (show_text) button->SetAttribute(ctlkit::kAttrKeepText, 1);
  button->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>(text));
  if (FAILED(button->SetNotify(static_cast<INorvNotify*>(&sink_)))) return false;
  if (FAILED(panel_->AddControl(button, 0))) return false;
  if (FAILED(button->SetAttribute(ctlkit::kAttrControlId, id))) return false;
  if (disabled && FAILED(button->SetState(0x60, 0x60))) return false;
  button->SetAttribute(kAttrToggle, toggle ? 1 : 0);
  return true;
}

bool FotrixPanelWindow::AddLabel(int id) {
  if (!MakeControl(CLSID_NorvLabel, id)) return false;
  INorvControl* label = controls_[std::size_t(id)];
  label->SetAttribute(ctlkit::kAttrControlId, id);
  if (id == kStatusViewLabel || id == kPowerPreviewLabel) label->SetAttribute(ctlkit::kAttrKeepText, 1);
  label->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>(""));
  // Labels report too: a press on one drags the window, a move over a tab row shows its value.
  label->SetNotify(static_cast<INorvNotify*>(&sink_));
  return SUCCEEDED(panel_->AddControl(label, 0));
}

bool FotrixPanelWindow::AddTextBox(int id, const char* text) {
  if (!MakeControl(CLSID_NorvEditStringBox, id)) return false;
  INorvControl* box = controls_[std::size_t(id)];
  box->SetAttribute(ctlkit::kAttrControlId, id);
  if (text != nullptr) box->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>(text));
  box->SetNotify(static_cast<INorvNotify*>(&sink_));
  // A text box the panel does not take is left out of the panel.
  panel_->AddControl(box, 0);
  return true;
}

// A box_id of -1 makes a slider without a box. Otherwise the box is made or, if its slot is
// filled, reused; it gets the slider's limits and joins the panel before the slider, which is part
// of the stored order.
bool FotrixPanelWindow::AddSlider(int slider_id, int minimum, int maximum, int box_id) {
  INorvControl* box = nullptr;
  if (box_id >= 0) {
    if (controls_[std::size_t(box_id)] == nullptr && !MakeControl(CLSID_NorvDigitBox, box_id)) return false;
    box = controls_[std::size_t(box_id)];
    box->SetNotify(static_cast<INorvNotify*>(&sink_));
    box->SetAttribute(ctlkit::kAttrControlId, box_id);
    box->SetAttribute(kAttrMinimum, minimum);
    box->SetAttribute(kAttrMaximum, maximum);
  }
  if (!MakeControl(CLSID_NorvSlider, slider_id)) return false;
  INorvControl* slider = controls_[std::size_t(slider_id)];
  slider->SetNotify(static_cast<INorvNotify*>(&sink_));
  slider->SetAttribute(ctlkit::kAttrControlId, slider_id);
  slider->SetAttribute(kAttrMinimum, minimum);
  slider->SetAttribute(kAttrMaximum, maximum);
  if (box != nullptr) {
    slider->SetLink(box, kLinkValue);
    box->SetLink(slider, kLinkValue);
    if (FAILED(panel_->AddControl(box, 0))) return false;
  }
  return SUCCEEDED(panel_->AddControl(slider, 0));
}

// Makes one drop-down choice: a popup in its slot, a button at id and its label at id + 1, as 67
// and 68 for the picture size. Items are numbered in the order of strings, and handlers such as
// ChoosePictureSize index their tables by that number, so reordering strings changes what a choice
// does.
bool FotrixPanelWindow::AddChoice(int id, std::initializer_list<unsigned> strings, int popup_slot) {
  INorvPopupMenu*& popup = popups_[std::size_t(popup_slot)];
  if (popup != nullptr) popup->Release();
  if (!Create(CLSID_NorvPopupMenu, IID_INorvPopupMenu, &popup)) return false;
  for (unsigned string : strings) popup->AddItem(ResourceText(string).c_str(), -1);
  return AddButton("pChoices", id, false, false, true) && AddLabel(id + 1);
}

// Makes the popup alone; the caller adds button and label. Item i is entry i of the file type
// catalog, so the two numberings agree. An item too long for the buffer is cut at 299 characters.
bool FotrixPanelWindow::AddPictureFormatPopup(int popup_slot) {
  INorvPopupMenu*& popup = popups_[std::size_t(popup_slot)];
  if (popup != nullptr) popup->Release();
  if (!Create(CLSID_NorvPopupMenu, IID_INorvPopupMenu, &popup)) return false;
  FileTypeCatalog& types = control_.FileTypes();
  for (std::uint32_t i = 0; i < types.Count(); ++i) {
    char item[300];
    std::snprintf(item, sizeof item, "%s (%s)", types.GetName(i).c_str(), types.GetExt(i).c_str());
    popup->AddItem(item, -1);
  }
  return true;
}

// Adds the controls in the stored order, which is not the order of ids: kAbout, 12, comes after
// kFileName, 125. A checked step that fails ends the build with the earlier controls still in
// their slots; where a result is ignored, the build goes on.
bool FotrixPanelWindow::BuildControls() {
  // 1-3: the main row's commands and the page buttons.
  if (!AddButton("Quit", kQuit) || !AddButton("Minimize", kMinimize) || !AddButton("Restore", kRestore) ||
      !AddButton("Snap", kSnap))
    return false;
  if (!AddButton("Save", kSave, true) || !AddButton("Print", kPrint, true) || !AddButton("Email", kEmail, true))
    return false;
  if (!AddButton("Help", kHelp) || !AddButton("Preview", kPreview, false, true) ||
      !AddButton("adjust", kAdjust, false, true) || !AddButton("setup", kSetup, false, true))
    return false;
  // 4-5: the status text and ten progress segments.
  if (!AddLabel(kStatusText)) return false;
  // Ten of the eleven segments; the last, kOneMore, is added much later and has to keep that
  // place. The space flag in the text leaves a blank where a sign would go: i = 3 gives "I 3".
  for (int i = 0; i < 10; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "I% d", i);
    if (!AddButton(text, kFirstSegment + i)) return false;
    SetState(kFirstSegment + i, 0x40, 0x40);
    SetAttribute(kFirstSegment + i, ctlkit::kAttrKeepText, 1);
  }
  // 6: Snap counts its release wherever the pointer is; the page buttons form a ring.
  SetAttribute(kSnap, ctlkit::kAttrTrackMouse, 0);
  for (int id : {kPreview, kAdjust, kSetup}) SetAttribute(id, kAttrRadio, 1);
  // Preview leads to adjust, adjust to setup and setup back to preview. The pointers need no test,
  // as a failed AddButton has already returned.
  control(kPreview)->SetLink(control(kAdjust), kLinkRing);
  control(kAdjust)->SetLink(control(kSetup), kLinkRing);
  control(kSetup)->SetLink(control(kPreview), kLinkRing);
  // 7-8: labels, the tab value box and its first partner.
  for (int id : {kMainPicture, kVideoHot, kBatteryLow, kStatusViewLabel, kPowerPreviewLabel})
    if (!AddLabel(id)) return false;
  // Slot 0 holds a slider that brings the value box into being; SelectTab and OnAdjustDown later
  // link the tabs' own sliders to that box.
  if (!AddSlider(0, -50, 50, kTabValueBox)) return false;
  // 9: the tab labels, in a ring (failures ignored).
  for (int tab = kFirstTab; tab <= kLastTab; tab += 2) AddLabel(tab);
  // Tab 44 starts as the selected one, and its label is put down below to match. With 0 here the
  // arrow keys and presses on tab labels would do nothing.
  current_tab_ = kFirstTab;
  for (int tab = kFirstTab; tab <= kLastTab; tab += 2) {
    const int next = tab == kLastTab ? kFirstTab : tab + 2;
    if (control(tab) != nullptr && control(next) != nullptr) control(tab)->SetLink(control(next), kLinkRing);
  }
  SetState(kFirstTab, ctlkit::kStateOn, ctlkit::kStateOn);
  // 10-12: the adjust page's commands and choices.
  if (!AddButton("AdjustProcess", kAdjustProcess, true) || !AddButton("AdjustReset", kAdjustReset) ||
      !AddButton("AdjustCrop", kAdjustCrop, true, true) || !AddButton("AdjustZoom", kAdjustZoom, true, true))
    return false;
  // Eight strings, numbered 0 to 7: the first seven match kSizes in panel_adjust.cpp and the
  // eighth is its custom entry. The four depths match kDepths in the same way.
  if (!AddChoice(kPictureSizeChoice, {65, 66, 67, 68, 69, 70, 71, 72}, kPopupPictureSize) ||
      !AddChoice(kBitDepthChoice, {73, 74, 75, 76}, kPopupBitDepth))
    return false;
  if (!AddButton("Process Speed", kProcessSpeed) || !AddLabel(kProcessSpeed + 1)) return false;
  SetAttribute(kProcessSpeed, kAttrToggle, 1);
  // 13: the setup page's choices (failures ignored).
  AddChoice(kAutoSnapModeChoice, {62, 63, 64, 80, 82}, kPopupAutoSnapMode);
  AddChoice(kCameraSourceChoice, {43, 44}, kPopupCameraSource);
  AddChoice(kSnapModeChoice, {38, 39, 40, 41}, kPopupSnapMode);
  AddChoice(kColourChoice, {46, 47, 48, 49}, kPopupColour);
  AddChoice(kTerminationChoice, {55, 56, 57}, kPopupTermination);
  AddChoice(kNewWindowChoice, {51, 52, 53}, kPopupNewWindow);
  AddChoice(kShowAfterSnapChoice, {59, 60}, kPopupShowAfterSnap);
  // The colour choice starts with the same two strings the other way round, so item 0 is string 47
  // here and string 46 there.
  AddChoice(kPreviewTypeChoice, {47, 46}, kPopupPreviewType);
  // 14-15: the picture format and the set-up commands.
  if (!AddPictureFormatPopup(kPopupPictureFormat)) return false;
  if (!AddButton("Picture Format", kPictureFormat) || !AddLabel(kPictureFormat + 1)) return false;
  if (!AddButton("SetupLoad", kSetupLoad) || !AddButton("SetupSave", kSetupSave) ||
      !AddButton("TimeLapse", kTimeLapse))
    return false;
  // 16-21: the time-lapse page.
  if (!MakeControl(CLSID_NorvDigitBox, kIntervalCount)) return false;
  {
    INorvControl* box = control(kIntervalCount);
    // This digit box has no slider, so AddSlider cannot set it up. It starts at the schedule's
    // interval and is limited to 1 to 10000.
    box->SetInt(long(control_.Schedule().interval()));
    box->SetAttribute(kAttrMinimum, 1);
    box->SetAttribute(kAttrMaximum, 10000);
    box->SetAttribute(ctlkit::kAttrControlId, kIntervalCount);
    panel_->AddControl(box, 0);
    box->SetNotify(static_cast<INorvNotify*>(&sink_));
  }
  if (!AddChoice(kIntervalUnitChoice, {83, 84, 85}, kPopupIntervalUnit)) return false;
  ShowIntervalUnit();
  if (!AddLabel(106)) return false;
  const std::uint32_t days = control_.Schedule().days();
  static constexpr const char* kDayNames[] = {"TimeLapseSun", "TimeLapseMon", "TimeLapseTue", "TimeLapseWen",
                                              "TimeLapseThu", "TimeLapseFri", "TimeLapseSat"};
  // Bit d of the mask is day d, with Sunday as bit 0, and the ids follow it: a mask of 0x3E puts
  // Monday to Friday, 108 to 112, down. Monday is added first and Sunday, 107, last, and the
  // stored order depends on that.
  for (int day : {1, 2, 3, 4, 5, 6, 0})
    if (!AddButton(kDayNames[day], kSunday + day, false, true, false, ((days >> day) & 1u) != 0)) return false;
  if (!AddLabel(114) || !AddLabel(116) || !AddButton("TimeLapseAllDay", kAllDay) ||
      !AddButton("TimeLapseSpecific", kSpecificTimes))
    return false;
  SetAttribute(kAllDay, kAttrRadio, 1);
  SetAttribute(kSpecificTimes, kAttrRadio, 1);
  control(kAllDay)->SetLink(control(kSpecificTimes), kLinkRing);
  control(kSpecificTimes)->SetLink(control(kAllDay), kLinkRing);
  // No daily period in the schedule means all day. One of the two linked radio buttons starts down
  // accordingly, and the flag is used again for the time boxes.
  const bool all_day = !control_.Schedule().daily_period();
  SetState(all_day ? kAllDay : kSpecificTimes, ctlkit::kStateOn, ctlkit::kStateOn);
  if (!AddLabel(118) || !AddLabel(120)) return false;
  {
    INorvPopupMenu*& second = popups_[kPopupSecondFormat];
    Create(CLSID_NorvPopupMenu, IID_INorvPopupMenu, &second);
  }
  if (!AddButton("TLFileOpt", kTimeLapseFormat) || !AddLabel(123) || !AddLabel(124)) return false;
  if (!AddTextBox(kFileName, "")) return false;
  SetText(kFileName, control_.SaveFileName());
  // 22-26: the status graphic, About, SnapStop, the colour sliders and the sound controls.
  if (!AddButton("Status Graphic", kStatusGraphic) || !AddButton("About", kAbout) ||
      !AddButton("SnapStop", kSnapStop))
    return false;
  // Nine sliders, 45 to 61, without boxes of their own: they share the one value box, which
  // SelectTab links to the slider of the chosen tab.
  for (int slider = kFirstTab + 1; slider <= kLastTab + 1; slider += 2)
    if (!AddSlider(slider, -50, 50, -1)) return false;
  // The mixer button may fail without ending the build, unlike the volume slider and the audio
  // button after it.
  if (AddButton("Mixer", kMixer)) SetText(kMixer, ResourceText(115));
  if (!AddSlider(kVolume, 0, 255, -1)) return false;
  SetText(kVolume, ResourceText(116));
  control(kVolume)->SetInt(control_.WaveOutVolume());
  if (!AddButton("Audio On", kAudioOn, false, true)) return false;
  SetText(kAudioOn, ResourceText(117));
  // 27-29: the panel's name, labels and the eleventh segment.
  if (!AddButton("", kPanelName, false, false, true)) return false;
  SetText(kPanelName, control_.PanelName());
  for (int id : {99, 38, 39, 40})
    if (!AddLabel(id)) return false;
  if (!AddButton("One More", kOneMore)) return false;
  SetState(kOneMore, 0x40, 0x40);
  SetAttribute(kOneMore, ctlkit::kAttrKeepText, 1);
  // 30-34: the schedule's times, the mini page, rotation, the pad and the tab indicators.
  if (!AddTextBox(kFromTime, "From") || !AddTextBox(kToTime, "To")) return false;
  SetText(kFromTime, FormatTime(control_.Schedule().start()));
  SetText(kToTime, FormatTime(control_.Schedule().stop()));
  // With an all-day schedule the two times do not apply, so both boxes get the bits AddButton sets
  // for a disabled button.
  if (all_day) {
    SetState(kFromTime, 0x60, 0x60);
    SetState(kToTime, 0x60, 0x60);
  }
  if (!AddButton("Min", kMin) || !AddButton("Max", kMax) || !AddButton("Close", kClose)) return false;
  if (!AddChoice(kRotationChoice, {370, 371, 372, 373, 374}, kPopupRotation)) return false;
  if (!AddButton("OPENSNAPPAD", kOpenSnapPad)) return false;
  // Steps of two give 135 to 151 for the nine tabs and then 153, the hover indicator; the even ids
  // between them get no control here.
  for (int id = kFirstTabIndicator; id <= kHoverIndicator; id += 2) AddLabel(id);
  return true;
}

}  // namespace fotrix
