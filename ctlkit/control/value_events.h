// What the value controls (slider, scroll bars) tell their host's sink, alike for each of them.
#pragma once

#include "ctlkit/control_base.h"

namespace ctlkit {

// A press on the knob or thumb: OnPress, and OnDown when the host fails it. `notify` gives the
// sink as it is now (the host may let go of it in OnPress).
template <class Notify>
void ReportPress(INorvControl* control, Notify notify) {
  if (INorvNotify* sink = notify(); sink != nullptr && FAILED(sink->OnPress(control))) {
    if (INorvNotify* still = notify()) still->OnDown(control);
  }
}

// The release: OnRelease (then OnClick when the host fails it) after a change, else
// OnReleaseUnchanged to a sink that answers the second interface.
template <class Notify>
void ReportRelease(INorvControl* control, Notify notify, bool changed) {
  INorvNotify* sink = notify();
  if (sink == nullptr) return;
  if (changed) {
    if (FAILED(sink->OnRelease(control))) {
      if (INorvNotify* still = notify()) still->OnClick(control);
    }
    return;
  }
  INorvNotify2* second = nullptr;
  if (SUCCEEDED(sink->QueryInterface(IID_INorvNotify2, reinterpret_cast<void**>(&second))) && second != nullptr) {
    second->OnReleaseUnchanged(control);
    second->Release();
  }
}

// The end of a linked change that does not end the chain: a change repaints and is reported
// (OnTrack during a press, else OnClick); the record goes on either way.
inline void FinishLinkedChange(NorvControl& control, INorvNotify* sink, bool changed, NorvLinkRecord* record) {
  if (changed) {
    control.Invalidate(nullptr, FALSE);
    if (sink != nullptr) {
      if (control.GetState() & kStatePressed)
        sink->OnTrack(&control);
      else
        sink->OnClick(&control);
    }
  }
  control.NotifyLinked(record);
}

// The face colour of the value controls' state: pressed, excited or plain.
inline COLORREF StateFaceColour(const LookBlock& look, DWORD state) {
  return (state & kStatePressed) ? look.face_colour_pressed
         : (state & kStateExcited) ? look.face_colour_excited
                                   : look.face_colour;
}

}  // namespace ctlkit
