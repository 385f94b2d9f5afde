// The holder of one control of the dialog, which is also that control's event sink, and the
// holder of one panel. Holders are members of their owners, never made on the heap: their
// count starts at 1 and the controls' references never end them. A control class that cannot
// be made leaves its holder empty, and every call through an empty holder is skipped.
#pragma once

#include <string>

#include "ctlkit/control.h"
#include "ctlkit/notify_sink.h"
#include "ctlkit/popup.h"

namespace pixoptions {

class PixOptionsPanelHolder;
class PixOptionsControlSink;

// What a holder does with the events it hears; each owner switches on the holder's role.
enum class SinkRole {
  kNone,
  kQualitySlider,
  kQualityNumber,
  kCompressionButton,
  kDepthButton,
  kNamingToggle,
  kDialogButton,
  kZoomButton,
  kColourSpaceButton,
  kColourChoice,
  kColourReset,
  kComponentSlider,
};

enum class SinkEvent { kDown, kTrack, kClick };

class SinkOwner {
 public:
  // E_NOTIMPL for an event the role does not handle.
  virtual HRESULT OnControlEvent(SinkEvent event, PixOptionsControlSink& holder, INorvControl* control) = 0;

 protected:
  ~SinkOwner() = default;
};

class PixOptionsControlSink : public ctlkit::NorvNotifySink {
 public:
  PixOptionsControlSink() = default;
  explicit PixOptionsControlSink(SinkRole role) : role_(role) {}
  ~PixOptionsControlSink() override;

  HRESULT OnDown(INorvControl* control) override;
  HRESULT OnTrack(INorvControl* control) override;
  HRESULT OnClick(INorvControl* control) override;

  // Makes the control of each kind with its starting values; the holder becomes its sink.
  HRESULT CreateButton();
  HRESULT CreateSlider();
  HRESULT CreateLabel();
  HRESULT CreateDigitBox();
  // Clears the control's sink, then lets go of control and popup.
  void ReleaseControl();

  HRESULT SetPopup(bool on);
  // Runs the popup at the control's centre; the chosen index, or -1 with E_FAIL.
  HRESULT TrackPopup(long* index);
  void Show(bool on);

  // Calls through the control, skipped (E_FAIL, 0, empty) without one.
  HRESULT SetText(const char* text);
  std::string Text() const;
  HRESULT SetAttribute(long id, LONG_PTR value);
  HRESULT SetState(DWORD bits, DWORD mask);
  DWORD State() const;
  long GetInt() const;
  HRESULT SetInt(long value);
  HRESULT GetRect(RECT* rect) const;
  HRESULT LinkBothWays(PixOptionsControlSink& other, long cookie);

  INorvControl* control() const { return control_; }
  INorvPopup* popup() const { return popup_; }
  PixOptionsPanelHolder* panel() const { return panel_; }
  void set_panel(PixOptionsPanelHolder* panel) { panel_ = panel; }
  SinkRole role() const { return role_; }
  void set_role(SinkRole role) { role_ = role; }
  long id() const { return id_; }
  void set_id(long id) { id_ = id; }
  SinkOwner* owner() const { return owner_; }
  void set_owner(SinkOwner* owner) { owner_ = owner; }
  bool shown() const { return shown_; }

 protected:
  HRESULT Create(REFCLSID clsid);
  // The panel holder keeps its panel's control here too.
  INorvControl* control_ = nullptr;

 private:
  HRESULT Dispatch(SinkEvent event, INorvControl* control);

  SinkRole role_ = SinkRole::kNone;
  PixOptionsPanelHolder* panel_ = nullptr;
  INorvPopup* popup_ = nullptr;
  long id_ = 0;
  bool shown_ = true;
  SinkOwner* owner_ = nullptr;
};

class PixOptionsPanelHolder : public PixOptionsControlSink {
 public:
  PixOptionsPanelHolder() = default;
  ~PixOptionsPanelHolder() override;

  // Makes the panel and takes its control face; E_FAIL (and an empty holder) when it cannot.
  HRESULT CreatePanel();
  void ReleasePanel();
  void AddControl(PixOptionsControlSink& child);
  HRESULT SetSize(LONG width, LONG height);
  // Gives the panel the sibling file of sub-panel n of `path`.
  HRESULT SetSubPanelPath(const std::string& path, int n);
  INorvPanel* panel_interface() const { return own_panel_; }

 private:
  INorvPanel* own_panel_ = nullptr;
};

}  // namespace pixoptions
