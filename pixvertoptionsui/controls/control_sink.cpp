/*
 * Keeps one control object, with an optional popup menu, and turns the control's notifications
 * into calls on an owner. Events run from the three On methods through Dispatch, which passes the
 * holder along so that one owner can serve many. A panel holder has two interfaces of the same
 * object, its own panel pointer and the inherited control pointer. AddControl puts a child in the
 * panel and also tells the child which panel it is in, which Show needs later. The pointers are
 * plain COM references released by hand, so making something again first releases what was held.
 */
#include "controls/control_sink.h"

#include <array>

#include "object/panel_choice.h"
#include "win/com.h"
#include "win/errors.h"

namespace pixoptions {

// Attributes set on every control of the dialog.
inline constexpr long kAttrSliderMaximum = 15;
inline constexpr long kAttrSliderMinimum = 16;
inline constexpr long kAttrSliderReversed = 55;
inline constexpr long kAttrShownAlpha = 34;

PixOptionsControlSink::~PixOptionsControlSink() { ReleaseControl(); }

HRESULT PixOptionsControlSink::Dispatch(SinkEvent event, INorvControl* control) {
  // A holder whose owner was not set answers as if the event were not handled.
  if (owner_ == nullptr) return E_NOTIMPL;
  return owner_->OnControlEvent(event, *this, control);
}

HRESULT PixOptionsControlSink::OnDown(INorvControl* control) { return Dispatch(SinkEvent::kDown, control); }
HRESULT PixOptionsControlSink::OnTrack(INorvControl* control) { return Dispatch(SinkEvent::kTrack, control); }
HRESULT PixOptionsControlSink::OnClick(INorvControl* control) { return Dispatch(SinkEvent::kClick, control); }

HRESULT PixOptionsControlSink::Create(REFCLSID clsid) {
  // CoCreateInstance overwrites the pointer, so the old reference has to go first. The popup goes
  // with it, so SetPopup must come after the control is made.
  ReleaseControl();
  const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_INorvControl,
                                      reinterpret_cast<void**>(&control_));
  // Success with a null pointer is turned into E_FAIL, so the callers can use control_ without a
  // check once this succeeds.
  if (FAILED(hr) || control_ == nullptr) {
    control_ = nullptr;
    return FAILED(hr) ? hr : E_FAIL;
  }
  return S_OK;
}

HRESULT PixOptionsControlSink::CreateButton() {
  if (HRESULT hr = Create(CLSID_NorvButton); FAILED(hr)) return hr;
  SetText("Text");
  return control_->SetNotify(static_cast<INorvNotify2*>(this));
}

HRESULT PixOptionsControlSink::CreateSlider() {
  if (HRESULT hr = Create(CLSID_NorvSlider); FAILED(hr)) return hr;
  control_->SetAttribute(kAttrSliderMaximum, 100);
  control_->SetAttribute(kAttrSliderMinimum, 0);
  control_->SetAttribute(kAttrSliderReversed, 0);
  control_->SetInt(50);
  SetText("Text");
  return control_->SetNotify(static_cast<INorvNotify2*>(this));
}

HRESULT PixOptionsControlSink::CreateLabel() {
  if (HRESULT hr = Create(CLSID_NorvLabel); FAILED(hr)) return hr;
  SetText("Text");
  return control_->SetNotify(static_cast<INorvNotify2*>(this));
}

HRESULT PixOptionsControlSink::CreateDigitBox() {
  if (HRESULT hr = Create(CLSID_NorvDigitBox); FAILED(hr)) return hr;
  control_->SetAttribute(kAttrSliderMaximum, 100);
  control_->SetAttribute(kAttrSliderMinimum, 0);
  control_->SetInt(50);
  SetText("Text");
  return control_->SetNotify(static_cast<INorvNotify2*>(this));
}

void PixOptionsControlSink::ReleaseControl() {
  if (control_ != nullptr) {
    // Something else, such as a panel, may still hold a reference and keep the control alive after
    // Release; with its sink cleared it cannot call a holder that is gone.
    control_->SetNotify(nullptr);
    control_->Release();
    control_ = nullptr;
  }
  if (popup_ != nullptr) {
    popup_->Release();
    popup_ = nullptr;
  }
}

HRESULT PixOptionsControlSink::SetPopup(bool on) {
  // Turning the popup on a second time drops the old menu and makes a new one, so whatever was put
  // in the old one must be put in again.
  if (popup_ != nullptr) {
    popup_->Release();
    popup_ = nullptr;
  }
  if (!on) return S_OK;
  const HRESULT hr = CoCreateInstance(CLSID_NorvPopupMenu, nullptr, CLSCTX_INPROC_SERVER, IID_INorvPopup,
                                      reinterpret_cast<void**>(&popup_));
  if (FAILED(hr)) popup_ = nullptr;
  return hr;
}

HRESULT PixOptionsControlSink::TrackPopup(long* index) {
  // Set before the checks, so that each failing return leaves -1 behind.
  if (index != nullptr) *index = -1;
  if (popup_ == nullptr || control_ == nullptr) return E_FAIL;
  SIZE menu{};
  popup_->GetAttribute(ctlkit::kPopupAttrSize, &menu);
  RECT rect{};
  control_->GetRect(&rect);
  long chosen = -1;
  // The x passed is the control's middle plus half the menu's width. A control from 100 to 180
  // across and 40 to 60 down, with a menu 50 wide, gives x = 100 + 40 + 25 = 165 and y = 50.
  const HRESULT hr = popup_->Track(rect.left + (rect.right - rect.left) / 2 + menu.cx / 2,
                                   rect.top + (rect.bottom - rect.top) / 2, &chosen);
  // A negative choice fails even when Track succeeded, so a success here means that an item was
  // chosen.
  if (FAILED(hr) || chosen < 0) return E_FAIL;
  if (index != nullptr) *index = chosen;
  return hr;
}

void PixOptionsControlSink::Show(bool on) {
  // Needs the panel set by AddControl. Without it nothing changes, and shown_ keeps its old value.
  if (panel_ == nullptr || control_ == nullptr || panel_->panel_interface() == nullptr) return;
  control_->SetAttribute(kAttrShownAlpha, on ? 255 : 0);
  INorvControl* list[1] = {control_};
  // The first list names the controls to show and the second those to hide; this control goes into
  // one of them and the other stays empty.
  if (on)
    panel_->panel_interface()->SetControlsHidden(list, 1, nullptr, 0);
  else
    panel_->panel_interface()->SetControlsHidden(nullptr, 0, list, 1);
  shown_ = on;
}

HRESULT PixOptionsControlSink::SetText(const char* text) {
  if (control_ == nullptr) return E_FAIL;
  return control_->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>(text));
}

std::string PixOptionsControlSink::Text() const {
  if (control_ == nullptr) return {};
  std::array<char, 512> text{};
  // Labels and buttons keep their text as attribute 21 only; text boxes answer GetText.
  if (FAILED(control_->GetText(text.data(), static_cast<long>(text.size()))) &&
      FAILED(control_->GetAttribute(ctlkit::kAttrText, text.data())))
    return {};
  // Ends the text whatever the control wrote, which limits the result to 511 characters.
  text.back() = '\0';
  return text.data();
}

HRESULT PixOptionsControlSink::SetAttribute(long id, LONG_PTR value) {
  return control_ != nullptr ? control_->SetAttribute(id, value) : E_FAIL;
}

HRESULT PixOptionsControlSink::SetState(DWORD bits, DWORD mask) {
  return control_ != nullptr ? control_->SetState(bits, mask) : E_FAIL;
}

DWORD PixOptionsControlSink::State() const { return control_ != nullptr ? control_->GetState() : 0; }

// Without a control the answer is 0, which a caller cannot tell from a real value of 0.
long PixOptionsControlSink::GetInt() const { return control_ != nullptr ? control_->GetInt() : 0; }

HRESULT PixOptionsControlSink::SetInt(long value) {
  return control_ != nullptr ? control_->SetInt(value) : E_FAIL;
}

HRESULT PixOptionsControlSink::GetRect(RECT* rect) const {
  return control_ != nullptr ? control_->GetRect(rect) : E_FAIL;
}

HRESULT PixOptionsControlSink::LinkBothWays(PixOptionsControlSink& other, long cookie) {
  // Both holders need a control before either is linked, so an empty one does not leave a one-way
  // link.
  if (control_ == nullptr || other.control_ == nullptr) return E_FAIL;
  control_->SetLink(other.control_, cookie);
  return other.control_->SetLink(control_, cookie);
}

// Runs before the base destructor, whose own ReleaseControl then finds the pointers already null.
PixOptionsPanelHolder::~PixOptionsPanelHolder() { ReleasePanel(); }

HRESULT PixOptionsPanelHolder::CreatePanel() {
  ReleasePanel();
  HRESULT hr = CoCreateInstance(CLSID_NorvPanel, nullptr, CLSCTX_INPROC_SERVER, IID_INorvPanel,
                                reinterpret_cast<void**>(&own_panel_));
  if (FAILED(hr) || own_panel_ == nullptr) {
    own_panel_ = nullptr;
    return FAILED(hr) ? hr : E_FAIL;
  }
  // The query adds a second reference to the same object. ReleaseControl gives this one back and
  // ReleasePanel gives back the one from CoCreateInstance.
  hr = own_panel_->QueryInterface(IID_INorvControl, reinterpret_cast<void**>(&control_));
  if (FAILED(hr) || control_ == nullptr) {
    // Cleared first because ReleasePanel calls ReleaseControl, which would use whatever pointer is
    // left here.
    control_ = nullptr;
    ReleasePanel();
    return E_FAIL;
  }
  control_->SetNotify(static_cast<INorvNotify2*>(this));
  return S_OK;
}

void PixOptionsPanelHolder::ReleasePanel() {
  ReleaseControl();
  if (own_panel_ != nullptr) {
    own_panel_->Release();
    own_panel_ = nullptr;
  }
}

void PixOptionsPanelHolder::AddControl(PixOptionsControlSink& child) {
  if (own_panel_ == nullptr || child.control() == nullptr) return;
  own_panel_->AddControl(child.control(), 0);
  // The child keeps a plain pointer, so this holder must outlive the child's use of Show.
  child.set_panel(this);
}

HRESULT PixOptionsPanelHolder::SetSize(LONG width, LONG height) {
  if (control_ == nullptr) return E_FAIL;
  const SIZE size{width, height};
  return control_->SetSize(ctlkit::kSizePreferred, &size);
}

HRESULT PixOptionsPanelHolder::SetSubPanelPath(const std::string& path, int n) {
  if (own_panel_ == nullptr) return E_FAIL;
  return own_panel_->SetPanelPath(SiblingPanelPath(path, n).c_str());
}

}  // namespace pixoptions
