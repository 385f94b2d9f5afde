#include "ui/panel_sink.h"

#include "ui/panel_window.h"

namespace fotrix {

ULONG FotrixPanelSink::Release() {
  const ULONG left = --references_;
  // The sink is part of its panel window: the last reference ends the window object.
  if (left == 0) delete &owner_;
  return left;
}

HRESULT FotrixPanelSink::OnDown(INorvControl* control) { return owner_.OnDown(control); }
HRESULT FotrixPanelSink::OnTrack(INorvControl* control) { return owner_.OnTrack(control); }
HRESULT FotrixPanelSink::OnClick(INorvControl* control) { return owner_.OnClick(control); }
HRESULT FotrixPanelSink::OnPress(INorvControl* control) { return owner_.OnPress(control); }
HRESULT FotrixPanelSink::OnHover(INorvControl* control, WPARAM, LPARAM) { return owner_.OnHover(control); }
HRESULT FotrixPanelSink::OnReleaseUnchanged(INorvControl* control) { return owner_.OnReleaseUnchanged(control); }

}  // namespace fotrix
