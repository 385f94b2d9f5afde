// Recording stand-ins for the controls and panels of the controls library: a control with an
// id, values and a text that logs what it is told and keeps its state bits, and a panel that
// finds its controls by id.
#pragma once

#include <cstring>
#include <map>
#include <string>

#include "app_fakes.h"
#include "ctlkit/control.h"
#include "mainwindow/show_controls.h"

namespace tellarion::app::test {

// Lets code that drives a panel's controls be tested by what it leaves in plain fields and a
// shared log. A test fills a FakeControl's fields, adds it to a FakePanel, runs the code, then
// reads the fields and the CallLog. Of the control's methods only SetState, SetText and Invalidate
// are logged, so the effect of the others has to be read from the fields. Reference counts are
// kept but free nothing, so whoever made the objects must keep them alive. The show fake at the
// end gives constant answers.
class FakeControl final : public INorvControl {
 public:
  // The log is held as a bare pointer and used without a null check, so it must be valid whenever
  // a logged method runs.
  FakeControl(CallLog* log, std::string name, long control_id) : id(control_id), log_(log), name_(std::move(name)) {}

  long id;
  bool id_readable = true;
  long int_value = 0;
  double double_value = 0.0;
  std::string text;
  // While this is false the colour query fails, so a stored 0 stays distinct from no colour.
  bool has_colour = false;
  std::int32_t colour = 0;
  DWORD state = 0;
  std::string attribute_text;

  bool down() const { return (state & 0x1) != 0; }
  // Bits 0x20 and 0x40 are read as a pair: both set is greyed, 0x40 alone is inert, neither is
  // enabled, and 0x20 alone matches none of the three. State 0x61 is thus down and greyed.
  bool greyed() const { return (state & 0x60) == 0x60; }
  bool inert() const { return (state & 0x60) == 0x40; }
  bool enabled() const { return (state & 0x60) == 0; }

  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  HRESULT SetLink(INorvControl*, long) override { return E_NOTIMPL; }
  // The text arrives as a pointer in an integer and is copied into attribute_text, apart from the
  // text that SetText and GetText use.
  HRESULT SetAttribute(long attribute, LONG_PTR value) override {
    if (attribute != ctlkit::kAttrText) return E_NOTIMPL;
    attribute_text = reinterpret_cast<const char*>(value);
    return S_OK;
  }
  HRESULT GetAttribute(long attribute, void* out) override {
    std::int32_t value = 0;
    if (attribute == ctlkit::kAttrControlId && id_readable) {
      value = std::int32_t(id);
    } else if (attribute == 28 && has_colour) {
      value = colour;
    } else {
      return E_FAIL;
    }
    // Exactly four bytes are written, so a wider variable keeps its remaining bytes; a failing
    // query writes nothing.
    std::memcpy(out, &value, 4);
    return S_OK;
  }
  HRESULT Save(IStorage*) override { return E_NOTIMPL; }
  HRESULT Load(IStorage*) override { return E_NOTIMPL; }
  HRESULT SetRedraw(BOOL) override { return S_OK; }
  HRESULT CreateWindow(HWND, long, long) override { return E_NOTIMPL; }
  HRESULT GetSize(long, SIZE*) override { return E_NOTIMPL; }
  HRESULT SetSize(long, const SIZE*) override { return E_NOTIMPL; }
  HRESULT GetPosition(POINT*) override { return E_NOTIMPL; }
  HRESULT SetPosition(const POINT*) override { return E_NOTIMPL; }
  HRESULT GetRect(RECT*) override { return E_NOTIMPL; }
  HRESULT SetNotify(IUnknown*) override { return S_OK; }
  DWORD GetState() override { return state; }
  // Changes only the bits in mask. From state 0x61, SetState(0, 0x60) logs its numbers in decimal
  // as (0,96) and leaves 0x01.
  HRESULT SetState(DWORD bits, DWORD mask) override {
    log_->Add(name_ + ".SetState(" + std::to_string(bits) + "," + std::to_string(mask) + ")");
    state = (state & ~mask) | (bits & mask);
    return S_OK;
  }
  long GetInt() override { return int_value; }
  HRESULT SetInt(long value) override { return int_value = value, S_OK; }
  HRESULT GetDouble(double* out) override { return *out = double_value, S_OK; }
  HRESULT SetDouble(double value) override { return double_value = value, S_OK; }
  // The size counts the closing zero: the text abc needs 4, and with 3 the call fails without
  // touching the buffer.
  HRESULT GetText(char* buffer, long size) override {
    if (long(text.size()) >= size) return E_FAIL;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return S_OK;
  }
  HRESULT SetText(const char* value) override {
    log_->Add(name_ + ".SetText(" + value + ")");
    text = value;
    return S_OK;
  }
  long GetType() override { return 0; }
  HRESULT Invalidate(const RECT*, BOOL) override { return log_->Add(name_ + ".Invalidate"), S_OK; }
  HRESULT DestroyWindow() override { return S_OK; }
  HRESULT SetPictures(DWORD, long, IUnknown**) override { return E_NOTIMPL; }
  HRESULT Paint(BITMAPINFO*, void*, const RECT*, const POINT*) override { return E_NOTIMPL; }

  int references = 1;

 private:
  CallLog* log_;
  std::string name_;
};

// A panel whose controls are found by their ids (each handed out with a reference).
class FakePanel final : public INorvPanel {
 public:
  // Files the control under the id it has now, so a later change of id is not followed. A second
  // control with the same id replaces the first, and no reference is taken.
  void Add(FakeControl* control) { controls_[control->id] = control; }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_INorvPanel && iid != IID_INorvPanel2) return E_NOINTERFACE;
    *out = static_cast<INorvPanel*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  HRESULT AddControl(INorvControl*, long) override { return E_NOTIMPL; }
  HRESULT PutInWindow(HWND, const char*) override { return E_NOTIMPL; }
  HRESULT ResetControls() override { return E_NOTIMPL; }
  HRESULT SetPanelValue(long, long, void*) override { return E_NOTIMPL; }
  HRESULT GetPanelValue(long, long, void*) override { return E_NOTIMPL; }
  HRESULT Reserved8(long, long, long) override { return E_NOTIMPL; }
  HRESULT RemoveFromWindow() override { return E_NOTIMPL; }
  HRESULT Paint(BITMAPINFO*, void*, const RECT*, const POINT*) override { return E_NOTIMPL; }
  HRESULT SetControlsHidden(INorvControl**, long, INorvControl**, long) override { return E_NOTIMPL; }
  HRESULT GetStringTable(INorvStringTable**) override { return E_NOTIMPL; }
  HRESULT SetPanelPath(const char*) override { return E_NOTIMPL; }
  HRESULT SetFocusControl(INorvControl*) override { return E_NOTIMPL; }
  INorvControl* FindControlByCommand(long) override { return nullptr; }
  // A hit raises the control's own count, so the caller has to release it; a forgotten release
  // shows as a count above the starting 1. An unknown id gives null.
  INorvControl* FindControlById(long id) override {
    auto found = controls_.find(id);
    if (found == controls_.end()) return nullptr;
    found->second->AddRef();
    return found->second;
  }
  HRESULT SetBackground(IPixvertImage*) override { return E_NOTIMPL; }

  int references = 1;

 private:
  std::map<long, FakeControl*> controls_;
};

// The engine's master settings and the depth choice as the show's panel finds them.
class MasterSettingsShow final : public ShowControls {
 public:
  bool IsPlaying() override { return false; }
  void SetPlaying(bool) override {}
  void UserInput(int) override {}
  bool IsManualAdvance() override { return false; }
  void SetManualAdvance(bool) override {}
  void ToggleManualAdvance() override {}
  bool IsInitPending() override { return false; }
  void SetInitCancel(bool) override {}
  bool IsEngineBusy() override { return false; }
  void AbortShow() override {}
  bool IsInPlayMode() override { return false; }
  bool IsEngineStarting() override { return false; }
  void AdjustBalance(double) override {}
  void AdjustVolume(double) override {}
  bool CanPlay() override { return false; }
  void PlayEffectStepThrough(int) override {}
  HRESULT LastResult() override { return S_OK; }
  // The two values differ, so code that mixes up volume and balance gives a visibly wrong result.
  bool MasterSettings(double* volume, double* balance) override {
    *volume = 0.75;
    *balance = 0.25;
    return true;
  }
  int DepthChoice() override { return 2; }
};

}  // namespace tellarion::app::test
