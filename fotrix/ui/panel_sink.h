// FotrixPanelSink: the event sink every reporting control of the capture UI is given. It lives
// inside its panel window and hands each event to it; the release that takes its count to 0
// ends the whole panel window.
#pragma once

#include <atomic>

#include "ctlkit/panel_sink_base.h"

namespace fotrix {

class FotrixPanelWindow;

class FotrixPanelSink final : public ctlkit::PanelSinkBase {
 public:
  explicit FotrixPanelSink(FotrixPanelWindow& owner) : owner_(owner) {}

  ULONG AddRef() override { return ++references_; }
  ULONG Release() override;

  HRESULT OnDown(INorvControl* control) override;
  HRESULT OnTrack(INorvControl* control) override;
  HRESULT OnClick(INorvControl* control) override;
  HRESULT OnPress(INorvControl* control) override;
  HRESULT OnHover(INorvControl* control, WPARAM key_state, LPARAM point) override;
  HRESULT OnReleaseUnchanged(INorvControl* control) override;

  ULONG references() const { return references_; }

 private:
  FotrixPanelWindow& owner_;
  std::atomic<ULONG> references_{1};
};

}  // namespace fotrix
