// The colour chooser: its construction, the panel built on the first Select, and what its
// controls' events do.
#include <array>
#include <cstdint>
#include <new>

#include "colour/norv_color_selection.h"
#include "ctlkit/classes.h"
#include "edit/norv_digit_box.h"
#include "label/norv_label.h"
#include "slider/norv_slider.h"
#include "win/user.h"

namespace ctlkit {
namespace {

constexpr std::array<const char*, 3> kModeNames = {"RGB", "HSV", "YUV"};
constexpr long kComponentMaximum = 255;

HRESULT MakeControl(REFCLSID clsid, ComRef<INorvControl>& out) {
  const HRESULT made = CreateObjectByClass(clsid, IID_INorvControl, out.put_void());
  return SUCCEEDED(made) && !out ? E_FAIL : made;
}

LONG_PTR Text(const char* text) { return reinterpret_cast<LONG_PTR>(text); }

long CommandOf(INorvControl* control) {
  std::int32_t command = 0;
  control->GetAttribute(kAttrCommandId, &command);
  return command;
}

// The chooser is held for the length of an event: a close that destroys the host's window may
// end the host's last reference to it.
ComRef<INorvColorSelection> Hold(NorvColorSelection& chooser) {
  chooser.AddRef();
  return ComRef<INorvColorSelection>(&chooser);
}

}  // namespace

HRESULT ColorSelectionSink::OnTrack(INorvControl* control) {
  if (control == nullptr) return E_FAIL;
  if (chooser_ == nullptr) return S_OK;
  const ComRef<INorvColorSelection> held = Hold(*chooser_);
  return chooser_->Tracked(control);
}

HRESULT ColorSelectionSink::OnClick(INorvControl* control) {
  if (control == nullptr) return E_FAIL;
  if (chooser_ == nullptr) return S_OK;
  const ComRef<INorvColorSelection> held = Hold(*chooser_);
  return chooser_->Clicked(control);
}

NorvColorSelection::NorvColorSelection(IUnknown* outer, HRESULT* hr) : ComUtilsObject(outer, hr) {
  if (hr != nullptr && FAILED(*hr)) return;
  sink_ = new (std::nothrow) ColorSelectionSink(this);
  if (sink_ == nullptr) {
    if (hr != nullptr) *hr = E_OUTOFMEMORY;
    return;
  }
  // Without its menu the chooser still edits colours; the mode button then does nothing.
  if (SUCCEEDED(CreateObjectByClass(CLSID_NorvPopupMenu, IID_INorvPopupMenu, mode_menu_.put_void())) && mode_menu_) {
    for (const char* name : kModeNames) mode_menu_->AddItem(name, -1);
  } else {
    mode_menu_.reset();
  }
  // Without the picture library the chooser has no swatch.
  swatch_ = MakeSwatchPicture(colour_).release();
}

ComUtilsObject* NorvColorSelection::CreateObject(IUnknown* outer, HRESULT* hr) {
  ComUtilsObject* made = new (std::nothrow) NorvColorSelection(outer, hr);
  if (made == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
  return made;
}

NorvColorSelection::~NorvColorSelection() {
  // The panel may outlive the chooser in its host window: its label stops reading the swatch
  // field and its controls' sink stops reaching here.
  if (swatch_label_) swatch_label_->SetPictures(kLabelPicture, 0, nullptr);
  if (sink_ != nullptr) sink_->Detach();
  panel_.reset();
  mode_button_.reset();
  mode_menu_.reset();
  swatch_label_.reset();
  if (swatch_ != nullptr) swatch_->Release();
  if (sink_ != nullptr) sink_->Release();
}

HRESULT NorvColorSelection::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_INorvColorSelection) return ComUtilsGetInterface(static_cast<INorvColorSelection*>(this), ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
}

HRESULT NorvColorSelection::Select(HWND window, const char* panel_file) {
  if (!panel_) BuildChooser();
  if (!panel_) return S_OK;
  const HRESULT put = panel_->PutInWindow(window, panel_file);
  if (SUCCEEDED(put)) window_ = window;
  return put;
}

void NorvColorSelection::Listen(INorvControl& control) {
  // The control keeps the reference its query of the sink takes.
  control.SetNotify(static_cast<INorvNotify*>(sink_));
}

void NorvColorSelection::BuildChooser() {
  panel_.reset();
  if (FAILED(CreateObjectByClass(CLSID_NorvPanel, IID_INorvPanel, panel_.put_void())) || !panel_) {
    panel_.reset();
    return;
  }
  if (FAILED(BuildControls())) {
    if (swatch_label_) swatch_label_->SetPictures(kLabelPicture, 0, nullptr);
    swatch_label_.reset();
    mode_button_.reset();
    panel_.reset();
  }
}

HRESULT NorvColorSelection::BuildControls() {
  constexpr long kLayoutFlags = 1;
  auto add = [this](ComRef<INorvControl>& control) { return panel_->AddControl(control.get(), kLayoutFlags); };

  ComRef<INorvControl> close;
  if (const HRESULT made = MakeControl(CLSID_NorvButton, close); FAILED(made)) return made;
  close->SetAttribute(kAttrCommandId, kChooserClose);
  Listen(*close.get());
  if (const HRESULT added = add(close); FAILED(added)) return added;

  ComRef<INorvControl> title;
  if (const HRESULT made = MakeControl(CLSID_NorvLabel, title); FAILED(made)) return made;
  title->SetAttribute(kAttrText, Text("Color Selection"));
  if (const HRESULT added = add(title); FAILED(added)) return added;

  for (const long slider_command : {kChooserRedSlider, kChooserGreenSlider, kChooserBlueSlider}) {
    ComRef<INorvControl> slider;
    if (const HRESULT made = MakeControl(CLSID_NorvSlider, slider); FAILED(made)) return made;
    slider->SetAttribute(kAttrMaximum, kComponentMaximum);
    slider->SetAttribute(kAttrMinimum, 0);
    Listen(*slider.get());
    slider->SetAttribute(kAttrCommandId, slider_command);
    if (const HRESULT added = add(slider); FAILED(added)) return added;

    // The digit box has no sink of its own: its changes reach the chooser through the slider.
    ComRef<INorvControl> digits;
    if (const HRESULT made = MakeControl(CLSID_NorvDigitBox, digits); FAILED(made)) return made;
    digits->SetAttribute(kAttrDigitMaximum, kComponentMaximum);
    digits->SetAttribute(kAttrDigitMinimum, 0);
    digits->SetAttribute(kAttrCommandId, slider_command + 1);
    if (const HRESULT added = add(digits); FAILED(added)) return added;

    constexpr long kFollowValue = 5;
    digits->SetLink(slider.get(), kFollowValue);
    slider->SetLink(digits.get(), kFollowValue);
  }

  if (const HRESULT made = MakeControl(CLSID_NorvLabel, swatch_label_); FAILED(made)) return made;
  swatch_label_->SetAttribute(kAttrCommandId, kChooserSwatch);
  // The label keeps the field's address: a rebuilt swatch shows without another call.
  if (swatch_ != nullptr) swatch_label_->SetPictures(kLabelPicture, 1, &swatch_);
  if (const HRESULT added = add(swatch_label_); FAILED(added)) return added;

  if (const HRESULT made = MakeControl(CLSID_NorvButton, mode_button_); FAILED(made)) return made;
  if (const HRESULT added = add(mode_button_); FAILED(added)) return added;
  mode_button_->SetAttribute(kAttrText, Text(kModeNames[0]));
  mode_button_->SetAttribute(kAttrCommandId, kChooserMode);
  mode_button_->SetAttribute(kAttrKeepText, 1);
  Listen(*mode_button_.get());
  return S_OK;
}

HRESULT NorvColorSelection::Tracked(INorvControl* control) {
  const long command = CommandOf(control);
  if (command < kChooserRedSlider || command > kChooserBlueDigits) return S_OK;
  colour_ = WithComponent(colour_, command, control->GetInt());
  RebuildSwatch();
  return S_OK;
}

HRESULT NorvColorSelection::Clicked(INorvControl* control) {
  const long command = CommandOf(control);
  if (command == kChooserClose) {
    // The panel stays with the chooser; the window given to Select goes.
    HWND window = window_;
    window_ = nullptr;
    if (window != nullptr && IsWindow(window)) ::DestroyWindow(window);
  } else if (command == kChooserMode) {
    ChooseMode();
  } else {
    return Tracked(control);
  }
  return S_OK;
}

void NorvColorSelection::ChooseMode() {
  if (!mode_menu_) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  long chosen = -1;
  if (mode_menu_->Track(cursor.x, cursor.y, &chosen) != S_OK) return;
  if (chosen < 0 || chosen >= long(kModeNames.size())) return;
  mode_ = chosen;
  if (mode_button_) mode_button_->SetAttribute(kAttrText, Text(kModeNames[std::size_t(chosen)]));
}

void NorvColorSelection::RebuildSwatch() {
  // The new picture is in the field before the old one is released: the label never reads a
  // released picture.
  IUnknown* old = swatch_;
  swatch_ = MakeSwatchPicture(colour_).release();
  if (old != nullptr) old->Release();
  if (!swatch_label_) return;
  if (swatch_ == nullptr) {
    swatch_label_->SetPictures(kLabelPicture, 0, nullptr);
  } else if (old == nullptr) {
    swatch_label_->SetPictures(kLabelPicture, 1, &swatch_);
  } else {
    swatch_label_->Invalidate(nullptr, FALSE);
  }
}

}  // namespace ctlkit
