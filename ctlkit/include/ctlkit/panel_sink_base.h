// PanelSinkBase: the base of every event sink that the show programs and the modules built on
// them (the packaging panel, the camera's capture control) give the controls of their panels.
// It answers IUnknown, INorvNotify and INorvNotify2, counts its references from any thread,
// answers every event with E_NOTIMPL until a derived sink takes it over, and ends through its
// virtual destructor, the last entry of its table, at the last release. That is exactly the
// controls library's own base sink, so the programs use it as it is rather than keep a second
// table that could drift from the one the controls call through.
#pragma once

#include "ctlkit/notify_sink.h"

namespace ctlkit {

using PanelSinkBase = NorvNotifySink;

}  // namespace ctlkit
